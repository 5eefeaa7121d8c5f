// Calls: dispatch by callee type, native calls with parameter checks, class instantiation,
// frame setup of script closures, and the error handler.
#include <new>

#include "vm/api_boundary.h"
#include "vm/frames.h"
#include "vm/generator.h"
#include "vm/vm.h"

#include "platform/cstack.h"

// Runs whatever value a script or native calls, by sorting callees into script closures, natives,
// classes and objects with a _call metamethod. Arguments lie on the VM stack from stackbase on,
// with 'this' in the first slot, and results go to an output reference. Call leads to Execute,
// CallNative or CallClass, while CallFromNative is a shorter way in for native code that enters
// Interpret directly when it can. Nested native runs are bounded by EnterNative and its checked
// form, which watch the call count and the C stack. CallErrorHandler reports an error without
// losing it.
bool SQVM::Call(SQObjectPtr &closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr &outres,
                SQBool raiseerror) {
    SQObjectPtr clo(closure);  // keep the callee alive even if its slot is overwritten
    switch (sqtype(clo)) {
    case OT_CLOSURE: {
        // The result is collected in a temporary and moved over only on success, so a failed call
        // leaves outres as it was. The other cases do the same.
        SQObjectPtr tmp;
        bool ok = Execute(clo, nparams, stackbase, tmp, raiseerror);
        if (ok) outres = std::move(tmp);
        return ok;
    }
    case OT_NATIVECLOSURE: {
        bool suspend = false;
        SQObjectPtr tmp;
        bool ok = CallNative(_nativeclosure(clo), nparams, stackbase, tmp, suspend);
        if (ok) outres = std::move(tmp);
        return ok;
    }
    case OT_CLASS: {
        SQObjectPtr tmp;
        bool ok = CallClass(_class(clo), nparams, stackbase, tmp);
        if (ok) outres = std::move(tmp);
        return ok;
    }
    case OT_TABLE: case OT_USERDATA: case OT_INSTANCE: {
        SQObjectPtr mm;
        if (GetMetaMethodOf(clo, MT_CALL, mm)) {
            // _call(obj, caller's this, args...); _call may itself be a callable object
            if (_nmetamethodscall > SQ_MAX_NATIVE_CALLS) { Raise_Error("Native stack overflow"); return false; }
            // The arguments are pushed again above the current top with the object in front. A
            // call with this and one argument (nparams 2) thus becomes one with 3 values starting
            // at base.
            GrowStackIfNeeded(nparams + 1);
            SQInteger base = _top;
            Push(clo);
            for (SQInteger i = 0; i < nparams; i++) Push(SQObjectPtr(_stack[(size_t)(stackbase + i)]));
            SQObjectPtr tmp;
            // Counts nested _call steps, so an object whose _call leads back to itself ends in an
            // error at the limit above.
            _nmetamethodscall++;
            bool ok = Call(mm, nparams + 1, base, tmp, raiseerror);
            _nmetamethodscall--;
            Pop(nparams + 1);
            if (ok) outres = std::move(tmp);
            return ok;
        }
        break;
    }
    default: break;
    }
    Raise_Error("attempt to call '%s'", sq_typename(clo));
    return false;
}

// CallFromNative's long way: Call, out of memory reported as an error.
static bool call_long_way(SQVM *v, const SQObjectPtr &fn, SQInteger n, SQInteger base, SQObjectPtr &out) {
    // Call takes a non-const reference, and the copy also keeps the function alive while it runs.
    SQObjectPtr clo(fn);
    try {
        return v->Call(clo, n, base, out, SQFalse);
    }
    SQ_CATCH_OOM(v, return false)
}

// The call of CallFromNative; arg(i) gives argument i.
template <class Arg>
bool SQVM::CallFromNativeWith(const SQObjectPtr &fn, const SQObjectPtr &thisobj, Arg arg, SQInteger nargs,
                              SQObjectPtr &res) {
    // n counts 'this' as well, so two arguments take three slots from base. res is written only on
    // success.
    SQInteger base = _top, n = nargs + 1;
    if (n > SQ_MAX_STACK_SLOTS - base) {
        Raise_Error("stack overflow");
        return false;
    }
    if ((size_t)(base + n) > _stack.size()) {
        // the values may lie in the stack that is about to move
        SQObjectPtr f(fn), t(thisobj);
        std::vector<SQObjectPtr> a;
        try {
            a.reserve((size_t)nargs);
            for (SQInteger i = 0; i < nargs; i++) a.emplace_back(arg(i));
            // After growing, the call starts over with the copies, which lie outside the stack.
            // The size test then passes, so this happens once per call.
            GrowStackIfNeeded(n);
        }
        SQ_CATCH_OOM(this, return false)
        return CallFromNative(f, t, a.data(), nargs, res);
    }
    // The slots are filled directly instead of with Push. Nothing here moves the stack, so
    // references from arg(i) into it stay valid, and _top rises only when all the values are in
    // place.
    SQObjectPtr *stk = _stack.data() + base;
    stk[0] = thisobj;
    for (SQInteger i = 0; i < nargs; i++) stk[1 + i] = arg(i);
    _top = base + n;
    SQObjectPtr out;
    bool ok;
    // a script closure's frame is pushed here and the loop entered with it; the rest goes the
    // long way
    if (sqtype(fn) == OT_CLOSURE && ci && !_suspended && !_sharedstate->_attention) {
        if (!EnterNative()) {
            ok = false;
        } else if (CallInfo *c = PushPlainFrame(_closure(fn), base - _stackbase, stk, n, -1, false)) {
            // A new Interpret run starts with this frame instead of continuing the caller's, hence
            // the root mark.
            c->_flags = CI_ROOT;
            _nnativecalls++;
            SQRunGuard running(this, out);
            ok = Interpret(fn, n, base, out, SQFalse, ET_PUSHED);
            _nnativecalls--;
        } else {
            // No plain frame could be set up, but 'this' and the arguments are still in their
            // slots, so Call can start from the same base. The native count has not been raised
            // yet on this path.
            ok = call_long_way(this, fn, n, base, out);
        }
    } else {
        ok = call_long_way(this, fn, n, base, out);
    }
    SQ_INVARIANT(_top >= base);
    // On success and failure alike, the values from base up are released and _top returns to where
    // the caller had it.
    sqframes::release_range(_stack.data() + base, _stack.data() + _top);
    _top = base;
    if (ok) res = std::move(out);
    return ok;
}

// For arguments stored side by side as values.
bool SQVM::CallFromNative(const SQObjectPtr &fn, const SQObjectPtr &thisobj, const SQObjectPtr *args,
                          SQInteger nargs, SQObjectPtr &res) {
    return CallFromNativeWith(fn, thisobj, [args](SQInteger i) -> const SQObject & { return args[i]; }, nargs, res);
}

// For arguments scattered in memory: the caller passes pointers and need not gather copies first.
bool SQVM::CallFromNative(const SQObjectPtr &fn, const SQObjectPtr &thisobj, const SQObject *const *args,
                          SQInteger nargs, SQObjectPtr &res) {
    return CallFromNativeWith(fn, thisobj, [args](SQInteger i) -> const SQObject & { return *args[i]; }, nargs, res);
}

// Decides whether one more native run may start, and raises the error itself if not. The limits
// are worked out on first use, which a floor of UINTPTR_MAX marks.
bool SQVM::EnterNativeChecked() {
    NativeLimits &l = t_native_limits;
    if (l.floor == UINTPTR_MAX) {
        uintptr_t here = SQ_CSTACK_HERE();
        size_t room = CStackRoomBelow(here);
        // The reserve is at most a quarter of the room. With here at 1000000, room 400000 and a
        // large enough constant, reserve is 100000 and floor 1000000 - 400000 + 100000 = 700000.
        // If the room is unknown (0), floor is 0 and the run count alone sets the limit.
        size_t reserve = room / 4 < SQ_NATIVE_STACK_RESERVE ? room / 4 : SQ_NATIVE_STACK_RESERVE;
        if (room > 0) l = {here - room + reserve, SQ_MAX_RUNS, reserve};
        else l = {0, SQ_MAX_NESTED_RUNS, 0};
    }
    if (_nnativecalls + 1 > SQ_MAX_NATIVE_CALLS) {
        Raise_Error("Native stack overflow");
        return false;
    }
    // the error handler may go halfway into the reserve to report an overflow
    bool handler = _sharedstate->_nerrorhandlers > 0;
    uintptr_t floor = l.floor;
    // In the example above the floor drops from 700000 to 650000 for a handler. The test keeps the
    // unsigned subtraction from wrapping, also when floor is 0.
    if (handler && floor > l.reserve / 2) floor -= l.reserve / 2;
    if (SQ_CSTACK_HERE() > floor && _sharedstate->_nrunning < l.maxruns + (handler ? 64 : 0)) return true;
    Raise_Error("Native stack overflow");
    return false;
}

// The checks all come before PushNativeFrame, so their failures return without a frame to leave.
// From that push on, each way out goes through LeaveFrameInline.
bool SQVM::CallNative(SQNativeClosure *nclosure, SQInteger nargs, SQInteger newbase, SQObjectPtr &retval,
                      bool &suspend) {
    suspend = false;
    if (!EnterNative()) return false;
    // A positive count must match exactly, a negative one is a minimum and 0 means no check.
    // 'this' is included: 3 wants this and two arguments, -2 accepts this and one or more.
    SQInteger npc = nclosure->_nparamscheck;
    if ((npc > 0 && npc != nargs) || (npc < 0 && nargs < -npc)) {
        Raise_Error("wrong number of parameters");
        return false;
    }
    SQInteger ntc = (SQInteger)nclosure->_typecheck.size();
    if (ntc) {
        // Only positions that have both an argument and a mask are tested: 4 arguments against 2
        // masks checks the first 2. A mask of -1 accepts any type.
        SQInteger n = nargs < ntc ? nargs : ntc;
        for (SQInteger i = 0; i < n; i++) {
            SQInteger mask = nclosure->_typecheck[(size_t)i];
            SQObjectType t = sqtype(_stack[(size_t)(newbase + i)]);
            if (mask != -1 && !(t & mask)) {
                Raise_ParamTypeError(i, mask, t);
                return false;
            }
        }
    }
    SQRunGuard running(this, retval);
    SQInteger nouters = nclosure->_noutervalues;
    // Outer values sit right above the arguments. With newbase 10, nargs 3 and 2 outers they take
    // slots 13 and 14, and newtop is 15.
    SQInteger newtop = newbase + nargs + nouters;
    // the frame holds the native's count from here on
    if (!PushNativeFrame(nclosure, newbase, newtop)) return false;
    for (SQInteger i = 0; i < nouters; i++) _stack[(size_t)(newbase + nargs + i)] = nclosure->_outervalues[i];
    // A bound environment replaces the 'this' that the caller passed.
    if (nclosure->_env) _stack[(size_t)newbase] = nclosure->_env->_obj;
    _nnativecalls++;
    SQInteger ret;
    try {
        ret = nclosure->_function(this);
    }
    // Running out of memory becomes an ordinary error return, so the counter and the frame are
    // still put right below.
    SQ_CATCH_OOM(this, ret = SQ_ERROR)
    _nnativecalls--;
    // Tested before the sign of ret, so a suspension can't be mistaken for an error. It then goes
    // on to pick up a result like a normal return.
    if (ret == SQ_SUSPEND_FLAG) {
        suspend = true;
    } else if (ret < 0) {
        LeaveFrameInline();
        return false;
    }
    if (ret != 0 && _top > _stackbase) {
        // a value the native pushed above its arguments is moved out (it is released next)
        SQObjectPtr &r = _stack[(size_t)_top - 1];
        // With _stackbase 20 and nargs 3, slot 22 is the last argument and is copied, because the
        // caller may still use it; from slot 23 on the value is moved.
        if (_top - 1 >= _stackbase + nargs) retval = std::move(r);
        else retval = r;
    } else {
        retval.Null();
    }
    // Comes after the result is fetched, since leaving the frame gives up the slots it is read
    // from.
    LeaveFrameInline();
    return true;
}

// Returns 1 when a constructor frame was pushed for the running loop to carry on with, 0 when the
// instance is finished and -1 on error. The instance is handed out through inst; what the
// constructor itself returns is dropped.
int SQVM::Construct(SQClass *cls, SQInt32 target, SQInteger n, SQInteger base, SQInt32 flags, SQObjectPtr &inst,
                    bool inloop) {
    inst = cls->CreateInstance();
    cls->Lock();
    SQObjectPtr ctor;
    // Without a constructor the instance is complete as it is, and any arguments are ignored.
    if (!cls->GetConstructor(ctor)) return 0;
    // The constructor must see the new instance as its 'this', so it overwrites the slot at base.
    _stack[(size_t)base] = inst;
    if (inloop && sqtype(ctor) == OT_CLOSURE && !_closure(ctor)->_function->_bgenerator) {
        if (!StartCall(_closure(ctor), target, n, base, false)) return -1;
        // After StartCall, ci is the constructor's own frame, so the marks land there and not on
        // the caller's.
        ci->_flags |= CI_CTOR | flags;
        return 1;
    }
    SQObjectPtr tmp;
    return Call(ctor, n, base, tmp, SQFalse) ? 0 : -1;
}

// With inloop false, Construct never returns 1, so the constructor has finished by the time the
// instance is passed on.
bool SQVM::CallClass(SQClass *cls, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres) {
    SQObjectPtr keep(cls), inst;
    if (Construct(cls, -1, nargs, stackbase, 0, inst, false) < 0) return false;
    outres = std::move(inst);
    return true;
}

// The caller has already pushed nparams values; they are popped here whether the call works or
// not, so the caller must not pop them again.
bool SQVM::CallMetaMethod(SQObjectPtr &closure, SQMetaMethod mm, SQInteger nparams, SQObjectPtr &outres) {
    (void)mm;
    SQObjectPtr clo(closure), tmp;
    _nmetamethodscall++;
    bool ok = Call(clo, nparams, _top - nparams, tmp, SQFalse);
    _nmetamethodscall--;
    Pop(nparams);
    if (ok) outres = std::move(tmp);
    return ok;
}

void SQVM::CallErrorHandler(SQObjectPtr &error) {
    if (sqtype(_errorhandler) == OT_NULL) return;
    // Copies are needed because error may refer to _lasterror, which the handler's own calls can
    // overwrite.
    SQObjectPtr handler(_errorhandler), err(error), tmp;
    SQObjectPtr saved(_lasterror);
    // room for the handler even when the error is a stack overflow
    SQInteger oldreserve = _reserve;
    _reserve = 256;
    // While this is above 0, EnterNativeChecked lets calls go deeper into the C stack and allows
    // 64 more runs.
    _sharedstate->_nerrorhandlers++;
    SQInteger top = _top;
    try {
        Push(_roottable);
        Push(err);
        // The handler gets the root table as 'this' and the error as its argument. Its result and
        // any failure are ignored.
        Call(handler, 2, _top - 2, tmp, SQFalse);
        Pop(2);
    } catch (const std::bad_alloc &) {
        while (_top > top) Pop();
    }
    _sharedstate->_nerrorhandlers--;
    _reserve = oldreserve;
    // Puts the original error back, so one raised inside the handler does not hide it.
    _lasterror = saved;
}
