// The interpreter loop. Script-to-script calls, returns, generator resumes and yields stay in
// this loop (no C recursion); natives, metamethods and error handlers nest through Call.
#include <bit>
#include <cmath>
#include <cstring>

#include "vm/api_boundary.h"
#include "vm/frames.h"
#include "vm/generator.h"
#include "vm/vm.h"

#if (defined(__GNUC__) || defined(__clang__)) && !defined(SQ_NO_COMPUTED_GOTO)
#define SQ_COMPUTED_GOTO 1
#endif

namespace {

inline SQInteger wadd(SQInteger a, SQInteger b) { return (SQInteger)((SQUnsignedInteger)a + (SQUnsignedInteger)b); }
inline SQInteger wsub(SQInteger a, SQInteger b) { return (SQInteger)((SQUnsignedInteger)a - (SQUnsignedInteger)b); }
inline SQInteger wmul(SQInteger a, SQInteger b) { return (SQInteger)((SQUnsignedInteger)a * (SQUnsignedInteger)b); }

// i / k and i % k (truncating) for an immediate k other than 0 and -1: a power of two by
// shifts, the others by division (slow everywhere, and a library call on 32-bit ARM)
inline bool pow2_shift(SQInteger k, int &s) {
    if (k <= 0 || (k & (k - 1)) != 0) return false;
    s = std::countr_zero((SQUnsignedInteger)k);
    return true;
}
inline SQInteger div_imm(SQInteger i, SQInteger k) {
    int s;
    if (!pow2_shift(k, s)) return i / k;
    // rounds toward zero: a negative i is raised by k - 1 first (shifts of signed values are
    // arithmetic)
    const SQInteger bias = (i >> (sizeof(SQInteger) * 8 - 1)) & (k - 1);
    return (i + bias) >> s;
}
inline SQInteger mod_imm(SQInteger i, SQInteger k) {
    int s;
    if (!pow2_shift(k, s)) return i % k;
    return i - (div_imm(i, k) << s);
}

inline void realval(SQObjectPtr &v) {
    if (sqtype(v) == OT_WEAKREF) v = _weakref(v)->_obj;
}

inline bool int_cmp(SQInteger op, SQInteger a, SQInteger b) {
    switch (op) {
    case CMP_G: return a > b;
    case CMP_GE: return a >= b;
    case CMP_L: return a < b;
    default: return a <= b;
    }
}

// Floats order as ObjCmp orders them: NaN is above every number (and above itself).
inline bool flt_cmp(SQInteger op, SQFloat a, SQFloat b) {
    switch (op) {
    case CMP_G: return !(a <= b);
    case CMP_GE: return !(a < b);
    case CMP_L: return a < b;
    default: return a <= b;
    }
}

// x cmpop(op) y for two numbers (integers compared as integers, else both as floats): false
// when either is not a number.
SQ_FORCEINLINE bool num_cmp(SQInteger op, const SQObject &x, const SQObject &y, bool &r) {
    const SQObjectType tx = sqtype(x), ty = sqtype(y);
    if (tx == OT_INTEGER && ty == OT_INTEGER) {
        r = int_cmp(op, _integer(x), _integer(y));
        return true;
    }
    if (tx == OT_FLOAT && ty == OT_FLOAT) {
        r = flt_cmp(op, _float(x), _float(y));
        return true;
    }
    if ((tx | ty) == (OT_INTEGER | OT_FLOAT)) {  // an integer and a float
        r = flt_cmp(op, tofloat(x), tofloat(y));
        return true;
    }
    return false;
}

// Whether a counted loop goes on with its counter i against the limit k, as the outcomes its
// flags name: <, <=, > or >= (for floats, a NaN limit is above every counter, as JCMP has it).
template <class T> SQ_FORCEINLINE bool for_goes_on(unsigned char fl, T i, T k) {
    if (fl & FORC_LESS) return (fl & FORC_EQUAL) ? i <= k : i < k;
    return (fl & FORC_EQUAL) ? !(i < k) : !(i <= k);
}

// x == y as EQ compares: of the same type and not floats, equal exactly when the raw values
// are (null has none to compare); the rest as IsEqual says.
SQ_FORCEINLINE bool equal(SQVM *v, const SQObjectPtr &x, const SQObjectPtr &y) {
    if (sqtype(x) == sqtype(y) && sqtype(x) != OT_FLOAT)
        return sqtype(x) == OT_NULL || x._unVal.pUserPointer == y._unVal.pUserPointer;
    bool r;
    v->IsEqual(x, y, r);
    return r;
}

// "return R[n]" for every register: where a frame resumes after a native in tail position
// suspended the thread.
struct TailReturns {
    SQInstruction ins[256];
    TailReturns() {
        for (int i = 0; i < 255; i++) ins[i] = SQInstruction(OP_RETURN, i);
        ins[255] = SQInstruction(OP_RETURN, NOREG, 255, REGWIDE);
    }
};
const TailReturns s_tailreturns;
#define s_tailreturn (s_tailreturns.ins)

}  // namespace

bool SQVM::EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall) {
    return EnterFrameInline(newbase, newtop, tailcall);
}

void SQVM::LeaveFrame() { LeaveFrameInline(); }

bool SQVM::Attend(SQInteger work) {
    SQSharedState *ss = _sharedstate;
    if (ss->_interrupt) {
        Raise_Error("interrupted");
        return false;
    }
    if (ss->_budgeton && (ss->_budget -= work) < 0) {
        ss->_budget = 0;
        Raise_Error("instruction budget exceeded");
        return false;
    }
    return true;
}

bool SQVM::StartCall(SQClosure *closure, SQInt32 target, SQInteger nargs, SQInteger stackbase, bool tailcall) {
    if (_sharedstate->_attention && !Attend(1)) return false;
    if (!tailcall && ci &&
        PushPlainFrame(closure, stackbase - _stackbase, _stack.data() + stackbase, nargs, target, false))
        return true;
    SQFunctionProto *f = closure->_function;
    SQInteger nparams = (SQInteger)f->_parameters.size();
    bool varparams = f->_varparams;
    if (varparams && nparams > 1) {
        const SQObjectPtr &last = f->_parameters.back();
        if (sqtype(last) == OT_STRING && strcmp(_stringval(last), "vargv") == 0) nparams--;
    }
    if (nargs != nparams) {
        SQInteger ndef = (SQInteger)f->_defaultparams.size();
        if (nargs < nparams) {
            if (nargs < nparams - ndef) { Raise_Error("wrong number of parameters"); return false; }
        } else if (!varparams) {
            Raise_Error("wrong number of parameters");
            return false;
        }
    }
    SQInteger framesize = f->_stacksize;
    SQInteger need = nparams + (varparams ? 1 : 0);
    if (framesize < need) framesize = need;
    SQInteger used = nargs > need ? nargs : need;
    // slots above the caller's top hold no counted value of the caller's (frames release what
    // they leave behind); a caller further out may have dead registers there, which are written
    // before they are read and released when that frame ends
    SQInteger dirty = _top - stackbase;
    if (tailcall || dirty > framesize) dirty = framesize;
    if (!EnterFrameInline(stackbase, stackbase + framesize, tailcall)) return false;
    SQObjectPtr *stk = _stack.data() + stackbase;
    if (nargs < nparams) {
        SQInteger first = nparams - (SQInteger)f->_defaultparams.size();
        for (SQInteger i = nargs; i < nparams; i++) stk[i] = closure->Defaults()[i - first];
    }
    if (varparams) {
        SQInteger nv = nargs > nparams ? nargs - nparams : 0;
        SQArray *arr = SQArray::Create(_sharedstate, nv);
        SQObjectPtr a(arr);
        stk = _stack.data() + stackbase;
        for (SQInteger i = 0; i < nv; i++) arr->_values[(size_t)i] = std::move(stk[nparams + i]);
        stk[nparams] = std::move(a);
        for (SQInteger i = nparams + 1; i < used; i++) stk[i].Null();
        for (SQInteger i = used; i < dirty; i++) stk[i].Null();
    } else {
        for (SQInteger i = (nargs > nparams ? nargs : nparams); i < dirty; i++) stk[i].Null();
    }
    if (closure->_env) stk[0] = closure->_env->_obj;
    CallInfo *c = ci;
    c->_closure = closure;
    c->_literals = f->_literals.data();
    c->_ip = f->_instructions.data();
    c->_target = target;
    c->_flags &= (unsigned char)~CI_CTOR;
    if (_debughookon) CallDebugHook('c', f->EntryLine());
    return true;
}

bool SQVM::MakeGenerator(SQClosure *closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &gen) {
    SQObjectPtr keep(closure);
    if (!StartCall(closure, -1, nargs, stackbase, false)) return false;
    SQGenerator *g = SQGenerator::Create(_sharedstate, closure);
    SQObjectPtr go(g);
    if (_debughookon) CallDebugHook('r', closure->_function->EntryLine());  // the call returned the generator
    g->Save(this);
    LeaveFrame();
    gen = std::move(go);
    return true;
}

// Unwinds after an error: to the innermost trap of the frames run by this Execute, running the
// error handler first when nothing there catches it. False when the error leaves the Execute.
// While an interruption is pending no trap catches.
static bool unwind(SQVM *v, SQBool raiseerror) {
    SQObjectPtr currerror(v->_lasterror);
    const bool catchable = !v->Interrupted();
    bool trapped = false;
    for (SQInteger i = v->CallsStackSize() - 1; catchable && i >= 0; i--) {
        const SQVM::CallInfo &c = v->_callsstack[(size_t)i];
        if (c._etraps > 0) { trapped = true; break; }
        if (c._flags & SQVM::CI_ROOT) break;
    }
    if ((!trapped && raiseerror) || v->_sharedstate->_notifyallexceptions) v->CallErrorHandler(currerror);
    while (v->ci) {
        if (v->ci->_etraps > 0 && catchable) {
            SQExceptionTrap t = v->_etraps.back();
            v->_etraps.pop_back();
            v->ci->_etraps--;
            v->_stackbase = t._stackbase;
            for (SQInteger i = v->_top - 1; i >= t._stacksize; i--) v->_stack[(size_t)i].Null();
            v->_top = t._stacksize;
            v->ci->_ip = t._ip;
            v->_stack[(size_t)(t._stackbase + t._extarget)] = currerror;
            v->_lasterror = currerror;
            return true;
        }
        if (v->_debughookon && sqtype(v->ci->_closure) == OT_CLOSURE) {
            // the frame returns through the error: as many returns as do_return reports
            SQFunctionProto *f = _closure(v->ci->_closure)->_function;
            for (SQInt32 n = 0; n < v->ci->_ncalls; n++) v->CallDebugHook('r', f->GetLine(v->ci->_ip - 1));
        }
        if (v->ci->_generator) v->ci->_generator->Kill();
        bool root = (v->ci->_flags & SQVM::CI_ROOT) != 0;
        v->LeaveFrame();
        if (root) break;
    }
    v->_lasterror = currerror;
    return false;
}

// R: the current frame's registers, reloaded before every instruction (the stack can move
// during any call or growth)
#if SQ_INVARIANTS
#define STK(n) (SQ_INVARIANT(R == _stack.data() + _stackbase && (SQInteger)(n) >= 0 && \
                             _stackbase + (SQInteger)(n) < _top), R[(n)])
#else
#define STK(n) (R[(n)])
#endif
// a literal of the running function
#define LIT(n) (SQ_INVARIANT((size_t)(n) < _closure(ci->_closure)->_function->_literals.size()), ci->_literals[(n)])
// the instruction about to run lies in the running function (or is the return a frame
// resumes with after a suspend in tail position), and its opcode exists
#define CHECK_INST(p) SQ_INVARIANT(sqtype(ci->_closure) == OT_CLOSURE && (p)->op < OP_COUNT && \
    (((p) >= _closure(ci->_closure)->_function->_instructions.data() && \
      (p) < _closure(ci->_closure)->_function->_instructions.data() + \
                _closure(ci->_closure)->_function->_instructions.size()) || \
     ((p) >= s_tailreturn && (p) < s_tailreturn + 256)))
// the same, recomputed: for writes after anything that may have moved the stack
#define STKF(n) (_stack.data()[_stackbase + (n)])
#ifdef SQ_COMPUTED_GOTO
// the running instruction: the one before ip (one variable less for the loop's registers)
#define INST (ip - 1)
#else
#define INST inst
#endif
#define OPA (INST->_arg0)
#define OP1 (INST->_arg1)
#define OP2 (INST->_arg2)
#define OP3 (INST->_arg3)
#define TGT(r) ((r) == NOREG ? -1 : (SQInt32)(r))

#ifdef SQ_COMPUTED_GOTO
// the instruction pointer lives in a local; the frame's copy is brought up to date before
// anything that may look at it (calls, errors, hooks) and read back after frame changes
#define IP ip
#define SAVEIP() (ci->_ip = ip)
#define OPCODE(name) L_##name:
// a plain goto first, so that leaving an opcode's block runs its destructors
#define DISPATCH() goto next_instruction
// after anything that may have moved the stack or changed the frame
#define DISPATCH_R() goto reload_dispatch
// to the error handling, with the frame's instruction pointer up to date
#define THROWERR()   \
    do {             \
        SAVEIP();    \
        goto exception; \
    } while (0)
// straight to the next instruction's code (each opcode jumps from its own place, which
// predicts better); only where no local with a destructor is alive
#define NEXT()                       \
    do {                             \
        CHECK_INST(ip);              \
        goto *labels[(ip++)->op];    \
    } while (0)
#else
#define IP (ci->_ip)
#define SAVEIP() ((void)0)
#define OPCODE(name) case OP_##name:
#define DISPATCH() continue
#define DISPATCH_R() continue
#define NEXT() continue
#define THROWERR() goto exception
#endif
// The slow path of an opcode whose fast paths do not apply, the last statement of its block:
// with the frame's instruction pointer saved, the registers it reads are copied (a metamethod
// may move the stack; copies is a parenthesized list of declarators, such as (a(x), b(y))), op
// (false on failure) runs the generic operation on them and leaves its result in res. A failure
// goes to the error handling; else the statements after op run (registers written through
// STKF) and the next instruction follows, the registers reloaded. No block of its own: the
// copies live in the opcode's block, where gcc lays out the fast paths best.
#define SQ_UNPAREN(...) __VA_ARGS__
#define SLOW_PATH_THEN(copies, op, ...)   \
    SAVEIP();                             \
    SQObjectPtr SQ_UNPAREN copies, res;   \
    if (!(op)) THROWERR();                \
    __VA_ARGS__;                          \
    DISPATCH_R()
// the same, the result going to R[A]
#define SLOW_PATH(copies, op) SLOW_PATH_THEN(copies, op, STKF(OPA) = std::move(res))

// A native called by the running frame asked to suspend the thread: the frame resumes with
// the wakeup value in register target (-1: none); value goes to the resumer.
void SQVM::SuspendFrame(SQInt32 target, SQObjectPtr &value, SQObjectPtr &outres) {
    _suspended = 1;
    _suspended_target = target;
    _suspended_root = (ci->_flags & CI_ROOT) != 0;
    outres = std::move(value);
}

// CALL's long way for what is not a native: the callee at stack index at, called with the n
// arguments at base; the result for the caller's register tgt (-1: none). 1: a frame was
// pushed or the result stored, -1: error raised.
int SQVM::CallOther(SQInteger at, SQInt32 tgt, SQInteger n, SQInteger base) {
    {
        // the callee's register lies below the new frame: no copy needed
        const SQObjectPtr &cref = _stack[(size_t)at];
        if (sqtype(cref) == OT_CLOSURE && !_closure(cref)->_function->_bgenerator && at < base)
            return StartCall(_closure(cref), tgt, n, base, false) ? 1 : -1;
    }
    SQObjectPtr callee(_stack[(size_t)at]), res;
    switch (sqtype(callee)) {
    case OT_CLOSURE: {
        SQClosure *c = _closure(callee);
        if (!c->_function->_bgenerator) return StartCall(c, tgt, n, base, false) ? 1 : -1;
        if (!MakeGenerator(c, n, base, res)) return -1;
        break;
    }
    case OT_CLASS: {
        int r = Construct(_class(callee), tgt, n, base, 0, res);
        if (r != 0) return r < 0 ? -1 : 1;
        break;
    }
    default:
        if (!Call(callee, n, base, res, SQFalse)) return -1;
        break;
    }
    if (tgt != -1) STKF(tgt) = std::move(res);
    return 1;
}

// TAILCALL's long way, where the frame cannot be reused: the callee with the n arguments at
// register from. 1: a frame was pushed (its result is this frame's), 2: the result is in
// retval for this frame to return, 0: the thread suspended (the value in outres; the frame
// resumes by returning the wakeup value), -1: error raised.
int SQVM::TailCallOther(SQObjectPtr &callee, SQInteger from, SQInteger n, SQObjectPtr &retval,
                        SQObjectPtr &outres) {
    SQInteger base = _stackbase + from;
    if (sqtype(callee) == OT_CLOSURE && !_closure(callee)->_function->_bgenerator) {
        // a plain call whose result this frame returns
        if (!StartCall(_closure(callee), -1, n, base, false)) return -1;
        ci->_flags |= CI_TAILRET;
        return 1;
    }
    if (sqtype(callee) == OT_CLASS) {
        // as a plain call: the constructor's frame stays above this one
        SQObjectPtr newinst;
        int r = Construct(_class(callee), -1, n, base, CI_TAILRET, newinst);
        if (r < 0) return -1;
        if (r == 1) return 1;
        retval = std::move(newinst);
        return 2;
    }
    SQObjectPtr ret;
    if (sqtype(callee) == OT_NATIVECLOSURE) {
        bool suspend = false;
        if (!CallNative(_nativeclosure(callee), n, base, ret, suspend)) return -1;
        if (suspend) {
            // resumed as if the frame had done "return <wakeup value>"
            SuspendFrame((SQInt32)from, ret, outres);
            ci->_ip = &s_tailreturn[from];
            return 0;
        }
    } else if (sqtype(callee) == OT_CLOSURE) {
        if (!MakeGenerator(_closure(callee), n, base, ret)) return -1;
    } else {
        if (!Call(callee, n, base, ret, SQFalse)) return -1;
    }
    retval = std::move(ret);
    return 2;
}

// NEWCLASS: R[target] = a class deriving from R[baseidx] (-1: none), with the attributes in
// R[attridx] (NOREG: none); the base's _inherited runs. False on error.
bool SQVM::NewClass(SQInteger target, SQInteger baseidx, SQInteger attridx) {
    SQClass *base = nullptr;
    if (baseidx != -1) {
        const SQObjectPtr &b = STKF(baseidx);
        if (sqtype(b) != OT_CLASS) {
            Raise_Error("trying to inherit from a %s", sq_typename(b));
            return false;
        }
        base = _class(b);
    }
    SQObjectPtr attrs;
    if (attridx != NOREG) attrs = STKF(attridx);
    SQObjectPtr co(SQClass::Create(_sharedstate, base));
    _class(co)->_attributes = attrs;
    if (base && sqtype(base->_metamethods[MT_INHERITED]) != OT_NULL) {
        SQObjectPtr mm(base->_metamethods[MT_INHERITED]), tmp;
        Push(co);
        Push(attrs);
        _nmetamethodscall++;
        bool ok = Call(mm, 2, _top - 2, tmp, SQFalse);
        _nmetamethodscall--;
        Pop(2);
        if (!ok) return false;
    }
    STKF(target) = std::move(co);
    return true;
}

bool SQVM::Execute(SQObjectPtr &closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres,
                   SQBool raiseerror, ExecutionType et) {
    if (!EnterNative()) return false;
    struct Guard {
        SQInteger &n;
        explicit Guard(SQInteger &x) : n(x) { n++; }
        ~Guard() { n--; }
    } guard(_nnativecalls);
    SQRunGuard running(this, outres);
    return Interpret(closure, nargs, stackbase, outres, raiseerror, et);
}

// The interpreter loop, apart from the bookkeeping around it (which would cost it registers).
bool SQVM::Interpret(const SQObjectPtr &closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres,
                     SQBool raiseerror, ExecutionType et) {
    // what the loop's jumps and calls test (through a local: the pointer stays in a register)
    const volatile int *const attention = &_sharedstate->_attention;

    SQObjectPtr retval;
    bool throwfirst = false;
    if (et != ET_PUSHED) try {
        SQObjectPtr clo(closure);
        switch (et) {
        case ET_CALL: {
            if (_suspended) { _lasterror.Null(); return false; }
            SQClosure *c = _closure(clo);
            if (c->_function->_bgenerator) {
                SQObjectPtr g;
                if (!MakeGenerator(c, nargs, stackbase, g)) {
                    if (!ci && raiseerror) { SQObjectPtr e(_lasterror); CallErrorHandler(e); }
                    return false;
                }
                outres = std::move(g);
                return true;
            }
            if (!StartCall(c, -1, nargs, stackbase, false)) {
                if (!ci && raiseerror) { SQObjectPtr e(_lasterror); CallErrorHandler(e); }
                return false;
            }
            ci->_flags |= CI_ROOT;
            break;
        }
        case ET_RESUME_GENERATOR:
            if (!_generator(clo)->Resume(this, -1)) return false;
            ci->_flags |= CI_ROOT;
            break;
        case ET_RESUME_VM:
        case ET_RESUME_THROW_VM:
            _suspended = 0;
            if (et == ET_RESUME_THROW_VM) throwfirst = true;
            else if (_suspended_target != -1) STKF(_suspended_target) = clo;
            break;
        case ET_PUSHED:
            break;
        }
    }
    SQ_CATCH_OOM(this, return false)

#ifdef SQ_COMPUTED_GOTO
#define SQ_LABEL_ADDR(name) &&L_##name,
    static void *const s_labels[OP_COUNT] = {SQ_OPCODES(SQ_LABEL_ADDR)};
#undef SQ_LABEL_ADDR
#endif

    for (;;) {
        try {
#ifdef SQ_COMPUTED_GOTO
            // local to the try block, so that it can live in a register: whatever may fail
            // saves it first (SAVEIP, THROWERR). gcc left to itself keeps it in memory on
            // x86-64, and every dispatch then loads and stores it; rbx survives calls.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
            register const SQInstruction *ip asm("rbx") = ci->_ip;
#else
            const SQInstruction *ip = ci->_ip;
#endif
#endif
            if (throwfirst) { throwfirst = false; goto exception; }
            {
#ifndef SQ_COMPUTED_GOTO
                const SQInstruction *inst;
#endif
                SQObjectPtr *R = _stack.data() + _stackbase;
#ifdef SQ_COMPUTED_GOTO
                // (a local: gcc lays the dispatch of each opcode out better so)
                void *const *const labels = s_labels;
                goto next_instruction;
            reload_dispatch:
                R = _stack.data() + _stackbase;
                ip = ci->_ip;
            next_instruction:
                CHECK_INST(ip);
                goto *labels[(ip++)->op];
#else
                for (;;) {
                    R = _stack.data() + _stackbase;
                    CHECK_INST(ci->_ip);
                    inst = ci->_ip++;
                    switch (inst->op) {
#endif
            back_edge:
                // a jump (arg1: its offset) while a stop is requested or the budget counts:
                // a loop's round is charged the instructions it spans
                SAVEIP();
                if (!Attend(OP1 < 0 ? -(SQInteger)OP1 : 1)) THROWERR();
                IP += OP1;
                NEXT();
                OPCODE(LOAD) { STK(OPA) = LIT(OP1); NEXT(); }
                OPCODE(LOADINT) { STK(OPA) = (SQInteger)OP1; NEXT(); }
                OPCODE(LOADFLOAT) {
                    SQFloat f;
                    SQInt32 bits = OP1;
                    memcpy(&f, &bits, sizeof(f));
                    STK(OPA) = f;
                    NEXT();
                }
                OPCODE(LOADBOOL) { STK(OPA) = (OP1 != 0); NEXT(); }
                OPCODE(LOADNULLS) {
                    for (SQInt32 i = 0; i < OP1; i++) STK(OPA + i).Null();
                    NEXT();
                }
                OPCODE(LOADROOT) {
                    SQWeakRef *w = _closure(ci->_closure)->_root;
                    if (w) STK(OPA) = w->_obj;
                    else STK(OPA) = _roottable;
                    NEXT();
                }
                OPCODE(MOVE) {
                    SQObjectPtr &d = STK(OPA);
                    const SQObjectPtr &src = STK(OP1);
                    if (!ISREFCOUNTED((sqtype(d) | sqtype(src)))) {  // no counts to change
                        d._type = src._type;
                        d._unVal = src._unVal;
                        NEXT();
                    }
                    d = src;
                    NEXT();
                }
                OPCODE(GETOUTER) {
                    SQOuter *o = _outer(_closure(ci->_closure)->Outers()[OP1]);
                    STK(OPA) = *o->_valptr;
                    NEXT();
                }
                OPCODE(SETOUTER) {
                    SQOuter *o = _outer(_closure(ci->_closure)->Outers()[OP1]);
                    *o->_valptr = STK(OP2);
                    NEXT();
                }
                OPCODE(GET) {
                    {
                        const SQObjectPtr &self = STK(OP2), &key = STK(OP1);
                        if (sqtype(self) == OT_ARRAY && sqtype(key) == OT_INTEGER) {
                            std::vector<SQObjectPtr> &vals = _array(self)->_values;
                            SQUnsignedInteger i = (SQUnsignedInteger)_integer(key);
                            // the value is copied before the target's old value is released
                            if (i < vals.size()) {
                                STK(OPA) = sq_realval(vals[(size_t)i]);
                                NEXT();
                            }
                        } else if (sqtype(self) == OT_TABLE) {
                            SQTable *t = _table(self);
                            if (SQObjectPtr *p = sqtype(key) == OT_STRING ? t->FindStr(_string(key)) : t->Find(key)) {
                                STK(OPA) = sq_realval(*p);
                                NEXT();
                            }
                        } else if (sqtype(self) == OT_STRING && sqtype(key) == OT_INTEGER) {
                            // a character (negative indices count from the end)
                            SQInteger i = _integer(key), len = _string(self)->_len;
                            if (i < 0) i += len;
                            if (i >= 0 && i < len) {
                                STK(OPA) = (SQInteger)_stringval(self)[i];  // char as the platform has it
                                NEXT();
                            }
                        }
                    }
                    SLOW_PATH((self(STK(OP2)), key(STK(OP1))), Get(self, key, res, OP3, OP2));
                }
                OPCODE(GETK) {
                    const SQObjectPtr &self = STK(OP2);
                    const SQObjectPtr &key = LIT(OP1);
                    if (sqtype(self) == OT_TABLE && sqtype(key) == OT_STRING) {
                        // the value is read before the register (maybe the table itself) is released
                        if (SQObjectPtr *p = _table(self)->FindStr(_string(key))) {
                            STK(OPA) = sq_realval(*p);
                            NEXT();
                        }
                    } else if (sqtype(self) == OT_INSTANCE && sqtype(key) == OT_STRING) {
                        if (SQObjectPtr *p = _instance(self)->FindMemberStr(_string(key))) {
                            STK(OPA) = sq_realval(*p);
                            NEXT();
                        }
                    }
                    SLOW_PATH((s(self), k(key)), Get(s, k, res, OP3, OP2));
                }
                OPCODE(GETKTHIS) {
                    {
                        const SQObjectPtr &self = STK(OP2);
                        const SQObjectPtr &key = ci->_literals[OP1];
                        SQObjectPtr *p = nullptr;
                        if (sqtype(key) == OT_STRING) {
                            if (sqtype(self) == OT_TABLE) p = _table(self)->FindStr(_string(key));
                            else if (sqtype(self) == OT_INSTANCE) p = _instance(self)->FindMemberStr(_string(key));
                        }
                        if (p) {
                            STK(OPA) = sq_realval(*p);
                            STK(OPA + 1) = STK(0);
                            NEXT();
                        }
                    }
                    SLOW_PATH_THEN((s(STK(OP2)), k(ci->_literals[OP1])), Get(s, k, res, OP3, OP2),
                                   STKF(OPA) = std::move(res); STKF(OPA + 1) = STKF(0));
                }
                OPCODE(SET) {
                    SQObjectPtr &self = STK(OP1);
                    if (sqtype(self) == OT_ARRAY && sqtype(STK(OP2)) == OT_INTEGER) {
                        std::vector<SQObjectPtr> &vals = _array(self)->_values;
                        SQUnsignedInteger i = (SQUnsignedInteger)_integer(STK(OP2));
                        if (i < vals.size()) {
                            vals[(size_t)i] = STK(OP3);
                            NEXT();
                        }
                    }
                    if (sqtype(self) == OT_TABLE && _table(self)->Set(STK(OP2), STK(OP3))) NEXT();
                    SLOW_PATH_THEN((s(self), k(STK(OP2)), val(STK(OP3))),
                                   Set(s, k, val, (OPA & SETF_ROOTFALLBACK) ? 0 : -1));
                }
                OPCODE(SETK) {
                    SQObjectPtr &self = STK(OP2);
                    const SQObjectPtr &key = LIT(OP1);
                    if (sqtype(self) == OT_TABLE && _table(self)->Set(key, STK(OP3))) NEXT();
                    if (sqtype(self) == OT_INSTANCE && sqtype(key) == OT_STRING) {
                        if (SQObjectPtr *p = _instance(self)->FindFieldStr(_string(key))) {
                            *p = STK(OP3);
                            NEXT();
                        }
                    } else if (sqtype(self) == OT_INSTANCE && _instance(self)->Set(key, STK(OP3))) {
                        NEXT();
                    }
                    SLOW_PATH_THEN((s(self), k(key), val(STK(OP3))), Set(s, k, val, (OPA & SETF_ROOTFALLBACK) ? 0 : -1));
                }
                OPCODE(NEWSLOT) {
                    {
                        // a table without a delegate: no _newslot to ask
                        const SQObjectPtr &self = STK(OP1), &key = STK(OP2);
                        if (sqtype(self) == OT_TABLE && !_table(self)->_delegate && sqtype(key) != OT_NULL) {
                            SAVEIP();  // the table may grow
                            _table(self)->NewSlot(key, STK(OP3));
                            NEXT();
                        }
                    }
                    SAVEIP();
                    SQObjectPtr self(STK(OP1)), key(STK(OP2)), val(STK(OP3));
                    bool ok;
                    if (sqtype(self) == OT_CLASS && (OPA & (NSF_ATTRS | NSF_CLASSBODY))) {
                        SQObjectPtr attrs;
                        if (OPA & NSF_ATTRS) attrs = STK(OP2 + 1);
                        ok = NewSlotA(self, key, val, attrs, (OPA & NSF_STATIC) != 0, (OPA & NSF_CLASSBODY) == 0);
                    } else {
                        ok = NewSlot(self, key, val, (OPA & NSF_STATIC) != 0);
                    }
                    if (!ok) THROWERR();
                    DISPATCH_R();
                }
                OPCODE(DELETE) {
                    SLOW_PATH_THEN((self(STK(OP1)), key(STK(OP2))), DeleteSlot(self, key, res),
                                   if (OPA != NOREG) STKF(OPA) = std::move(res));
                }
// Integer and float fast paths (intok: integers allowed, fltexpr on the two floats fx, fy);
// anything else, metamethods and errors included, goes to ArithOp. One test of the two type
// tags for each case: two integers, two floats, and an integer with a float (their tags or'ed
// give both number bits only then).
#define SQ_ARITH(name, opch, intok, intexpr, fltexpr)                                        \
                OPCODE(name) {                                                                \
                    const SQObjectPtr &x = STK(OP1), &y = STK(OP2);                           \
                    const SQObjectType tx = sqtype(x), ty = sqtype(y);                        \
                    if (tx == OT_INTEGER && ty == OT_INTEGER) {                               \
                        if (intok) {                                                          \
                            const SQInteger i = _integer(x), j = _integer(y);                 \
                            STK(OPA) = (SQInteger)(intexpr);                                  \
                            NEXT();                                                           \
                        }                                                                     \
                    } else if (tx == OT_FLOAT && ty == OT_FLOAT) {                            \
                        const SQFloat fx = _float(x), fy = _float(y);                         \
                        STK(OPA) = (SQFloat)(fltexpr);                                        \
                        NEXT();                                                               \
                    } else if ((tx | ty) == (OT_INTEGER | OT_FLOAT)) {                        \
                        const SQFloat fx = tofloat(x), fy = tofloat(y);                       \
                        STK(OPA) = (SQFloat)(fltexpr);                                        \
                        NEXT();                                                               \
                    }                                                                         \
                    SLOW_PATH((a(x), b(y)), ArithOp(opch, res, a, b));                        \
                }
                SQ_ARITH(ADD, '+', true, wadd(i, j), fx + fy)
                SQ_ARITH(SUB, '-', true, wsub(i, j), fx - fy)
                SQ_ARITH(MUL, '*', true, wmul(i, j), fx * fy)
                // integers 0 and -1 (division error, overflow) take the generic path
                SQ_ARITH(DIV, '/', _integer(y) != 0 && _integer(y) != -1, i / j, fx / fy)
                SQ_ARITH(MOD, '%', _integer(y) != 0 && _integer(y) != -1, i % j, std::fmod(fx, fy))
#undef SQ_ARITH
                OPCODE(BITW) {
                    SAVEIP();
                    SQObjectPtr tmp;
                    if (!BitwiseOp(OP3, tmp, STK(OP1), STK(OP2))) THROWERR();
                    STKF(OPA) = std::move(tmp);
                    DISPATCH();
                }
                OPCODE(NEG) { SLOW_PATH((a(STK(OP1))), NegOp(res, a)); }
                OPCODE(NOT) { STK(OPA) = sq_isfalse(STK(OP1)); NEXT(); }
                OPCODE(BWNOT) {
                    SAVEIP();
                    const SQObjectPtr &x = STK(OP1);
                    if (sqtype(x) != OT_INTEGER) {
                        Raise_Error("attempt to perform a bitwise op on a %s", sq_typename(x));
                        THROWERR();
                    }
                    STK(OPA) = (SQInteger)~_integer(x);
                    DISPATCH();
                }
#define SQ_EQUALITY(name, want)                                                              \
                OPCODE(name) {                                                                \
                    STK(OPA) = equal(this, STK(OP1), STK(OP2)) == (want);                     \
                    NEXT();                                                                   \
                }
                SQ_EQUALITY(EQ, true)
                SQ_EQUALITY(NE, false)
#undef SQ_EQUALITY
                OPCODE(CMP) {
                    const SQObjectPtr &x = STK(OP1), &y = STK(OP2);
                    bool r;
                    if (OP3 != CMP_3W) {
                        if (num_cmp(OP3, x, y, r)) {
                            STK(OPA) = r;
                            NEXT();
                        }
                    } else if (sqtype(x) == OT_INTEGER && sqtype(y) == OT_INTEGER) {
                        const SQInteger a = _integer(x), b = _integer(y);
                        STK(OPA) = (SQInteger)((a > b) - (a < b));
                        NEXT();
                    }
                    SLOW_PATH((a(x), b(y)), CompareOp(OP3, a, b, res));
                }
                OPCODE(EXISTS) {
                    const SQObjectPtr &k = STK(OP1), &c = STK(OP2);
                    SQObjectPtr tmp;
                    bool r = false;
                    switch (sqtype(c)) {
                    case OT_TABLE: r = _table(c)->Find(k) != nullptr; break;
                    case OT_ARRAY: r = sq_isnumeric(k) && tointeger(k) >= 0 && tointeger(k) < _array(c)->Size(); break;
                    case OT_INSTANCE: r = _instance(c)->Get(k, tmp); break;
                    case OT_CLASS: r = _class(c)->Get(k, tmp); break;
                    case OT_STRING:
                        if (sq_isnumeric(k)) {
                            SQInteger i = tointeger(k), len = _string(c)->_len;
                            if (i < 0) i += len;
                            r = i >= 0 && i < len;
                        }
                        break;
                    default: break;
                    }
                    STK(OPA) = r;
                    DISPATCH();
                }
                OPCODE(INSTANCEOF) {
                    SAVEIP();
                    bool r;
                    if (!InstanceOfOp(STK(OP1), STK(OP2), r)) THROWERR();
                    STK(OPA) = r;
                    DISPATCH();
                }
                OPCODE(TYPEOF) { SLOW_PATH((a(STK(OP1))), TypeOf(a, res)); }
                OPCODE(CLONE) { SLOW_PATH((a(STK(OP1))), Clone(a, res)); }
                OPCODE(JMP) {
                    // every loop closes with a jump back: the place to notice a stop request
                    if (*attention) goto back_edge;
                    IP += OP1;
                    NEXT();
                }
                OPCODE(JZ) {
                    if (sq_isfalse(STK(OPA))) IP += OP1;
                    NEXT();
                }
                OPCODE(JNZ) {
                    if (!sq_isfalse(STK(OPA))) IP += OP1;
                    NEXT();
                }
                OPCODE(JCMP) {
                    const SQObjectPtr &x = STK(OPA), &y = STK(OP2);
                    bool r;
                    if (num_cmp(OP3, x, y, r)) {
                        if (!r) IP += OP1;
                        NEXT();
                    }
                    SLOW_PATH_THEN((a(x), b(y)), CompareOp(OP3, a, b, res), if (sq_isfalse(res)) ci->_ip += OP1);
                }
                OPCODE(CALL) {
                    {
                        // a script function called with the arguments it declares: the frame is
                        // pushed here (the callee's register lies below the new frame; a stop
                        // request goes the long way, StartCall reports it)
                        SQObjectPtr &cref = STK(OP1);
                        if (sqtype(cref) == OT_CLOSURE && OP1 < OP2 && !*attention) {
                            SAVEIP();
                            // a temporary the result replaces: its count goes to the frame
                            const bool steal = OPA == OP1;
                            const SQInteger from = OP2;
                            if (CallInfo *c = PushPlainFrame(_closure(cref), from, R + from, OP3, TGT(OPA), steal)) {
                                if (steal) {
                                    cref._type = OT_NULL;
                                    cref._unVal.pUserPointer = nullptr;
                                }
#ifdef SQ_COMPUTED_GOTO
                                R += from;
                                ip = c->_ip;
#else
                                (void)c;
#endif
                                NEXT();
                            }
                        }
                    }
                    SAVEIP();
                    if (sqtype(STK(OP1)) == OT_NATIVECLOSURE) {
                        // (the native's frame keeps it alive: no copy)
                        bool suspend = false;
                        SQObjectPtr ret;
                        if (!CallNative(_nativeclosure(STK(OP1)), OP3, _stackbase + OP2, ret, suspend)) THROWERR();
                        if (!suspend) {
                            if (OPA != NOREG) STKF(OPA) = std::move(ret);
                            DISPATCH_R();
                        }
                        SuspendFrame(TGT(OPA), ret, outres);
                        return true;
                    }
                    switch (CallOther(_stackbase + OP1, TGT(OPA), OP3, _stackbase + OP2)) {
                    case -1: THROWERR();
                    default: DISPATCH_R();
                    }
                }
                OPCODE(TAILCALL) {
                    {
                        // a script function called with the arguments it declares takes the
                        // frame over here
                        const SQObjectPtr &cref = STK(OP1);
                        const CallInfo *c = ci;
                        if (sqtype(cref) == OT_CLOSURE && _closure(cref)->_function->_plainargs == OP3 &&
                            c->_etraps == 0 && !c->_generator && !(c->_flags & (CI_CTOR | CI_GENFOREACH)) &&
                            !*attention && ReusePlainFrame(_closure(cref), OP2, OP3)) {
#ifdef SQ_COMPUTED_GOTO
                            ip = ci->_ip;
#endif
                            NEXT();
                        }
                    }
                    SAVEIP();
                    SQObjectPtr callee(STK(OP1));
                    SQInteger n = OP3;
                    if (sqtype(callee) == OT_CLOSURE && !_closure(callee)->_function->_bgenerator && ci->_etraps == 0 &&
                        !ci->_generator && !(ci->_flags & (CI_CTOR | CI_GENFOREACH))) {
                        CloseOutersFrom(_stackbase);
                        SQInteger from = OP2;
                        for (SQInteger i = 0; i < n; i++) STK(i) = std::move(STK(from + i));
                        if (!StartCall(_closure(callee), ci->_target, n, _stackbase, true)) THROWERR();
                        DISPATCH_R();
                    }
                    switch (TailCallOther(callee, OP2, n, retval, outres)) {
                    case 0: return true;
                    case -1: THROWERR();
                    case 1: DISPATCH_R();
                    default: goto do_return;
                    }
                }
                OPCODE(PREPCALL) {
                    SLOW_PATH_THEN((self(STK(OP2)), key(STK(OP1))), Get(self, key, res, 0, OP2),
                                   STKF(OP3) = std::move(self); STKF(OPA) = std::move(res));
                }
                OPCODE(PREPCALLK) {
                    const SQObjectPtr &key = LIT(OP1);
                    {
                        const SQObjectPtr &self = STK(OP2);
                        if (sqtype(self) == OT_TABLE && sqtype(key) == OT_STRING) {
                            if (SQObjectPtr *p = _table(self)->FindStr(_string(key))) {
                                SQObjectPtr fn(sq_realval(*p));
                                STK(OP3) = self;
                                STK(OPA) = std::move(fn);
                                DISPATCH();
                            }
                        }
                    }
                    {
                        const SQObjectPtr &self = STK(OP2);
                        if (sqtype(self) == OT_INSTANCE && sqtype(key) == OT_STRING) {
                            if (SQObjectPtr *p = _instance(self)->FindMemberStr(_string(key))) {
                                SQObjectPtr fn(sq_realval(*p));
                                STK(OP3) = self;
                                STK(OPA) = std::move(fn);
                                DISPATCH();
                            }
                        }
                    }
                    {
                        // a method of strings and arrays: from their default delegate
                        const SQObjectPtr &self = STK(OP2);
                        if ((sqtype(self) == OT_STRING || sqtype(self) == OT_ARRAY) && sqtype(key) == OT_STRING) {
                            const SQObjectPtr &dd = sqtype(self) == OT_STRING ? _sharedstate->_string_default_delegate
                                                                              : _sharedstate->_array_default_delegate;
                            SQObjectPtr *p = sqtype(dd) == OT_TABLE ? _table(dd)->FindStr(_string(key)) : nullptr;
                            if (p) {
                                SQObjectPtr fn(sq_realval(*p));
                                STK(OP3) = self;
                                STK(OPA) = std::move(fn);
                                DISPATCH();
                            }
                        }
                    }
                    SAVEIP();
                    SQObjectPtr self(STK(OP2)), tmp;
                    bool got = sqtype(self) == OT_INSTANCE && _instance(self)->Get(key, tmp);
                    if (got) realval(tmp);
                    else {
                        SQObjectPtr k(key);
                        if (!Get(self, k, tmp, 0, OP2)) THROWERR();
                    }
                    STKF(OP3) = std::move(self);
                    STKF(OPA) = std::move(tmp);
                    DISPATCH_R();
                }
                OPCODE(RETURN) {
                    {
                        // a plain call's frame is popped here, its value straight into the
                        // caller's register (or back to the native that called Execute)
                        const unsigned char flags = ci->_flags;
                        if ((flags & ~CI_ROOT) == 0 && ci->_etraps == 0 && !_debughookon) {
                            if (flags == 0) {
                                R = PopPlainFrame<false>(R, INST);
#ifdef SQ_COMPUTED_GOTO
                                ip = ci->_ip;
#endif
                                DISPATCH();
                            }
                            if (OPA != NOREG) retval = STK(OPA);
                            else if (OP2 == REGWIDE) retval = STK(OP1);
                            PopPlainFrame<true>(R, INST);
                            outres = std::move(retval);
                            return true;
                        }
                    }
                    SAVEIP();
                    if (OPA != NOREG) retval = STK(OPA);
                    else if (OP2 == REGWIDE) retval = STK(OP1);
                    else retval.Null();
                    goto do_return;
                }
                OPCODE(CLOSURE) {
                    SAVEIP();
                    SQClosure *cur = _closure(ci->_closure);
                    SQFunctionProto *fp = _funcproto(cur->_function->_functions[(size_t)OP1]);
                    // globals resolve in the root table current when the function value is made
                    SQWeakRef *root = cur->_root;
                    if (ISREFCOUNTED(sqtype(_roottable))) root = _refcounted(_roottable)->GetWeakRef(sqtype(_roottable));
                    SQClosure *nc = SQClosure::Create(_sharedstate, fp, root);
                    SQObjectPtr nco(nc);
                    for (size_t i = 0; i < fp->_outervalues.size(); i++) {
                        const SQOuterVarInfo &ov = fp->_outervalues[i];
                        if (ov._type == otLOCAL) nc->Outers()[i] = FindOuter(_stackbase + ov._src);
                        else nc->Outers()[i] = cur->Outers()[ov._src];
                    }
                    for (size_t i = 0; i < fp->_defaultparams.size(); i++) nc->Defaults()[i] = STK(fp->_defaultparams[i]);
                    STKF(OPA) = std::move(nco);
                    DISPATCH();
                }
                OPCODE(NEWTABLE) {
                    SAVEIP();
                    STK(OPA) = SQTable::Create(_sharedstate, OP1 > 0 ? OP1 : 0);
                    DISPATCH();
                }
                OPCODE(NEWARRAY) {
                    SAVEIP();
                    SQArray *a = SQArray::Create(_sharedstate, 0);
                    SQObjectPtr ao(a);
                    if (OP1 > 0) a->Reserve(OP1);
                    STKF(OPA) = std::move(ao);
                    DISPATCH();
                }
                OPCODE(NEWCLASS) {
                    SAVEIP();
                    if (!NewClass(OPA, OP1, OP2)) THROWERR();
                    DISPATCH_R();
                }
                OPCODE(APPENDARRAY) {
                    SAVEIP();
                    // compiled scripts from files only promise an array here
                    if (sqtype(STK(OPA)) != OT_ARRAY) {
                        Raise_Error("cannot append to a '%s'", sq_typename(STK(OPA)));
                        THROWERR();
                    }
                    switch (OP2) {
                    case APPK_REG: _array(STK(OPA))->Append(STK(OP1)); break;
                    case APPK_LITERAL: _array(STK(OPA))->Append(LIT(OP1)); break;
                    case APPK_INT: _array(STK(OPA))->Append(SQObjectPtr((SQInteger)OP1)); break;
                    case APPK_FLOAT: {
                        SQInt32 bits = OP1;
                        SQFloat f;
                        static_assert(sizeof(bits) == sizeof(f));
                        std::memcpy(&f, &bits, sizeof f);
                        _array(STK(OPA))->Append(SQObjectPtr(f));
                        break;
                    }
                    default: _array(STK(OPA))->Append(SQObjectPtr(OP1 != 0)); break;
                    }
                    DISPATCH();
                }
                OPCODE(INC) {
                    {
                        // an integer field or table slot that exists: changed in place
                        const SQObjectPtr &self = STK(OP1), &key = STK(OP2);
                        SQObjectPtr *slot = nullptr;
                        if (sqtype(key) == OT_STRING) {
                            if (sqtype(self) == OT_INSTANCE) slot = _instance(self)->FindFieldStr(_string(key));
                            else if (sqtype(self) == OT_TABLE) slot = _table(self)->FindStr(_string(key));
                        }
                        if (slot && sqtype(*slot) == OT_INTEGER) {
                            SQInteger old = _integer(*slot), nv = wadd(old, (OP3 & INCF_DEC) ? -1 : 1);
                            _integer(*slot) = nv;
                            if (OPA != NOREG) STK(OPA) = (OP3 & INCF_POSTFIX) ? old : nv;
                            NEXT();
                        }
                    }
                    SAVEIP();
                    SQObjectPtr self(STK(OP1)), key(STK(OP2)), old, nv;
                    SQInteger sidx = OP1 == 0 ? 0 : -1;
                    if (!Get(self, key, old, sidx == 0 ? GETF_ROOTFALLBACK : 0, sidx)) THROWERR();
                    if (!IncDec(nv, old, (OP3 & INCF_DEC) ? -1 : 1)) THROWERR();
                    if (!Set(self, key, nv, sidx)) THROWERR();
                    if (OPA != NOREG) STKF(OPA) = (OP3 & INCF_POSTFIX) ? std::move(old) : std::move(nv);
                    DISPATCH_R();
                }
                OPCODE(INCL) {
                    SQObjectPtr &r = STK(OP1);
                    SQInteger d = (OP3 & INCF_DEC) ? -1 : 1;
                    if (sqtype(r) == OT_INTEGER) {
                        SQInteger old = _integer(r);
                        _integer(r) = wadd(old, d);
                        if (OPA != NOREG) STK(OPA) = (OP3 & INCF_POSTFIX) ? old : wadd(old, d);
                        NEXT();
                    }
                    SLOW_PATH_THEN((old(r)), IncDec(res, old, d), STKF(OP1) = res;
                                   if (OPA != NOREG) STKF(OPA) = (OP3 & INCF_POSTFIX) ? std::move(old) : std::move(res));
                }
                OPCODE(INCOUTER) {
                    SQOuter *o = _outer(_closure(ci->_closure)->Outers()[OP1]);
                    SLOW_PATH_THEN((keep(o), old(*o->_valptr)), IncDec(res, old, (OP3 & INCF_DEC) ? -1 : 1),
                                   *o->_valptr = res;
                                   if (OPA != NOREG) STKF(OPA) = (OP3 & INCF_POSTFIX) ? std::move(old) : std::move(res));
                }
                OPCODE(FOREACH) {
                    {
                        // arrays step here: key, value and position registers written in place
                        const SQObjectPtr &c = STK(OPA);
                        SQObjectPtr *kv = &STK(OP2);  // key, value, position
                        if (sqtype(c) == OT_ARRAY && (sqtype(kv[2]) == OT_NULL ||
                                                      (sqtype(kv[2]) == OT_INTEGER && _integer(kv[2]) >= 0))) {
                            SQInteger idx = sqtype(kv[2]) == OT_NULL ? 0 : _integer(kv[2]);
                            std::vector<SQObjectPtr> &vals = _array(c)->_values;
                            if ((size_t)idx >= vals.size()) {
                                IP += OP1;
                                DISPATCH();
                            }
                            kv[1] = sq_realval(vals[(size_t)idx]);
                            kv[0] = idx;
                            kv[2] = idx + 1;
                            DISPATCH();
                        }
                        // a generator is resumed here; its yield fills the value register,
                        // its end jumps out of the loop (see do_return)
                        if (sqtype(c) == OT_GENERATOR) {
                            SQGenerator *g = _generator(c);
                            if (g->_state == SQGenerator::eDead) {
                                IP += OP1;
                                DISPATCH();
                            }
                            SQInteger n = sqtype(kv[2]) == OT_INTEGER ? _integer(kv[2]) + 1 : 0;
                            kv[2] = n;
                            kv[0] = n;
                            SAVEIP();
                            if (!g->Resume(this, (SQInt32)(OP2 + 1))) THROWERR();
                            ci->_flags |= CI_GENFOREACH;
                            ci->_genjump = OP1;
                            DISPATCH_R();
                        }
                    }
                    SAVEIP();
                    SQObjectPtr cont(STK(OPA));
                    SQInteger kr = OP2;
                    int r = ForeachStep(cont, kr, OP1);
                    if (r < 0) THROWERR();
                    if (r == 1) ci->_ip += OP1;
                    DISPATCH_R();
                }
                OPCODE(PUSHTRAP) {
                    SAVEIP();
                    SQExceptionTrap t;
                    t._stackbase = _stackbase;
                    t._stacksize = _top;
                    t._ip = IP + OP1;
                    t._extarget = OPA;
                    _etraps.push_back(t);
                    ci->_etraps++;
                    DISPATCH();
                }
                OPCODE(POPTRAP) {
                    for (SQInt32 i = 0; i < OP1 && ci->_etraps > 0; i++) {
                        _etraps.pop_back();
                        ci->_etraps--;
                    }
                    DISPATCH();
                }
                OPCODE(THROW) {
                    SAVEIP();
                    _lasterror = STK(OPA);
                    THROWERR();
                }
                OPCODE(YIELD) {
                    SAVEIP();
                    SQGenerator *gen = ci->_generator;
                    if (!gen) {
                        Raise_Error("cannot yield outside a generator");
                        THROWERR();
                    }
                    if (OPA != NOREG) retval = STK(OPA);
                    else if (OP2 == REGWIDE) retval = STK(OP1);
                    else retval.Null();
                    bool root = (ci->_flags & CI_ROOT) != 0;
                    SQInt32 tgt = ci->_target;
                    SQObjectPtr keep(gen);
                    if (_debughookon) CallDebugHook('r', _closure(ci->_closure)->_function->GetLine(ci->_ip - 1));
                    gen->Save(this);
                    LeaveFrameInline();
                    if (root) {
                        outres = std::move(retval);
                        return true;
                    }
                    if (tgt != -1) STKF(tgt) = std::move(retval);
                    DISPATCH_R();
                }
                OPCODE(RESUME) {
                    SAVEIP();
                    const SQObjectPtr &g = STK(OP1);
                    if (sqtype(g) != OT_GENERATOR) {
                        // "genenerator", no space after the comma: the reference's exact text, kept on purpose
                        Raise_Error("trying to resume a '%s',only genenerator can be resumed", sq_typename(g));
                        THROWERR();
                    }
                    SQObjectPtr keep(g);
                    if (!_generator(keep)->Resume(this, TGT(OPA))) THROWERR();
                    DISPATCH_R();
                }
                OPCODE(CLOSE) {
                    CloseOutersFrom(_stackbase + OPA);
                    DISPATCH();
                }
                OPCODE(LINE) {
                    if (_debughookon) {
                        SAVEIP();
                        CallDebugHook('l', OP1);
                        DISPATCH_R();
                    }
                    DISPATCH();
                }
                OPCODE(GETBASE) {
                    SQClosure *c = _closure(ci->_closure);
                    if (c->_base) STK(OPA) = c->_base;
                    else STK(OPA).Null();
                    DISPATCH();
                }
                // Integer right operand in the instruction: integer (and float) fast paths, else
                // the generic operation with that integer, so metamethods and errors stay the same.
// i: the integer, f: the float register operand, k: the immediate; with IMMF_LEFT in arg3
// the immediate is the left operand (the expressions must then give k op i / k op f)
#define SQ_ARITH_IMM(name, opch, intok, intexpr, fltok, fltexpr)                             \
                OPCODE(name) {                                                                \
                    const SQObjectPtr &x = STK(OP2);                                          \
                    const SQInteger k = (SQInteger)OP1;                                       \
                    if (sqtype(x) == OT_INTEGER && (intok)) {                                 \
                        const SQInteger i = _integer(x);                                      \
                        STK(OPA) = (SQInteger)(intexpr);                                      \
                        NEXT();                                                               \
                    }                                                                         \
                    if ((fltok) && sqtype(x) == OT_FLOAT) {                                   \
                        const SQFloat f = _float(x);                                          \
                        STK(OPA) = (SQFloat)(fltexpr);                                        \
                        NEXT();                                                               \
                    }                                                                         \
                    SLOW_PATH((a(x), b(k)),                                                   \
                              OP3 & IMMF_LEFT ? ArithOp(opch, res, b, a) : ArithOp(opch, res, a, b)); \
                }
                // + and * give the same value with the immediate on either side
                SQ_ARITH_IMM(ADDI, '+', true, wadd(i, k), true, f + (SQFloat)k)
                SQ_ARITH_IMM(SUBI, '-', true, (OP3 & IMMF_LEFT) ? wsub(k, i) : wsub(i, k), true,
                             (OP3 & IMMF_LEFT) ? (SQFloat)k - f : f - (SQFloat)k)
                SQ_ARITH_IMM(MULI, '*', true, wmul(i, k), true, f * (SQFloat)k)
                // 0 and -1 (division error, overflow) and float operands take the generic path
                SQ_ARITH_IMM(DIVI, '/', k != 0 && k != -1, div_imm(i, k), true, f / (SQFloat)k)
                SQ_ARITH_IMM(MODI, '%', k != 0 && k != -1, mod_imm(i, k), true, std::fmod(f, (SQFloat)k))
#undef SQ_ARITH_IMM
#define SQ_EQUALITY_IMM(name, want)                                                          \
                OPCODE(name) {                                                                \
                    const SQObjectPtr &x = STK(OP2);                                          \
                    bool r;                                                                   \
                    if (sqtype(x) == OT_INTEGER) r = _integer(x) == (SQInteger)OP1;           \
                    else IsEqual(x, SQObjectPtr((SQInteger)OP1), r);                          \
                    STK(OPA) = r == (want);                                                   \
                    NEXT();                                                                   \
                }
                SQ_EQUALITY_IMM(EQI, true)
                SQ_EQUALITY_IMM(NEI, false)
#undef SQ_EQUALITY_IMM
                OPCODE(CMPK) {
                    const SQObjectPtr &x = STK(OP1), &y = LIT(OP2);
                    bool r;
                    if (OP3 != CMP_3W && num_cmp(OP3, x, y, r)) {
                        STK(OPA) = r;
                        NEXT();
                    }
                    SLOW_PATH((a(x), b(y)), CompareOp(OP3, a, b, res));
                }
// Jump when R[A] == K[arg2] equals `want`.
#define SQ_JUMP_EQUALITY(name, want)                                                         \
                OPCODE(name) {                                                                \
                    const SQObjectPtr &x = STK(OPA), &y = LIT(OP2);                 \
                    bool eq;                                                                  \
                    if (sqtype(x) == OT_INTEGER && sqtype(y) == OT_INTEGER) eq = _integer(x) == _integer(y); \
                    else IsEqual(x, y, eq);                                                   \
                    if (eq == (want)) IP += OP1;                                              \
                    NEXT();                                                                   \
                }
                SQ_JUMP_EQUALITY(JEQK, true)
                SQ_JUMP_EQUALITY(JNEK, false)
#undef SQ_JUMP_EQUALITY
// Jump when R[A] == R[arg2] equals `want` (EQ's comparison).
#define SQ_JUMP_EQUALITY_REG(name, want)                                                     \
                OPCODE(name) {                                                                \
                    if (equal(this, STK(OPA), STK(OP2)) == (want)) IP += OP1;                 \
                    NEXT();                                                                   \
                }
                SQ_JUMP_EQUALITY_REG(JEQ, true)
                SQ_JUMP_EQUALITY_REG(JNE, false)
#undef SQ_JUMP_EQUALITY_REG
                OPCODE(JCMPK) {
                    const SQObjectPtr &x = STK(OPA), &y = LIT(OP2);
                    bool r;
                    if (num_cmp(OP3, x, y, r)) {
                        if (!r) IP += OP1;
                        NEXT();
                    }
                    SLOW_PATH_THEN((a(x), b(y)), CompareOp(OP3, a, b, res), if (sq_isfalse(res)) ci->_ip += OP1);
                }
                OPCODE(JCMPI) {
                    const SQObjectPtr &x = STK(OPA);
                    SQObject y;
                    y._type = OT_INTEGER;
                    y._unVal.nInteger = (SQInteger)(signed char)OP2;
                    bool r;
                    if (num_cmp(OP3, x, y, r)) {
                        if (!r) IP += OP1;
                        NEXT();
                    }
                    SLOW_PATH_THEN((a(x), b(y)), CompareOp(OP3, a, b, res), if (sq_isfalse(res)) ci->_ip += OP1);
                }
                // the increment, the jump back and the loop's test in one step; whatever their
                // fast paths would not do, they do themselves (they follow)
#define SQ_FORLOOP(name, limit, inreg)                                                       \
                OPCODE(name) {                                                                \
                    SQObjectPtr &x = STK(OPA);                                                \
                    const SQObject &y = (limit);                                              \
                    if (((sqtype(x) ^ OT_INTEGER) | (sqtype(y) ^ OT_INTEGER)) == 0 &&         \
                        *attention == 0 && !_debughookon) {                                   \
                        const unsigned char fl = OP3;                                         \
                        const SQInteger i = wadd(_integer(x), ForLoopStep(fl));               \
                        /* the limit is read before the store (a limit R[A] is the new i) */ \
                        const SQInteger k = (inreg) && &y == &x ? i : _integer(y);            \
                        _integer(x) = i;                                                      \
                        IP += for_goes_on(fl, i, k) ? OP1 : 2;                                \
                        NEXT();                                                               \
                    }                                                                         \
                    if (sqtype(x) == OT_INTEGER && sqtype(y) == OT_FLOAT &&                   \
                        *attention == 0 && !_debughookon) {                                   \
                        /* compared as floats, NaN above everything, as JCMP compares */      \
                        const unsigned char fl = OP3;                                         \
                        const SQInteger i = wadd(_integer(x), ForLoopStep(fl));               \
                        const SQFloat a = (SQFloat)i, b = _float(y);                          \
                        _integer(x) = i;                                                      \
                        IP += for_goes_on(fl, a, b) ? OP1 : 2;                                \
                        NEXT();                                                               \
                    }                                                                         \
                    NEXT();                                                                   \
                }
                SQ_FORLOOP(FORLOOP, STK(OP2), true)
                SQ_FORLOOP(FORLOOPK, LIT(OP2), false)
#undef SQ_FORLOOP
                OPCODE(FORLOOPI) {
                    SQObjectPtr &x = STK(OPA);
                    if (sqtype(x) == OT_INTEGER && *attention == 0 && !_debughookon) {
                        const unsigned char fl = OP3;
                        const SQInteger i = wadd(_integer(x), ForLoopStep(fl)), k = (signed char)OP2;
                        _integer(x) = i;
                        IP += for_goes_on(fl, i, k) ? OP1 : 2;
                        NEXT();
                    }
                    NEXT();
                }
#ifndef SQ_COMPUTED_GOTO
                default:
                    Raise_Error("invalid instruction");
                    THROWERR();
                    }
                }
#endif
            do_return:
                for (;;) {
                    bool root = (ci->_flags & CI_ROOT) != 0;
                    SQInt32 tgt = ci->_target;
                    bool tailret = (ci->_flags & CI_TAILRET) != 0;
                    bool gf = (ci->_flags & CI_GENFOREACH) != 0;
                    SQInt32 jump = ci->_genjump;
                    if (ci->_flags & CI_CTOR) retval = STKF(0);
                    if (_debughookon) {
                        SQObjectPtr keep(retval);
                        SQFunctionProto *f = _closure(ci->_closure)->_function;
                        // one return for each call folded into the frame by tail calls
                        for (SQInt32 n = 0; n < ci->_ncalls; n++) CallDebugHook('r', f->GetLine(ci->_ip - 1));
                    }
                    if (ci->_generator) ci->_generator->Kill();
                    LeaveFrameInline();
                    if (root) {
                        outres = std::move(retval);
                        return true;
                    }
                    // a result nobody takes is released now
                    if (gf) { ci->_ip += jump; retval.Null(); break; }
                    if (!tailret) {
                        if (tgt != -1) STKF(tgt) = std::move(retval);
                        else retval.Null();
                        break;
                    }
                }
#ifdef SQ_COMPUTED_GOTO
                goto reload_dispatch;
#else
                continue;
#endif
            }
        }
        SQ_CATCH_OOM(this)
    exception:
        if (!unwind(this, raiseerror)) return false;
    }
}
