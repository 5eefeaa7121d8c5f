// The virtual machine: one per thread. Executes compiled closures, dispatches natives and
// metamethods, and implements the generic object operations the C API and the base library use.
#pragma once

#include "objects/invariants.h"
#include "objects/sharedstate.h"
#include "platform/cstack.h"

struct SQExceptionTrap {
    SQInteger _stackbase;
    SQInteger _stacksize;      // NOTE: absolute stack top when the trap was pushed
    const SQInstruction *_ip;  // NOTE: first instruction of the catch block
    SQInteger _extarget;       // register that receives the error
};

struct SQGenerator;

// Returned by a native (through sq_suspendvm) to suspend the running thread.
#define SQ_SUSPEND_FLAG -666
// Nesting limit for calls that go through the C stack (natives, metamethods, nested runs),
// per VM.
constexpr SQInteger SQ_MAX_NATIVE_CALLS = 100;
// Every VM of a state runs on the C stack of the thread that calls in: re-entry through
// natives, across all of them, stops while this much room is left below (what one level can
// take between two checks, with room to spare), and the error handler may use half of it to
// report the overflow. On a small stack the reserve is a quarter of what the thread has.
// Where the platform does not tell the stack's end, a nesting count takes its place.
#if defined(__SANITIZE_ADDRESS__)
#define SQ_SANITIZED_STACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SQ_SANITIZED_STACK 1
#endif
#endif
#ifdef SQ_SANITIZED_STACK
constexpr size_t SQ_NATIVE_STACK_RESERVE = 1024 * 1024;  // sanitizers' frames are several times larger
#else
constexpr size_t SQ_NATIVE_STACK_RESERVE = 256 * 1024;
#endif
constexpr SQInteger SQ_MAX_NESTED_RUNS = 2000;
// Runs and native calls in progress at once, on a stack of known size (a thread calling a
// thread takes two): far above what the reference survives, below what would take gigabytes.
constexpr SQInteger SQ_MAX_RUNS = 100000;
// Limits of the script call stack: frames and value slots.
constexpr SQInteger SQ_MAX_CALL_FRAMES = 1200000;
constexpr SQInteger SQ_MAX_STACK_SLOTS = SQInteger(1) << 23;

struct SQVM final : SQCollectable {
    struct CallInfo {
        const SQInstruction *_ip = nullptr;
        SQObjectPtr *_literals = nullptr;
        SQObjectPtr _closure;            // closure or native closure being run
        Ref<SQGenerator> _generator;     // the generator this frame runs (counted while it runs)
        // _etraps and _flags are 0 in the frames above the running one (every pop leaves them so)
        SQInt32 _etraps = 0;             // traps pushed by this frame
        SQInt32 _prevstkbase = 0;        // caller's stack base, relative
        SQInt32 _prevtop = 0;
        SQInt32 _target = -1;            // caller's register for the result
        SQInt32 _ncalls = 1;             // tail calls folded into this frame
        unsigned char _flags = 0;        // CI_ flags; 0 for a plain call from script code
        SQInt32 _genjump = 0;            // CI_GENFOREACH: jump by this much in the caller
    };
    // CallInfo::_flags
    static constexpr unsigned char CI_ROOT = 1;        // entered from C (Call/Execute boundary)
    static constexpr unsigned char CI_CTOR = 2;        // constructor run by a class call: returns 'this'
    static constexpr unsigned char CI_TAILRET = 4;     // the caller returns this frame's result at once
    static constexpr unsigned char CI_GENFOREACH = 8;  // generator resumed by FOREACH: on its end, jump
    static constexpr unsigned char CI_GENERATOR = 16;  // runs _generator (set with it)
    // ET_PUSHED: the frame is on the call stack already, flagged CI_ROOT (CallFromNative)
    enum ExecutionType { ET_CALL, ET_RESUME_GENERATOR, ET_RESUME_VM, ET_RESUME_THROW_VM, ET_PUSHED };

    explicit SQVM(SQSharedState *ss);
    ~SQVM() override;
    bool Init(SQVM *friendvm, SQInteger stacksize);
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_THREAD; }

    // --- calls -----------------------------------------------------------------------------
    // Calls closure with nparams arguments at _stack[stackbase ...] (the first is 'this').
    // On failure, the error is in _lasterror; the error handler ran if raiseerror.
    bool Call(SQObjectPtr &closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr &outres,
              SQBool raiseerror);
    // Calls fn from native code with thisobj and nargs arguments (copied above the top and
    // released afterwards); no error handler. On failure the error is in _lasterror.
    bool CallFromNative(const SQObjectPtr &fn, const SQObjectPtr &thisobj, const SQObjectPtr *args,
                        SQInteger nargs, SQObjectPtr &res);
    // the same, the arguments given by their addresses
    bool CallFromNative(const SQObjectPtr &fn, const SQObjectPtr &thisobj, const SQObject *const *args,
                        SQInteger nargs, SQObjectPtr &res);
    template <class Arg>
    bool CallFromNativeWith(const SQObjectPtr &fn, const SQObjectPtr &thisobj, Arg arg, SQInteger nargs,
                            SQObjectPtr &res);
    // Calls a metamethod with the nparams values on top of the stack (popped afterwards).
    bool CallMetaMethod(SQObjectPtr &closure, SQMetaMethod mm, SQInteger nparams, SQObjectPtr &outres);
    // Runs the error handler (or the default report) for the error e.
    void CallErrorHandler(SQObjectPtr &e);
    // Runs script code: a call of closure (ET_CALL), the generator at stackbase
    // (ET_RESUME_GENERATOR), or the suspended thread (ET_RESUME_*VM, value on top).
    bool Execute(SQObjectPtr &closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres,
                 SQBool raiseerror, ExecutionType et = ET_CALL);
    bool Interpret(const SQObjectPtr &closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres,
                   SQBool raiseerror, ExecutionType et);
    // The interpreter's long ways for CALL, TAILCALL and NEWCLASS (see execute.cpp).
    int CallOther(SQInteger at, SQInt32 tgt, SQInteger n, SQInteger base);
    void SuspendFrame(SQInt32 target, SQObjectPtr &value, SQObjectPtr &outres);
    int TailCallOther(SQObjectPtr &callee, SQInteger from, SQInteger n, SQObjectPtr &retval, SQObjectPtr &outres);
    bool NewClass(SQInteger target, SQInteger baseidx, SQInteger attridx);
    // Calls a native; suspend is set when it asked to suspend the thread.
    bool CallNative(SQNativeClosure *nclosure, SQInteger nargs, SQInteger newbase, SQObjectPtr &retval,
                    bool &suspend);
    // Instantiates a class and runs its constructor with the nargs arguments at stackbase
    // (the first is replaced by the new instance).
    bool CallClass(SQClass *cls, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres);
    // Sets up the frame of a script closure; false (error raised) on bad arguments or overflow.
    bool StartCall(SQClosure *closure, SQInt32 target, SQInteger nargs, SQInteger stackbase, bool tailcall);
    // A class called as a function: a new instance in inst, its constructor called with the
    // n arguments at base (the first replaced by the instance). In the loop (inloop) a script
    // constructor's frame is pushed for target, flagged CI_CTOR | flags, and 1 returned; else
    // it runs here. 0: done, -1: error raised.
    int Construct(SQClass *cls, SQInt32 target, SQInteger n, SQInteger base, SQInt32 flags, SQObjectPtr &inst,
                  bool inloop = true);
    // Calls a generator function: sets up its frame and saves it into a new generator.
    bool MakeGenerator(SQClosure *closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &gen);
    // Pushes/pops a call frame.
    bool EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall);
    void LeaveFrame();
    // the same, for the interpreter loop's own use (defined beside it)
    inline void InitFrame(CallInfo *c, SQInteger prevbase, SQInt32 target);
    inline bool EnterFrameInline(SQInteger newbase, SQInteger newtop, bool tailcall);
    inline void LeaveFrameInline();
    inline bool PushNativeFrame(SQNativeClosure *nc, SQInteger base, SQInteger newtop);
    template <bool Root>
    inline SQObjectPtr *PopPlainFrame(SQObjectPtr *R, const SQInstruction *ret);
    inline bool ReusePlainFrame(SQClosure *cl, SQInteger from, SQInteger nargs);
    inline CallInfo *PushPlainFrame(SQClosure *cl, SQInteger from, SQObjectPtr *stk, SQInteger nargs, SQInt32 target,
                                    bool owned);
    // Free variables: the outer for stack slot idx (shared), and closing those at or above idx.
    SQOuter *FindOuter(SQInteger idx);
    void CloseOuters(SQInteger idx);
    // the same, inline for the common case of none open at or above idx
    void CloseOutersFrom(SQInteger idx) {
        if (_openouters && _openouters->_idx >= idx) CloseOuters(idx);
    }
    // Fixes open outers after the stack moved.
    void RelocateOuters();
    // Metamethod call helpers: look mm up on o and call it with o as this and the arguments.
    bool CallMM1(const SQObjectPtr &o, SQMetaMethod mm, SQObjectPtr &res, bool &found);
    bool CallMM2(const SQObjectPtr &o, SQMetaMethod mm, const SQObjectPtr &a1, SQObjectPtr &res, bool &found);
    bool CallMM3(const SQObjectPtr &o, SQMetaMethod mm, const SQObjectPtr &a1, const SQObjectPtr &a2,
                 SQObjectPtr &res, bool &found);
    bool GetMetaMethodOf(const SQObjectPtr &o, SQMetaMethod mm, SQObjectPtr &closure);
    // Step of foreach over o; see OP_FOREACH. res: 0 continue, 1 end, -1 error, 2 resumed generator.
    int ForeachStep(const SQObjectPtr &o, SQInteger keyreg, SQInt32 jump);
    // Step of an instance or userdata through its _nexti: 0 key and value set, 1 end, -1 error.
    int NextByMetaMethod(const SQObjectPtr &o, const SQObjectPtr &state, SQObjectPtr &key, SQObjectPtr &val);
    // Default-delegate lookup (t.len(), "s".slice(), ...).
    bool InvokeDefaultDelegate(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest);
    // 0: found, 1: no match, 2: error. Delegation and _get.
    int FallBackGet(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest);
    int FallBackSet(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val);
    bool ArithMetaMethod(SQInteger op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &dest);
    bool BitwiseOp(SQInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2);
    bool CompareOp(SQInteger op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &res);
    bool NegOp(SQObjectPtr &trg, const SQObjectPtr &o);
    bool StringCat(const SQObjectPtr &str, const SQObjectPtr &obj, SQObjectPtr &dest);
    bool IncDec(SQObjectPtr &trg, const SQObjectPtr &o, SQInteger delta);
    // Converts a value to its plain printed form without metamethods.
    void ToStringRaw(const SQObjectPtr &o, SQObjectPtr &res);
    bool InstanceOfOp(const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res);

    // --- generic object operations (delegation, metamethods, default delegates) ------------
    // getflags: GETF_ROOTFALLBACK; selfidx: stack index of self, or -1.
    bool Get(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, SQUnsignedInteger getflags,
             SQInteger selfidx);
    bool Set(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, SQInteger selfidx);
    bool NewSlot(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic);
    // Class member with attributes; raw: skip _newmember.
    bool NewSlotA(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val,
                  const SQObjectPtr &attrs, bool bstatic, bool raw);
    bool DeleteSlot(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &res);
    bool Clone(const SQObjectPtr &self, SQObjectPtr &target);
    bool ToString(const SQObjectPtr &o, SQObjectPtr &res);      // honours _tostring
    bool TypeOf(const SQObjectPtr &obj, SQObjectPtr &dest);     // honours _typeof
    bool ObjCmp(const SQObjectPtr &o1, const SQObjectPtr &o2, SQInteger &res);  // honours _cmp
    bool IsEqual(const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res);
    bool ArithOp(SQInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2);
    // The value as error messages show it: numbers and strings as values, else the type name.
    SQString *PrintObjVal(const SQObjectPtr &o);

    // False (error raised: "Native stack overflow") when a call through the C stack would
    // leave too little of it.
    bool EnterNative() {
        const NativeLimits &l = t_native_limits;
        if (_nnativecalls < SQ_MAX_NATIVE_CALLS && SQ_CSTACK_HERE() > l.floor && _sharedstate->_nrunning < l.maxruns)
            return true;
        return EnterNativeChecked();
    }
    bool EnterNativeChecked();
    // Per thread of the process: the stack address below which no native is entered, and the
    // nesting count that takes its place where the platform does not tell (set on first use).
    struct NativeLimits {
        uintptr_t floor;
        SQInteger maxruns;
        size_t reserve;  // the room kept below floor
    };
    static inline thread_local NativeLimits t_native_limits = {UINTPTR_MAX, 0, 0};

    // --- errors ------------------------------------------------------------------------------
    void Raise_Error(const SQChar *fmt, ...);
    void Raise_Error(const SQObjectPtr &desc);
    // The error "out of memory", raised without allocating.
    void Raise_OutOfMemory();
    void Raise_IdxError(const SQObjectPtr &o);
    void Raise_CompareError(const SQObject &o1, const SQObject &o2);
    void Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type);

    // --- threads -----------------------------------------------------------------------------
    bool Suspend();
    bool WakeUp(bool wakeupret, SQObjectPtr &retval, bool raiseerror, bool throwerror);

    // --- stack -------------------------------------------------------------------------------
    void Push(const SQObjectPtr &o) {
        if ((size_t)_top >= _stack.size()) { SQObjectPtr c(o); GrowStackIfNeeded(1); _stack[(size_t)_top++] = std::move(c); }
        else _stack[(size_t)_top++] = o;
    }
    void Pop() { SQ_INVARIANT(_top > 0); _stack[(size_t)--_top].Null(); }
    void Pop(SQInteger n) {
        SQ_INVARIANT(n >= 0 && n <= _top);
        for (SQInteger i = 0; i < n; i++) _stack[(size_t)--_top].Null();
    }
    void Remove(SQInteger n);  // n: absolute index
    SQObjectPtr &Top() { SQ_INVARIANT(_top > 0); return _stack[(size_t)_top - 1]; }
    SQObjectPtr &PopGet() { SQ_INVARIANT(_top > 0); return _stack[(size_t)--_top]; }
    SQObjectPtr &GetUp(SQInteger n) {  // n < 0
        SQ_INVARIANT(_top + n >= 0 && (size_t)(_top + n) < _stack.size());
        return _stack[(size_t)(_top + n)];
    }
    SQObjectPtr &GetAt(SQInteger n) {  // absolute
        SQ_INVARIANT(n >= 0 && (size_t)n < _stack.size());
        return _stack[(size_t)n];
    }
    // Ensures room for n more values above _top (moves the stack; fixes open outers).
    void GrowStackIfNeeded(SQInteger n);

    SQSharedState *_sharedstate;
    std::vector<SQObjectPtr> _stack;
    // Highest top a frame can have with neither growth nor overflow, and the end of the frames
    // the call stack holds below its limit: UpdateLimits follows every resize and every change
    // of the debug hook. With a hook set no frame fits (the calls that report to it go the
    // long way).
    SQInteger _framelimit = 0;
    CallInfo *_cilimit = nullptr;
    void UpdateLimits() {
        SQInteger s = (SQInteger)_stack.size(), c = (SQInteger)_callsstack.size();
        _framelimit = _debughookon ? -1 : (s < SQ_MAX_STACK_SLOTS ? s : SQ_MAX_STACK_SLOTS) - 16;
        _cilimit = _callsstack.data() + (c < SQ_MAX_CALL_FRAMES ? c : SQ_MAX_CALL_FRAMES);
    }
    SQInteger _top = 0;
    SQInteger _stackbase = 0;
    Ref<SQOuter> _openouters;
    SQObjectPtr _roottable;
    SQObjectPtr _lasterror;
    SQObjectPtr _errorhandler;
    std::vector<CallInfo> _callsstack;
    // the running frame (the last of the call stack), nullptr when none runs
    CallInfo *ci = nullptr;
    // frames on the call stack
    SQInteger CallsStackSize() const { return ci ? (SQInteger)(ci - _callsstack.data()) + 1 : 0; }
    std::vector<SQExceptionTrap> _etraps;
    SQInteger _nnativecalls = 0;
    SQInteger _nmetamethodscall = 0;
    SQUserPointer _foreignptr = nullptr;
    SQRELEASEHOOK _releasehook = nullptr;
    SQInteger _suspended = 0;        // non-zero while suspended
    SQBool _suspended_root = SQFalse;
    SQInteger _suspended_target = -1;
    SQInteger _suspended_traps = 0;
    SQObjectPtr _debughook_closure;
    SQDEBUGHOOK _debughook_native = nullptr;
    bool _debughookon = false;  // a hook is set
    bool _inhook = false;       // the hook is running (no events from inside it)
    SQInteger _reserve = 0;     // extra frames allowed while the error handler reports an overflow
    // A stop was requested with sq_interrupt: jumps and calls fail, traps do not catch.
    bool Interrupted() const { return _sharedstate->_interrupt != 0; }
    // Called by jumps and calls when the state's _attention is set: false (error raised) on a
    // stop request or when the work charged to the budget exhausts it.
    bool Attend(SQInteger work);
    // Reports a debug event ('c' call, 'r' return, 'l' line) of the running frame.
    void CallDebugHook(SQInteger type, SQInteger line);
};

// Counts a script run or native call in progress on any VM of the state; when the outermost
// one ends after an allocation failed, the memory held by unreachable cycles is recovered.
struct SQRunGuard {
    SQVM *v;
    const SQObjectPtr &result;
    SQRunGuard(SQVM *vm, const SQObjectPtr &res) : v(vm), result(res) { v->_sharedstate->_nrunning++; }
    ~SQRunGuard() {
        SQSharedState *ss = v->_sharedstate;
        if (--ss->_nrunning == 0 && ss->_oom_pending) ss->RecoverFromOutOfMemory(v, &result);
    }
    SQRunGuard(const SQRunGuard &) = delete;
    SQRunGuard &operator=(const SQRunGuard &) = delete;
};

// Index resolution for the C API: positive from the frame base (1 = first), negative from the top.
inline SQObjectPtr &stack_get(HSQUIRRELVM v, SQInteger idx) {
    return idx >= 0 ? v->GetAt(idx + v->_stackbase - 1) : v->GetUp(idx);
}
