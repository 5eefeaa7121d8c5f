// C API: VM life cycle, compiling, the value stack, calls and errors.
#include <csignal>
#include <string>
#include <type_traits>
#include <vector>

#include "compiler/compiler.h"
#include "serialize/cnut_reader.h"
#include "serialize/cnut_writer.h"
#include "vm/api_boundary.h"
#include "vm/generator.h"

namespace {

// Lets a host program drive the script machine: it makes and frees VMs, turns source text or a
// compiled stream into closures, moves stack values and starts calls. Data passes through the
// current frame, where positive indices count from 1 at _stackbase and negative ones back from
// _top. Compiling or reading pushes a closure, the host pushes the arguments above it, and sq_call
// takes them from there. Errors set through sq_throwerror stay in _lasterror, from which
// sq_getlasterror pushes them. Settings kept in _sharedstate apply to the whole group of VMs,
// while the error handler and debug hook belong to one VM.
SQInteger abs_index(HSQUIRRELVM v, SQInteger idx) { return idx >= 0 ? v->_stackbase + idx - 1 : v->_top + idx; }

// A cursor over the caller's text. It holds only the pointer, so buf must stay valid until the
// compile has finished reading.
struct BufferReader {
    const SQChar *buf;
    SQInteger size;
    SQInteger pos;
};

// The read callback behind sq_compilebuffer, handing out one character per call. At the end pos
// stops moving, so further calls go on returning 0.
SQInteger buffer_read(SQUserPointer up) {
    BufferReader *r = static_cast<BufferReader *>(up);
    if (r->pos >= r->size) return 0;
    // Without the unsigned step a byte such as 0xE9 would come out as -23 where char is signed;
    // this way it is 233.
    return (SQInteger)(unsigned char)r->buf[r->pos++];
}

}  // namespace

// No VM to report to: a failure returns NULL.
HSQUIRRELVM sq_open(SQInteger initialstacksize) {
    // Declared outside the try so that the handler can delete it; if its own construction throws,
    // it is still null and the delete does nothing.
    SQSharedState *ss = nullptr;
    try {
        ss = new SQSharedState();
        ss->Init();
        SQVM *v = new SQVM(ss);
        // The group remembers its first VM: sq_close finalizes it, and sq_call compares against it
        // to tell the main VM from a thread.
        ss->_root_vm = v;
        v->Init(nullptr, initialstacksize);
        sq_base_register(v);
        return v;
    } catch (...) {
        delete ss;
        return nullptr;
    }
}

HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) try {
    SQSharedState *ss = friendvm->_sharedstate;
    SQVM *v = new SQVM(ss);
    // Holds a counted reference while Init runs, so a throw there releases the new thread.
    // Afterwards the reference pushed on friendvm keeps it alive; the raw pointer returned to the
    // host counts for nothing.
    SQObjectPtr keep(v);
    v->Init(friendvm, initialstacksize);
    friendvm->Push(keep);
    return v;
}
SQ_API_CATCH(friendvm, nullptr)

void sq_close(HSQUIRRELVM v) {
    SQSharedState *ss = v->_sharedstate;
    // The hook and its pointer live in the shared state, so both are copied out before the delete.
    // Finalize has to come before it too, while the state the VM works with still exists.
    SQRELEASEHOOK hook = ss->_releasehook;
    SQUserPointer shared = ss->_foreignptr;
    if (sqtype(ss->_root_vm) == OT_THREAD) _thread(ss->_root_vm)->Finalize();
    delete ss;
    if (hook) hook(shared, 0);  // the last VM of the group is gone
}

// Takes the handler from the top of the stack and pops it. Null switches the handler off, since
// CallErrorHandler returns at once on null; a value of another type stays on the stack and the old
// handler remains.
void sq_seterrorhandler(HSQUIRRELVM v) {
    SQObjectPtr &o = v->GetUp(-1);
    if (sqtype(o) == OT_CLOSURE || sqtype(o) == OT_NATIVECLOSURE || sqtype(o) == OT_NULL) {
        v->_errorhandler = o;
        v->Pop();
    }
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->_foreignptr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->_foreignptr; }
void sq_setsharedforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->_sharedstate->_foreignptr = p; }
SQUserPointer sq_getsharedforeignptr(HSQUIRRELVM v) { return v->_sharedstate->_foreignptr; }
// Called with the VM's foreign pointer when the VM is freed.
void sq_setvmreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook) { v->_releasehook = hook; }
SQRELEASEHOOK sq_getvmreleasehook(HSQUIRRELVM v) { return v->_releasehook; }
// Called with the shared foreign pointer when sq_close frees the group of VMs.
void sq_setsharedreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook) { v->_sharedstate->_releasehook = hook; }
SQRELEASEHOOK sq_getsharedreleasehook(HSQUIRRELVM v) { return v->_sharedstate->_releasehook; }

// Replaces both functions for the whole group of VMs. To change just one, pass the current value
// of the other, read with sq_getprintfunc or sq_geterrorfunc.
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc) {
    v->_sharedstate->_printfunc = printfunc;
    v->_sharedstate->_errorfunc = errfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->_sharedstate->_printfunc; }
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v) { return v->_sharedstate->_errorfunc; }

SQInteger sq_getversion(void) { return SQUIRREL_VERSION_NUMBER; }

// --- compiler -------------------------------------------------------------------------------

SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename, SQBool raiseerror) try {
    SQObjectPtr proto;
    SQCompileFailure err;
    if (!sourcename) sourcename = "unnamedbuffer";
    if (!sq_compile_source(v->_sharedstate, read, p, sourcename, proto, err)) {
        // Stored before the handler is called, so the error can already be read from the VM there.
        // With raiseerror off the handler is skipped, but the message is still recorded.
        v->_lasterror = err.message;
        if (raiseerror && v->_sharedstate->_compilererrorhandler)
            v->_sharedstate->_compilererrorhandler(v, _stringval(err.message), sourcename, err.line, err.column);
        return SQ_ERROR;
    }
    SQWeakRef *root = nullptr;
    // The closure refers to the root table through a weak reference and so does not keep it alive.
    // A root table that is not reference counted, such as null, leaves root null.
    if (ISREFCOUNTED(sqtype(v->_roottable))) root = _refcounted(v->_roottable)->GetWeakRef(sqtype(v->_roottable));
    SQObjectPtr c(SQClosure::Create(v->_sharedstate, _funcproto(proto), root));
    v->Push(c);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename,
                          SQBool raiseerror) {
    // The reader can live on the C stack because sq_compile does not return until it is done with
    // it.
    BufferReader r{s, size, 0};
    return sq_compile(v, buffer_read, &r, sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { v->_sharedstate->_debuginfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { v->_sharedstate->_notifyallexceptions = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->_sharedstate->_compilererrorhandler = f; }

// --- stack ----------------------------------------------------------------------------------

void sq_push(HSQUIRRELVM v, SQInteger idx) try {
    v->Push(stack_get(v, idx));
}
SQ_API_CATCH_PUSH(v)
// Popping more than the frame holds (or a negative count) pops nothing and records an error.
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) try {
    if (nelemstopop < 0 || nelemstopop > sq_gettop(v)) {
        sq_throwerror(v, "invalid number of values to pop");
        return;
    }
    v->Pop(nelemstopop);
}
SQ_API_CATCH_VOID(v)
void sq_poptop(HSQUIRRELVM v) { sq_pop(v, 1); }
void sq_remove(HSQUIRRELVM v, SQInteger idx) { v->Remove(abs_index(v, idx)); }
// Counts the values of the current frame only; slots below _stackbase belong to callers.
SQInteger sq_gettop(HSQUIRRELVM v) { return v->_top - v->_stackbase; }

void sq_settop(HSQUIRRELVM v, SQInteger newtop) try {
    SQInteger top = sq_gettop(v);
    if (newtop < 0) {
        sq_throwerror(v, "negative stack top");
        return;
    }
    // Going from 5 values to 3 pops 2. Going from 2 to 4 makes room for 2 in one step and then
    // pushes 2 nulls; an equal size changes nothing.
    if (top > newtop) v->Pop(top - newtop);
    else {
        v->GrowStackIfNeeded(newtop - top);
        while (top++ < newtop) v->Push(SQObjectPtr());
    }
}
SQ_API_CATCH_VOID(v)

SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize) try {
    if (nsize < 0) return sq_throwerror(v, "negative size");
    // Written as a subtraction because _top + nsize could overflow for a huge nsize.
    if (nsize > SQ_MAX_STACK_SLOTS - v->_top) return sq_throwerror(v, "stack overflow");
    v->GrowStackIfNeeded(nsize);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQInteger sq_cmp(HSQUIRRELVM v) try {
    // the value on top against the one below it
    SQInteger res = 0;
    // Both are copied, so they stay alive and in place even if the comparison runs script code
    // that changes the stack.
    SQObjectPtr below(v->GetUp(-2)), top(v->GetUp(-1));
    v->ObjCmp(top, below, res);
    return res;
}
SQ_API_CATCH(v, 0)

void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) try {
    // A copy is taken first: src and dest may be the same VM, whose stack could move during the
    // push.
    SQObjectPtr o(stack_get(src, idx));
    dest->Push(o);
}
SQ_API_CATCH_PUSH(dest)

// --- calls ----------------------------------------------------------------------------------

// A new call from the host on the main VM while its last script is still suspended (a script
// that called suspend() at its top level has ended): the suspended frames are dropped first.
static void abandon_suspended(HSQUIRRELVM v, SQInteger params) {
    std::vector<SQObjectPtr> vals;
    // Saves the callee and its parameters from the bottom up. With params 2 it reads -3, -2 and
    // -1, so pushing vals in order later restores the layout that sq_call expects.
    for (SQInteger i = params + 1; i > 0; i--) vals.push_back(v->GetUp(-i));
    while (v->ci) {
        if (v->ci->_generator) v->ci->_generator->Kill();
        v->LeaveFrame();
    }
    // The frames these traps belonged to are gone, and with _suspended cleared the VM counts as
    // idle again.
    v->_etraps.clear();
    v->_suspended = 0;
    v->_suspended_target = -1;
    for (const SQObjectPtr &o : vals) v->Push(o);
}

// Expects the callee with params values above it, the first being its 'this'. The parameters are
// popped but the callee stays: from closure, this, arg with params 2, the stack becomes closure,
// result if retval is set, and just closure on failure.
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) try {
    if (v->_suspended && sqtype(v->_sharedstate->_root_vm) == OT_THREAD && _thread(v->_sharedstate->_root_vm) == v)
        abandon_suspended(v, params);
    SQObjectPtr res;
    SQObjectPtr clo(v->GetUp(-(params + 1)));
    if (v->Call(clo, params, v->_top - params, res, raiseerror)) {
        // After a suspension the parameters are left alone, because the callee's frame was based
        // on those slots and is still waiting.
        if (!v->_suspended) v->Pop(params);
        if (retval) v->Push(res);
        return SQ_OK;
    }
    v->Pop(params);
    return SQ_ERROR;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) try {
    // The generator stays on the stack whatever the outcome; a requested result goes above it.
    SQObjectPtr g(v->GetUp(-1));
    if (sqtype(g) != OT_GENERATOR) return sq_throwerror(v, "only generators can be resumed");
    SQObjectPtr res;
    if (!v->Execute(g, 0, v->_top, res, raiseerror, SQVM::ET_RESUME_GENERATOR)) return SQ_ERROR;
    if (retval) v->Push(res);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getcallee(HSQUIRRELVM v) try {
    // called from a native: its caller
    if (v->CallsStackSize() > 1) {
        // The last entry is the running native itself, so its caller is the one before. That is
        // why a single entry is not enough.
        v->Push(v->_callsstack[(size_t)v->CallsStackSize() - 2]._closure);
        return SQ_OK;
    }
    return sq_throwerror(v, "no closure in the calls stack");
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err) try {
    // A null message becomes an empty string. The return value lets a native write "return
    // sq_throwerror(...)", which CallNative takes as a failure because it is negative.
    v->_lasterror = SQString::Create(v->_sharedstate, err ? err : "");
    return SQ_ERROR;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_throwobject(HSQUIRRELVM v) try {
    // The value has to be copied before Pop releases its slot.
    v->_lasterror = v->GetUp(-1);
    v->Pop();
    return SQ_ERROR;
}
SQ_API_CATCH(v, SQ_ERROR)

void sq_reseterror(HSQUIRRELVM v) { v->_lasterror.Null(); }
void sq_getlasterror(HSQUIRRELVM v) try {
    v->Push(v->_lasterror);
}
SQ_API_CATCH_PUSH(v)

void sq_setdebughook(HSQUIRRELVM v) {
    SQObjectPtr &o = v->GetUp(-1);
    if (sqtype(o) == OT_CLOSURE || sqtype(o) == OT_NATIVECLOSURE || sqtype(o) == OT_NULL) {
        // A script hook and a native hook exclude each other, so setting one clears the other. o
        // refers to the stack slot itself, so its type must be read before the Pop.
        v->_debughook_closure = o;
        v->_debughook_native = nullptr;
        v->_debughookon = sqtype(o) != OT_NULL;
        v->UpdateLimits();
        v->Pop();
    }
}

void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook) {
    v->_debughook_native = hook;
    v->_debughook_closure.Null();
    v->_debughookon = hook != nullptr;
    // Has to follow the change of _debughookon, as in sq_setdebughook, so that the limits are
    // worked out from the new setting.
    v->UpdateLimits();
}

// A signal handler may portably write only certain objects, volatile sig_atomic_t among them, and
// the type behind that name varies by platform. The build stops where it is not int.
static_assert(std::is_same_v<std::sig_atomic_t, int>, "sq_interrupt writes a sig_atomic_t");

void sq_interrupt(HSQUIRRELVM v) {
    // The request itself is stored before _attention, the general flag that makes
    // CallFromNativeWith leave its short path.
    v->_sharedstate->_interrupt = 1;
    v->_sharedstate->_attention = 1;
}

void sq_resetinterrupt(HSQUIRRELVM v) {
    SQSharedState *ss = v->_sharedstate;
    ss->_interrupt = 0;
    // Recomputed rather than cleared, because the instruction budget also feeds this flag.
    ss->UpdateAttention();
}

// A budget of zero or less turns the limit off; a positive one replaces whatever was left of the
// old one.
void sq_setinstructionbudget(HSQUIRRELVM v, SQInteger budget) {
    v->_sharedstate->_budgeton = budget > 0;
    v->_sharedstate->_budget = budget > 0 ? budget : 0;
    v->_sharedstate->UpdateAttention();
}

// Lets native code pay for its own work. Zero or negative work is ignored, so it can't hand budget
// back.
SQRESULT sq_chargeinstructionbudget(HSQUIRRELVM v, SQInteger work) {
    SQSharedState *ss = v->_sharedstate;
    if (!ss->_budgeton || work <= 0) return SQ_OK;
    ss->Charge(work);
    // Using the budget up to exactly 0 still succeeds; only a charge that takes it below fails. It
    // is then put back to 0, so no debt is carried along.
    if (ss->_budget >= 0) return SQ_OK;
    ss->_budget = 0;
    return sq_throwerror(v, "instruction budget exceeded");
}

// The closure on top of the stack, as the library's compiled-script stream (serialize/).
SQRESULT sq_writeclosure(HSQUIRRELVM vm, SQWRITEFUNC writef, SQUserPointer up) try {
    // With an empty frame, index -1 would reach a slot below it that belongs to someone else.
    if (vm->_top <= vm->_stackbase) return sq_throwerror(vm, "wrong argument type, expected 'function' got 'null'");
    const SQObjectPtr &o = stack_get(vm, -1);
    if (sqtype(o) != OT_CLOSURE) {
        std::string msg = std::string("wrong argument type, expected 'function' got '") + sq_typename(o) + "'";
        return sq_throwerror(vm, msg.c_str());
    }
    SQClosure *c = _closure(o);
    // "valiables": the reference's exact text, kept on purpose
    if (!c->_function->_outervalues.empty())
        return sq_throwerror(vm, "a closure with free valiables bound it cannot be serialized");
    std::string error;
    // writef is host code and may change the stack, so the closure is held here until writing
    // ends.
    SQObjectPtr keep(o);
    if (!cnut::WriteFunction(c->_function, writef, up, error)) return sq_throwerror(vm, error.c_str());
    return SQ_OK;
}
SQ_API_CATCH(vm, SQ_ERROR)

SQRESULT sq_readclosure(HSQUIRRELVM vm, SQREADFUNC readf, SQUserPointer up) try {
    SQObjectPtr proto;
    std::string msg;
    // The stream yields only a function prototype; it is bound to this VM's current root table
    // below, in the same way as a freshly compiled one.
    if (!sq_read_compiled(vm->_sharedstate, readf, up, proto, msg)) return sq_throwerror(vm, msg.c_str());
    SQWeakRef *root = nullptr;
    if (ISREFCOUNTED(sqtype(vm->_roottable))) root = _refcounted(vm->_roottable)->GetWeakRef(sqtype(vm->_roottable));
    SQObjectPtr c(SQClosure::Create(vm->_sharedstate, _funcproto(proto), root));
    vm->Push(c);
    return SQ_OK;
}
SQ_API_CATCH(vm, SQ_ERROR)
