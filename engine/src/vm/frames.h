// Pushing and popping call frames, inline for the interpreter loop and the native calls.
#pragma once

#include "vm/generator.h"
#include "vm/vm.h"

#if defined(__GNUC__) || defined(__clang__)
#define SQ_FORCEINLINE __attribute__((always_inline)) inline
#else
#define SQ_FORCEINLINE inline
#endif

namespace sqframes {

#if defined(__GNUC__) || defined(__clang__)
[[gnu::noinline]]
#endif
inline void release_value(SQRefCounted *r) { r->Release(); }

// Releases the counted values in [p, e): they become null, the other values stay (a register
// is written before it is read; nothing counted is left above a frame's top). Counts by hand,
// the release out of line: the loop runs at every return and stays this short.
SQ_FORCEINLINE void release_range(SQObjectPtr *p, SQObjectPtr *e) {
    for (; p < e; p++) {
        if (ISREFCOUNTED(p->_type)) {
            SQRefCounted *r = p->_unVal.pRefCounted;
            p->_type = OT_NULL;
            p->_unVal.pUserPointer = nullptr;
            if (--r->_uiRef == 0) release_value(r);
        }
    }
}

}  // namespace sqframes

// What every pushed frame starts with: its caller's base (relative) and top, one call, the
// caller's register for the result. The traps, flags and generator are as every pop leaves them.
SQ_FORCEINLINE void SQVM::InitFrame(CallInfo *c, SQInteger prevbase, SQInt32 target) {
    c->_prevstkbase = (SQInt32)prevbase;
    c->_prevtop = (SQInt32)(_top - _stackbase);
    SQ_INVARIANT(c->_etraps == 0 && c->_flags == 0 && !c->_generator);
    c->_ncalls = 1;
    c->_target = target;
}

SQ_FORCEINLINE bool SQVM::EnterFrameInline(SQInteger newbase, SQInteger newtop, bool tailcall) {
    if (newtop + 16 > SQ_MAX_STACK_SLOTS + _reserve * 16) {
        Raise_Error("stack overflow");
        return false;
    }
    if (!tailcall) {
        SQInteger css = CallsStackSize();
        if (css >= SQ_MAX_CALL_FRAMES + _reserve) {
            Raise_Error("stack overflow");
            return false;
        }
        if (css == (SQInteger)_callsstack.size()) {
            size_t ns = _callsstack.size() * 2;
            if (ns > (size_t)SQ_MAX_CALL_FRAMES) ns = (size_t)(SQ_MAX_CALL_FRAMES + _reserve);
            if (ns <= (size_t)css) ns = (size_t)css + 1;
            _callsstack.resize(ns);
            UpdateLimits();
        }
        CallInfo *c = &_callsstack[(size_t)css];
        InitFrame(c, newbase - _stackbase, -1);
        c->_ip = nullptr;
        c->_literals = nullptr;
        ci = c;
    } else {
        ci->_ncalls++;
    }
    _stackbase = newbase;
    _top = newtop;
    if ((size_t)(newtop + 16) > _stack.size()) {
        size_t ns = _stack.size() * 2;
        if (ns < (size_t)newtop + 64) ns = (size_t)newtop + 64;
        if ((SQInteger)ns > SQ_MAX_STACK_SLOTS) ns = (size_t)(SQ_MAX_STACK_SLOTS + _reserve * 16 + 16);
        if (ns < (size_t)newtop + 16) ns = (size_t)newtop + 16;
        _stack.resize(ns);
        UpdateLimits();
        RelocateOuters();
    }
    return true;
}

// The common call of a script closure: exactly its declared arguments at stk (from registers
// above the running frame's base), no environment, room on both stacks and no debug hook
// (_framelimit is below every frame then). Pushes its frame and returns it, or nullptr when
// the call must take StartCall. The caller has checked for a stop request, and that a frame
// runs. The closure's count is taken by the frame when owned.
SQ_FORCEINLINE SQVM::CallInfo *SQVM::PushPlainFrame(SQClosure *cl, SQInteger from, SQObjectPtr *stk, SQInteger nargs,
                                                    SQInt32 target, bool owned) {
    SQFunctionProto *f = cl->_function;
    SQInteger base = _stackbase + from, framesize = f->_stacksize, newtop = base + framesize;
    CallInfo *c = ci + 1;
    if (f->_plainargs != nargs || cl->_env || newtop > _framelimit || c >= _cilimit) return nullptr;
    InitFrame(c, from, target);
    SQ_INVARIANT(sqtype(c->_closure) == OT_NULL);     // frames left behind hold none
    c->_closure._type = OT_CLOSURE;
    c->_closure._unVal.pClosure = cl;
    if (!owned) sq_refinc(cl);
    c->_literals = f->_literals.data();
    c->_ip = f->_instructions.data();
    // the caller's registers above the arguments; those above its top hold no counted value
    // of its own (see StartCall)
    SQInteger dirty = _top - base;
    if (dirty > framesize) dirty = framesize;
    ci = c;
    _stackbase = base;
    _top = newtop;
    // last: a release can run a hook
    if (nargs < dirty) sqframes::release_range(stk + nargs, stk + dirty);
    return c;
}

// Pops the running frame of a plain script call (Root: the one Execute pushed for a native)
// with no traps, no generator and no debug hook, on its RETURN ret: its open outers closed,
// the value (unless Root) written to the caller's target register (which lies below the
// caller's top: the slots released next do not hold it), the registers it held released so
// that weak references see them go. R: its registers; returns the caller's.
template <bool Root>
SQ_FORCEINLINE SQObjectPtr *SQVM::PopPlainFrame(SQObjectPtr *R, const SQInstruction *ret) {
    CallInfo *c = ci;
    SQ_INVARIANT(!c->_generator && c->_etraps == 0 && c->_flags == (Root ? CI_ROOT : 0));
    // (first: nothing is kept across the call)
    CloseOutersFrom(_stackbase);
    SQObjectPtr *dead_end = R + (_top - _stackbase);
    SQObjectPtr *cR = R - c->_prevstkbase, *ctop = cR + c->_prevtop;
    if (!Root) {
        SQInt32 tgt = c->_target;
        if (tgt != -1) {
            if (ret->_arg0 != NOREG) cR[tgt] = R[ret->_arg0];
            else if (ret->_arg2 == REGWIDE) cR[tgt] = R[ret->_arg1];
            else cR[tgt].Null();
        }
    }
    _stackbase -= c->_prevstkbase;
    _top = _stackbase + c->_prevtop;
    if (Root) {
        c->_flags = 0;
        ci = c != _callsstack.data() ? c - 1 : nullptr;
    } else {
        ci = c - 1;
    }
    sqframes::release_range(ctop > R ? ctop : R, dead_end);
    c->_closure.Null();
    return cR;
}

// A tail call of a script closure with exactly its declared arguments at register from of
// the running frame (no traps, no generator, not a constructor's or a foreach's): the frame is
// taken over by the callee, its outers closed, the arguments moved to its bottom, its
// registers above them released. False (nothing done) when the call must take StartCall.
SQ_FORCEINLINE bool SQVM::ReusePlainFrame(SQClosure *cl, SQInteger from, SQInteger nargs) {
    SQFunctionProto *f = cl->_function;
    SQInteger framesize = f->_stacksize;
    if (cl->_env || _stackbase + framesize > _framelimit) return false;
    sq_refinc(cl);  // (its register is among those overwritten or released)
    CloseOutersFrom(_stackbase);
    SQObjectPtr *stk = _stack.data() + _stackbase;
    for (SQInteger i = 0; i < nargs; i++) stk[i] = std::move(stk[from + i]);
    sqframes::release_range(stk + nargs, stk + framesize);
    CallInfo *c = ci;
    c->_ncalls++;
    _top = _stackbase + framesize;
    SQRefCounted *old = c->_closure._unVal.pRefCounted;
    c->_closure._unVal.pClosure = cl;
    c->_literals = f->_literals.data();
    c->_ip = f->_instructions.data();
    if (--old->_uiRef == 0) sqframes::release_value(old);  // last: it may free what it holds
    return true;
}

// Pushes the frame of a native over [base, newtop), the closure counted by it. False (error
// raised) on overflow.
SQ_FORCEINLINE bool SQVM::PushNativeFrame(SQNativeClosure *nc, SQInteger base, SQInteger newtop) {
    CallInfo *c = ci ? ci + 1 : _callsstack.data();
    if (newtop > _framelimit || c >= _cilimit) {
        if (!EnterFrameInline(base, newtop, false)) return false;
        ci->_closure = nc;
        return true;
    }
    InitFrame(c, base - _stackbase, -1);
    SQ_INVARIANT(sqtype(c->_closure) == OT_NULL);     // frames left behind hold none
    c->_closure._type = OT_NATIVECLOSURE;
    c->_closure._unVal.pNativeClosure = nc;
    sq_refinc(nc);
    c->_ip = nullptr;
    c->_literals = nullptr;
    ci = c;
    _stackbase = base;
    _top = newtop;
    return true;
}

SQ_FORCEINLINE void SQVM::LeaveFrameInline() {
    CallInfo *c = ci;
    SQInteger last_top = _top;
    SQInteger last_base = _stackbase;
    if (c->_etraps) {
        _etraps.resize(_etraps.size() - (size_t)c->_etraps);
        c->_etraps = 0;
    }
    c->_flags = 0;
    SQInteger base = last_base - c->_prevstkbase;
    SQInteger top = base + c->_prevtop;
    _stackbase = base;
    _top = top;
    ci = c != _callsstack.data() ? c - 1 : nullptr;
    CloseOutersFrom(last_base);
    if (c->_generator) c->_generator.reset();
    // release what the dead frame held, so that weak references see it go
    SQObjectPtr *stk = _stack.data();
    sqframes::release_range(stk + (top > last_base ? top : last_base), stk + last_top);
    c->_closure.Null();
}

