// C API: VM life cycle, compiling, the value stack, calls and errors.
#include <new>
#include <stdexcept>
#include <vector>

#include "compiler/compiler.h"
#include "vm/generator.h"
#include "vm/vm.h"

namespace {

SQInteger abs_index(HSQUIRRELVM v, SQInteger idx) { return idx >= 0 ? v->_stackbase + idx - 1 : v->_top + idx; }

SQRESULT oom(HSQUIRRELVM v) {
    v->Raise_Error("out of memory");
    return SQ_ERROR;
}

struct BufferReader {
    const SQChar *buf;
    SQInteger size;
    SQInteger pos;
};

SQInteger buffer_read(SQUserPointer up) {
    BufferReader *r = static_cast<BufferReader *>(up);
    if (r->pos >= r->size) return 0;
    return (SQInteger)(unsigned char)r->buf[r->pos++];
}

}  // namespace

HSQUIRRELVM sq_open(SQInteger initialstacksize) {
    SQSharedState *ss = new SQSharedState();
    ss->Init();
    SQVM *v = new SQVM(ss);
    ss->_root_vm = v;
    v->Init(nullptr, initialstacksize);
    sq_base_register(v);
    return v;
}

HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
    SQSharedState *ss = friendvm->_sharedstate;
    SQVM *v = new SQVM(ss);
    SQObjectPtr keep(v);
    v->Init(friendvm, initialstacksize);
    friendvm->Push(keep);
    return v;
}

void sq_close(HSQUIRRELVM v) {
    SQSharedState *ss = v->_sharedstate;
    if (sqtype(ss->_root_vm) == OT_THREAD) _thread(ss->_root_vm)->Finalize();
    delete ss;
}

void sq_seterrorhandler(HSQUIRRELVM v) {
    SQObjectPtr &o = v->GetUp(-1);
    if (sqtype(o) == OT_CLOSURE || sqtype(o) == OT_NATIVECLOSURE || sqtype(o) == OT_NULL) {
        v->_errorhandler = o;
        v->Pop();
    }
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->_foreignptr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->_foreignptr; }

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc) {
    v->_sharedstate->_printfunc = printfunc;
    v->_sharedstate->_errorfunc = errfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->_sharedstate->_printfunc; }
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v) { return v->_sharedstate->_errorfunc; }

SQInteger sq_getversion(void) { return SQUIRREL_VERSION_NUMBER; }

// --- compiler -------------------------------------------------------------------------------

SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename, SQBool raiseerror) {
    try {
        SQObjectPtr proto;
        if (!sq_compile_source(v, read, p, sourcename ? sourcename : "unnamedbuffer", raiseerror != 0, proto))
            return SQ_ERROR;
        SQWeakRef *root = nullptr;
        if (ISREFCOUNTED(sqtype(v->_roottable))) root = _refcounted(v->_roottable)->GetWeakRef(sqtype(v->_roottable));
        SQObjectPtr c(SQClosure::Create(v->_sharedstate, _funcproto(proto), root));
        v->Push(c);
        return SQ_OK;
    } catch (const std::bad_alloc &) {
        return oom(v);
    } catch (const std::length_error &) {
        return oom(v);
    }
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename,
                          SQBool raiseerror) {
    BufferReader r{s, size, 0};
    return sq_compile(v, buffer_read, &r, sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { v->_sharedstate->_debuginfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { v->_sharedstate->_notifyallexceptions = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->_sharedstate->_compilererrorhandler = f; }

// --- stack ----------------------------------------------------------------------------------

void sq_push(HSQUIRRELVM v, SQInteger idx) { v->Push(stack_get(v, idx)); }
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) { v->Pop(nelemstopop); }
void sq_poptop(HSQUIRRELVM v) { v->Pop(); }
void sq_remove(HSQUIRRELVM v, SQInteger idx) { v->Remove(abs_index(v, idx)); }
SQInteger sq_gettop(HSQUIRRELVM v) { return v->_top - v->_stackbase; }

void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
    SQInteger top = sq_gettop(v);
    if (top > newtop) v->Pop(top - newtop);
    else {
        v->GrowStackIfNeeded(newtop - top);
        while (top++ < newtop) v->Push(SQObjectPtr());
    }
}

SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {
    if (nsize < 0) return sq_throwerror(v, "negative size");
    if (v->_top + nsize > SQ_MAX_STACK_SLOTS) return sq_throwerror(v, "stack overflow");
    try {
        v->GrowStackIfNeeded(nsize);
    } catch (const std::bad_alloc &) {
        return oom(v);
    }
    return SQ_OK;
}

SQInteger sq_cmp(HSQUIRRELVM v) {
    SQInteger res = 0;
    SQObjectPtr a(v->GetUp(-2)), b(v->GetUp(-1));
    v->ObjCmp(a, b, res);
    return res;
}

void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) {
    SQObjectPtr o(stack_get(src, idx));
    dest->Push(o);
}

// --- calls ----------------------------------------------------------------------------------

// A new call from the host on the main VM while its last script is still suspended (a script
// that called suspend() at its top level has ended): the suspended frames are dropped first.
static void abandon_suspended(HSQUIRRELVM v, SQInteger params) {
    std::vector<SQObjectPtr> vals;
    for (SQInteger i = params + 1; i > 0; i--) vals.push_back(v->GetUp(-i));
    while (v->ci) {
        if (v->ci->_generator) v->ci->_generator->Kill();
        v->LeaveFrame();
    }
    v->_etraps.clear();
    v->_suspended = 0;
    v->_suspended_target = -1;
    for (const SQObjectPtr &o : vals) v->Push(o);
}

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
    try {
        if (v->_suspended && sqtype(v->_sharedstate->_root_vm) == OT_THREAD && _thread(v->_sharedstate->_root_vm) == v)
            abandon_suspended(v, params);
        SQObjectPtr res;
        SQObjectPtr clo(v->GetUp(-(params + 1)));
        if (v->Call(clo, params, v->_top - params, res, raiseerror)) {
            if (!v->_suspended) v->Pop(params);
            if (retval) v->Push(res);
            return SQ_OK;
        }
        v->Pop(params);
        return SQ_ERROR;
    } catch (const std::bad_alloc &) {
        return oom(v);
    } catch (const std::length_error &) {
        return oom(v);
    }
}

SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) {
    SQObjectPtr g(v->GetUp(-1));
    if (sqtype(g) != OT_GENERATOR) return sq_throwerror(v, "only generators can be resumed");
    try {
        SQObjectPtr res;
        if (!v->Execute(g, 0, v->_top, res, raiseerror, SQVM::ET_RESUME_GENERATOR)) return SQ_ERROR;
        if (retval) v->Push(res);
        return SQ_OK;
    } catch (const std::bad_alloc &) {
        return oom(v);
    }
}

SQRESULT sq_getcallee(HSQUIRRELVM v) {
    if (v->_callsstacksize > 0) {
        v->Push(v->_callsstack[(size_t)v->_callsstacksize - 1]._closure);
        return SQ_OK;
    }
    return sq_throwerror(v, "no closure in the calls stack");
}

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err) {
    v->_lasterror = SQString::Create(v->_sharedstate, err ? err : "");
    return SQ_ERROR;
}

SQRESULT sq_throwobject(HSQUIRRELVM v) {
    v->_lasterror = v->GetUp(-1);
    v->Pop();
    return SQ_ERROR;
}

void sq_reseterror(HSQUIRRELVM v) { v->_lasterror.Null(); }
void sq_getlasterror(HSQUIRRELVM v) { v->Push(v->_lasterror); }

void sq_setdebughook(HSQUIRRELVM v) {
    SQObjectPtr &o = v->GetUp(-1);
    if (sqtype(o) == OT_CLOSURE || sqtype(o) == OT_NATIVECLOSURE || sqtype(o) == OT_NULL) {
        v->_debughook_closure = o;
        v->_debughook_native = nullptr;
        v->_debughookon = sqtype(o) != OT_NULL;
        v->Pop();
    }
}

void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook) {
    v->_debughook_native = hook;
    v->_debughook_closure.Null();
    v->_debughookon = hook != nullptr;
}

void sq_setinstructionbudget(HSQUIRRELVM v, SQInteger budget) {
    v->_budgeton = budget > 0;
    v->_budget = budget > 0 ? budget : 0;
}

SQRESULT sq_writeclosure(HSQUIRRELVM vm, SQWRITEFUNC, SQUserPointer) {
    return sq_throwerror(vm, "compiled bytecode is not supported");
}

SQRESULT sq_readclosure(HSQUIRRELVM vm, SQREADFUNC, SQUserPointer) {
    return sq_throwerror(vm, "compiled bytecode is not supported");
}
