// Expressions: operator precedence, names, calls, assignments and literals.
#include "compiler/parser.h"

#include "objects/sharedstate.h"

#include <cstring>

namespace {

// Compiles expressions by recursive descent in one pass, emitting register instructions into _fs
// as tokens are read. Control runs from CommaExpr through AssignExpr, TernaryExpr and BinaryExpr
// to UnaryExpr, which joins PrefixExpr and PostfixExpr around PrimaryExpr. Each level hands back
// an SQExp descriptor that may still be pending (a constant, a slot, a comparison), so the
// consumer can choose a cheaper instruction through ToReg, ToAnyReg or CondJump. Temporaries form
// a stack topped by _fs->_freereg and are released highest first. A released register keeps its
// value until something writes it, so code here often frees operands just before emitting the
// instruction that reads them.
constexpr size_t kNoJump = (size_t)-1;
// In the flags of an EXP_CMP: b is the index of an integer literal, not a register.
constexpr unsigned char kCmpLiteral = 0x80;

// Binary operator precedence (higher binds tighter); 0 = not a binary operator.
int Precedence(SQInteger tok) {
    // The bitwise operators bind looser than equality, unlike arithmetic: "a & b == c" groups as a
    // & (b == c), since '&' gives 5 and TK_EQ gives 6. BinaryExpr stops at the first token that
    // yields 0.
    switch (tok) {
    case TK_OR: return 1;
    case TK_AND: return 2;
    case '|': return 3;
    case '^': return 4;
    case '&': return 5;
    case TK_EQ: case TK_NE: case TK_3WAYSCMP: return 6;
    case '<': case '>': case TK_LE: case TK_GE: case TK_IN: case TK_INSTANCEOF: return 7;
    case TK_SHIFTL: case TK_SHIFTR: case TK_USHIFTR: return 8;
    case '+': case '-': return 9;
    case '*': case '/': case '%': return 10;
    default: return 0;
    }
}

bool IsNumber(const SQExp &e) { return e.k == EXP_INT || e.k == EXP_FLOAT; }
// These kinds hold no register, so BinaryExpr can leave such a left operand pending while the
// right one is compiled.
bool IsConstant(const SQExp &e) {
    return e.k == EXP_NULL || e.k == EXP_TRUE || e.k == EXP_FALSE || e.k == EXP_INT || e.k == EXP_FLOAT ||
           e.k == EXP_LIT;
}
// Valid for the two number kinds alone; FoldBinary checks IsNumber before calling it.
SQFloat AsFloat(const SQExp &e) { return e.k == EXP_INT ? (SQFloat)e.ival : e.fval; }

// Serves both the plain operators and the compound assignments. Whatever is not listed becomes
// OP_MOD, so callers must pass an arithmetic token.
unsigned char ArithOp(SQInteger tok) {
    switch (tok) {
    case '+': case TK_PLUSEQ: return OP_ADD;
    case '-': case TK_MINUSEQ: return OP_SUB;
    case '*': case TK_MULEQ: return OP_MUL;
    case '/': case TK_DIVEQ: return OP_DIV;
    default: return OP_MOD;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Descriptors

SQInteger SQCompiler::TopTemp(const SQExp &e) const {
    // Yields the highest temporary the descriptor holds, or -1 if it holds none. In EXP_SLOTK, and
    // in EXP_CMP with kCmpLiteral, b is a literal index and must not be mistaken for a register.
    SQInteger t = -1;
    auto consider = [&](SQInteger r) { if (_fs->IsTemp(r) && r > t) t = r; };
    switch (e.k) {
    case EXP_REG: case EXP_SLOTK: consider(e.a); break;
    case EXP_SLOT: consider(e.a); consider(e.b); break;
    case EXP_CMP: consider(e.a); if (!(e.flags & kCmpLiteral)) consider(e.b); break;
    default: break;
    }
    return t;
}

void SQCompiler::FreeExp(SQExp &e) {
    switch (e.k) {
    case EXP_REG: case EXP_SLOTK: _fs->FreeReg(e.a); break;
    case EXP_CMP:
        if (e.flags & kCmpLiteral) { _fs->FreeReg(e.a); break; }
        [[fallthrough]];
    case EXP_SLOT:
        // The higher register goes first to keep the release in stack order.
        if (e.a > e.b) { _fs->FreeReg(e.a); _fs->FreeReg(e.b); }
        else { _fs->FreeReg(e.b); _fs->FreeReg(e.a); }
        break;
    default: break;
    }
}

// Two operands can hold their temporaries in either order, so the one with the higher top
// temporary is released first.
void SQCompiler::FreeExps(SQExp &e1, SQExp &e2) {
    if (TopTemp(e1) > TopTemp(e2)) { FreeExp(e1); FreeExp(e2); }
    else { FreeExp(e2); FreeExp(e1); }
}

// The instruction's wide argument holds 32 bits: 7 travels in OP_LOADINT, while 5000000000 has to
// go through the literal table.
void SQCompiler::LoadInt(SQInteger r, SQInteger v) {
    if (v >= INT32_MIN && v <= INT32_MAX) _fs->Emit(OP_LOADINT, r, v);
    else _fs->Emit(OP_LOAD, r, _fs->Literal(SQObjectPtr(v)));
}

// Puts the value of e into register r. It neither releases the registers of e nor updates the
// descriptor; callers do both.
void SQCompiler::ToReg(SQExp &e, SQInteger r) {
    switch (e.k) {
    case EXP_VOID: case EXP_NULL: _fs->Emit(OP_LOADNULLS, r, 1); break;
    case EXP_TRUE: _fs->Emit(OP_LOADBOOL, r, 1); break;
    case EXP_FALSE: _fs->Emit(OP_LOADBOOL, r, 0); break;
    case EXP_INT: LoadInt(r, e.ival); break;
    case EXP_FLOAT: {
        // The bit pattern of the float travels in the 32-bit argument, so the value is kept
        // exactly and no literal is used. The assertion stops the build if SQFloat has another
        // size.
        SQInt32 bits;
        static_assert(sizeof(bits) == sizeof(SQFloat));
        std::memcpy(&bits, &e.fval, sizeof bits);
        _fs->Emit(OP_LOADFLOAT, r, bits);
        break;
    }
    case EXP_LIT: _fs->Emit(OP_LOAD, r, e.a); break;
    case EXP_REG:
        if (e.a != r) {
            // When the last instruction only produced this temporary, its target is rewritten
            // instead of adding a move: for "x = a + b" the OP_ADD writes x directly. If r is
            // NOREG and the opcode may go without a target, the rewrite is skipped and a move is
            // emitted.
            if (_fs->IsTemp(e.a) && _fs->LastIsRetargetable(e.a) &&
                !(r == NOREG && SQFuncState::TargetMayBeNone(_fs->_code.back().op)))
                _fs->_code.back()._arg0 = (unsigned char)r;
            else _fs->Emit(OP_MOVE, r, e.a);
        }
        break;
    case EXP_LOCAL: if (e.a != r) _fs->Emit(OP_MOVE, r, e.a); break;
    case EXP_OUTER: _fs->Emit(OP_GETOUTER, r, e.a); break;
    case EXP_SLOT: _fs->Emit(OP_GET, r, e.b, e.a, e.flags); break;
    case EXP_SLOTK: _fs->Emit(OP_GETK, r, e.b, e.a, e.flags); break;
    case EXP_CMP:
        // kCmpLiteral is a mark for the compiler alone and is stripped before the flags reach the
        // instruction.
        if (e.flags & kCmpLiteral) _fs->Emit(OP_CMPK, r, e.a, e.b, e.flags & ~kCmpLiteral);
        else _fs->Emit(OP_CMP, r, e.a, e.b, e.flags);
        break;
    }
}

// Brings the value into the temporary on top of the stack and turns e into a plain EXP_REG. A
// value that is already there is returned untouched, with its marks such as isbase; otherwise the
// new descriptor drops them.
SQInteger SQCompiler::ToNextReg(SQExp &e) {
    if (e.k == EXP_REG && _fs->IsTemp(e.a) && e.a == _fs->_freereg - 1) return e.a;
    // Releasing before allocating lets the result take over the operand's own temporary: a slot
    // whose object sits in top temporary 5 is read back into 5.
    FreeExp(e);
    SQInteger r = _fs->AllocReg();
    ToReg(e, r);
    SQExp n;
    n.k = EXP_REG;
    n.a = r;
    e = n;
    return r;
}

// A local is used in place, without a copy. Its value is therefore read when the consuming
// instruction runs, after code emitted in between: in "x + x++" the addition sees the stepped x.
SQInteger SQCompiler::ToAnyReg(SQExp &e) {
    if (e.k == EXP_LOCAL || e.k == EXP_REG) return e.a;
    return ToNextReg(e);
}

// Drops a value nobody wants. Pending reads and comparisons are still emitted, because a slot read
// or a comparison can fail at run time; constants and locals produce no code.
void SQCompiler::Discard(SQExp &e) {
    switch (e.k) {
    case EXP_OUTER: case EXP_SLOT: case EXP_SLOTK: case EXP_CMP:
        ToNextReg(e);
        break;
    default: break;
    }
    FreeExp(e);
    e = SQExp();
}

// Emits a jump taken when e is false and releases the registers of e. Returns the index of the
// jump, whose distance stays 0 until the caller patches it, or kNoJump if the condition is
// constantly true and there is nothing to patch.
size_t SQCompiler::CondJump(SQExp &e) {
    switch (e.k) {
    case EXP_CMP:
        FreeExp(e);
        // A small integer is stored in a one-byte argument as its two's complement: -1 becomes
        // 255. Larger ones are named by their literal index instead.
        if ((e.flags & kCmpLiteral) && e.ival >= -128 && e.ival <= 127)
            return _fs->Emit(OP_JCMPI, e.a, 0, (SQInteger)(unsigned char)(signed char)e.ival, e.flags & ~kCmpLiteral);
        if (e.flags & kCmpLiteral) return _fs->Emit(OP_JCMPK, e.a, 0, e.b, e.flags & ~kCmpLiteral);
        return _fs->Emit(OP_JCMP, e.a, 0, e.b, e.flags);
    // EXP_LIT counts as true without a look at the literal: ConstantToExp gives null, booleans and
    // numbers kinds of their own, so none of them arrives here as EXP_LIT.
    case EXP_TRUE: case EXP_LIT: return kNoJump;
    case EXP_INT: if (e.ival != 0) return kNoJump; return _fs->Emit(OP_JMP, 0, 0);
    case EXP_FLOAT: if (e.fval != 0) return kNoJump; return _fs->Emit(OP_JMP, 0, 0);
    case EXP_NULL: case EXP_FALSE: case EXP_VOID: return _fs->Emit(OP_JMP, 0, 0);
    default: {
        // This test and the two like it below require that e is a temporary and that the last
        // instruction can be retargeted from it. Only then may that instruction be dropped and its
        // work merged into the jump.
        if (e.k == EXP_REG && _fs->IsTemp(e.a) && _fs->LastIsRetargetable(e.a) && _fs->_code.back().op == OP_NOT) {
            // "if (!x)": jump when x is true instead of negating it first
            SQInteger src = _fs->_code.back()._arg1;
            _fs->DropLast();
            FreeExp(e);
            return _fs->Emit(OP_JNZ, src, 0);
        }
        if (e.k == EXP_REG && _fs->IsTemp(e.a) && _fs->LastIsRetargetable(e.a) &&
            (_fs->_code.back().op == OP_EQI || _fs->_code.back().op == OP_NEI)) {
            // "if (x == 3)": jump on x != 3 instead of computing the bool first
            const SQInstruction last = _fs->_code.back();
            SQInteger k = _fs->Literal(SQObjectPtr((SQInteger)last._arg1));
            // The literal index must fit a one-byte argument. Beyond 255 the OP_EQI or OP_NEI
            // stays and the general OP_JZ below tests its result.
            if (k <= 255) {
                _fs->DropLast();
                FreeExp(e);
                return _fs->Emit(last.op == OP_EQI ? OP_JNEK : OP_JEQK, last._arg2, 0, k);
            }
        }
        if (e.k == EXP_REG && _fs->IsTemp(e.a) && _fs->LastIsRetargetable(e.a) &&
            (_fs->_code.back().op == OP_EQ || _fs->_code.back().op == OP_NE)) {
            // "if (a != b)": jump on a == b instead of computing the bool first
            const SQInstruction last = _fs->_code.back();
            _fs->DropLast();
            FreeExp(e);
            // The sense is inverted because the jump leaves the true branch: OP_EQ turns into
            // OP_JNE.
            return _fs->Emit(last.op == OP_EQ ? OP_JNE : OP_JEQ, last._arg1, 0, last._arg2);
        }
        SQInteger r = ToAnyReg(e);
        FreeExp(e);
        return _fs->Emit(OP_JZ, r, 0);
    }
    }
}

// Moves a constant key into a register for the instructions that take the key there: OP_NEWSLOT,
// OP_DELETE and OP_INC. The key's temporary lands above the object's; descriptors of other kinds
// pass unchanged.
void SQCompiler::ToSlot(SQExp &e) {
    if (e.k != EXP_SLOTK) return;
    SQInteger k = _fs->AllocReg();
    _fs->Emit(OP_LOAD, k, e.b);
    e.k = EXP_SLOT;
    e.b = k;
}

// ---------------------------------------------------------------------------------------------
// Expression levels

void SQCompiler::CommaExpr(SQExp &e) {
    DepthGuard g(this);
    // The caller's _discard hint is saved because AssignExpr clears it, and it is set again for
    // each part of the list. Every part but the last is dropped, so "a, b" leaves b in e.
    bool discard = _discard;
    _discard = discard;
    AssignExpr(e);
    while (Tok() == ',') {
        Discard(e);
        Lex();
        _discard = discard;
        AssignExpr(e);
    }
    _discard = false;
}

void SQCompiler::AssignExpr(SQExp &e) {
    // The hint is taken and cleared at once, so that it applies to this assignment alone and not
    // to assignments nested in its operands.
    bool discard = _discard;
    _discard = false;
    TernaryExpr(e);
    switch (Tok()) {
    case '=': case TK_NEWSLOT: case TK_PLUSEQ: case TK_MINUSEQ: case TK_MULEQ: case TK_DIVEQ:
    case TK_MODEQ: {
        SQInteger op = Tok();
        // 'base' itself still sits in a register here, while a member of it is a slot; that is
        // what separates the two messages.
        if (e.isbase && e.k == EXP_REG) Error("'base' cannot be modified");
        if (e.paren) Error("can't assign expression");
        if (e.isbase) Error("can't assign expression");  // a member of 'base' is read-only
        switch (e.k) {
        case EXP_LOCAL: case EXP_OUTER:
            if (op == TK_NEWSLOT) {  // reported once the value has been read
                Lex();
                SQExp v;
                AssignExpr(v);
                Error("can't 'create' a local slot");
            }
            break;
        case EXP_SLOT: case EXP_SLOTK: break;
        default: Error("can't assign expression");
        }
        Lex();
        // Assign reads the right side through AssignExpr again, which makes assignment group to
        // the right: "a = b = 3" stores 3 in b first.
        Assign(e, op, discard);
        break;
    }
    default: break;
    }
}

// Expects e to be a checked target whose operator has been read. Temporaries holding the target's
// object and key stay allocated while the value is compiled, so these are evaluated once.
// Afterwards e describes the assigned value, or nothing if the value of a store to a slot or outer
// is discarded.
void SQCompiler::Assign(SQExp &e, SQInteger op, bool discard) {
    // OP_NEWSLOT takes the key in a register. Loading it before the value is compiled keeps it
    // below the value's temporaries.
    if (op == TK_NEWSLOT) ToSlot(e);
    SQExp v;
    {
        DepthGuard g(this);
        AssignExpr(v);
    }
    const unsigned char sflags = (e.flags & GETF_ROOTFALLBACK) ? SETF_ROOTFALLBACK : 0;

    // Leaves the value of a store as the expression's result, below the target's temporaries.
    auto finish = [&](SQExp &val) {
        if (discard) {
            FreeExp(val);
            FreeExp(e);
            e = SQExp();
            return;
        }
        // Finds the lowest temporary the target holds. If there is none, the value can stay where
        // it is.
        SQInteger low = -1;
        if (e.k == EXP_SLOT || e.k == EXP_SLOTK) {
            if (_fs->IsTemp(e.a)) low = e.a;
            if (e.k == EXP_SLOT && _fs->IsTemp(e.b) && (low < 0 || e.b < low)) low = e.b;
        }
        if (low < 0) { e = val; return; }
        if (val.k == EXP_LOCAL) { FreeExp(e); e = val; return; }
        // With the target in 5 and 6 and the value in 7, all three are released, 5 is allocated
        // again and the value moves from 7 to 5. The value goes first because it lies on top.
        SQInteger r = val.a;
        FreeExp(val);
        FreeExp(e);
        SQInteger d = _fs->AllocReg();
        if (d != r) _fs->Emit(OP_MOVE, d, r);
        SQExp res;
        res.k = EXP_REG;
        res.a = d;
        e = res;
    };

    if (op == '=' || op == TK_NEWSLOT) {
        switch (e.k) {
        case EXP_LOCAL:
            // ToReg can retarget the instruction that computed the value, so often no move is
            // needed. e stays EXP_LOCAL and thus stands for the assigned variable.
            ToReg(v, e.a);
            FreeExp(v);
            return;
        case EXP_OUTER: {
            SQInteger r = ToAnyReg(v);
            _fs->Emit(OP_SETOUTER, 0, e.a, r);
            if (discard) { FreeExp(v); e = SQExp(); } else e = v;
            return;
        }
        case EXP_SLOTK: {
            SQInteger r = ToAnyReg(v);
            _fs->Emit(OP_SETK, sflags, e.b, e.a, r);
            finish(v);
            return;
        }
        default: {  // EXP_SLOT
            SQInteger r = ToAnyReg(v);
            if (op == TK_NEWSLOT) _fs->Emit(OP_NEWSLOT, 0, e.a, e.b, r);
            else _fs->Emit(OP_SET, sflags, e.a, e.b, r);
            finish(v);
            return;
        }
        }
    }

    // compound assignment: target = target op value
    unsigned char aop = ArithOp(op);
    switch (e.k) {
    case EXP_LOCAL: {
        // The value must fit the 32-bit argument; a wider one takes the register path below.
        if (v.k == EXP_INT && v.ival >= INT32_MIN && v.ival <= INT32_MAX && (aop == OP_ADD || aop == OP_SUB)) {
            // i += 2: the integer in the instruction, as in i = i + 2
            _fs->Emit(aop == OP_ADD ? OP_ADDI : OP_SUBI, e.a, v.ival, e.a);
            return;
        }
        SQInteger r = ToAnyReg(v);
        FreeExp(v);
        _fs->Emit(aop, e.a, e.a, r);
        return;
    }
    case EXP_OUTER: {
        SQInteger r = ToAnyReg(v);
        // The variable is read after the value has been computed. With the value in temporary 6 it
        // is fetched into 7; both are released, and the result takes 6, the lowest register in
        // use.
        SQInteger t = _fs->AllocReg();
        _fs->Emit(OP_GETOUTER, t, e.a);
        _fs->FreeReg(t);
        FreeExp(v);
        SQInteger d = _fs->AllocReg();
        _fs->Emit(aop, d, t, r);
        _fs->Emit(OP_SETOUTER, 0, e.a, d);
        SQExp res;
        res.k = EXP_REG;
        res.a = d;
        if (discard) { FreeExp(res); e = SQExp(); } else e = res;
        return;
    }
    default: {  // slots
        // The old content of the slot is fetched only after the right side has run. Object and key
        // registers are used again by the store below, so e must not be released before finish.
        SQInteger r = ToAnyReg(v);
        SQInteger t = _fs->AllocReg();
        if (e.k == EXP_SLOTK) _fs->Emit(OP_GETK, t, e.b, e.a, e.flags);
        else _fs->Emit(OP_GET, t, e.b, e.a, e.flags);
        _fs->FreeReg(t);
        FreeExp(v);
        SQInteger d = _fs->AllocReg();
        _fs->Emit(aop, d, t, r);
        // The K forms put the literal index into the wide second argument and the object into the
        // third; OP_SET takes object and then key.
        if (e.k == EXP_SLOTK) _fs->Emit(OP_SETK, sflags, e.b, e.a, d);
        else _fs->Emit(OP_SET, sflags, e.a, e.b, d);
        SQExp res;
        res.k = EXP_REG;
        res.a = d;
        finish(res);
        return;
    }
    }
}

// Both branches deliver into the same register t, so code after the expression finds the result in
// one place whichever way was taken. The branches are full assignment expressions, so a chain "a ?
// b : c ? d : e" groups to the right.
void SQCompiler::TernaryExpr(SQExp &e) {
    BinaryExpr(e, 1);
    if (Tok() != '?') return;
    Lex();
    // The condition's registers are released here, so t can take over the lowest of them.
    size_t jf = CondJump(e);
    SQInteger t = _fs->AllocReg();
    SQExp a;
    AssignExpr(a);
    ToReg(a, t);
    FreeExp(a);
    Expect(':');
    size_t jend = _fs->Emit(OP_JMP, 0, 0);
    // A constantly true condition has no jump to patch. The second branch is still compiled, and
    // the jump to the end skips it.
    if (jf != kNoJump) _fs->PatchJumpHere(jf);
    SQExp b;
    AssignExpr(b);
    ToReg(b, t);
    FreeExp(b);
    _fs->PatchJumpHere(jend);
    SQExp res;
    res.k = EXP_REG;
    res.a = t;
    e = res;
}

// Computes the result into l and returns true, or returns false with l unchanged so that
// EmitBinary emits code for the operation.
bool SQCompiler::FoldBinary(SQExp &l, const SQExp &r, SQInteger optok) {
    if (!IsNumber(l) || !IsNumber(r)) return false;
    if (l.k == EXP_INT && r.k == EXP_INT) {
        // Sums, differences and products use unsigned arithmetic, which wraps on overflow; signed
        // overflow would be undefined in C++.
        SQUnsignedInteger a = (SQUnsignedInteger)l.ival, b = (SQUnsignedInteger)r.ival;
        SQInteger res;
        switch (optok) {
        case '+': res = (SQInteger)(a + b); break;
        case '-': res = (SQInteger)(a - b); break;
        case '*': res = (SQInteger)(a * b); break;
        case '/':
            // Division by zero is not folded, which leaves it to the instruction at run time.
            if (r.ival == 0) return false;
            // The smallest integer divided by -1 does not fit and could trap on the host, so -1 is
            // handled by a wrapping negation. The remainder below is 0 for the same divisor.
            res = (r.ival == -1) ? (SQInteger)(0 - a) : l.ival / r.ival;
            break;
        case '%':
            if (r.ival == 0) return false;
            res = (r.ival == -1) ? 0 : l.ival % r.ival;
            break;
        case '&': res = l.ival & r.ival; break;
        case '|': res = l.ival | r.ival; break;
        case '^': res = l.ival ^ r.ival; break;
        default: return false;
        }
        l.ival = res;
        return true;
    }
    // Reached if at least one side is a float: "1 + 2.5" folds to the float 3.5. Division and
    // remainder of floats are left to run time.
    SQFloat a = AsFloat(l), b = AsFloat(r), res;
    switch (optok) {
    case '+': res = a + b; break;
    case '-': res = a - b; break;
    case '*': res = a * b; break;
    default: return false;
    }
    l.k = EXP_FLOAT;
    l.fval = res;
    return true;
}

// Combines both operands into l, trying the cheapest form first: folding, an integer inside the
// instruction, a comparison with a literal, and finally two registers. Comparisons by <, >, <= and
// >= stay pending as EXP_CMP, so that CondJump can merge them into a jump.
void SQCompiler::EmitBinary(SQExp &l, SQExp &r, SQInteger optok) {
    if (FoldBinary(l, r, optok)) return;
    // An integer right operand goes into the instruction (arithmetic, ==, !=) or is read from
    // the literals (<, >, <=, >=) instead of being loaded into a register first.
    if (r.k == EXP_INT && r.ival >= INT32_MIN && r.ival <= INT32_MAX) {
        // 0 means that the operator has no immediate form, so none of the opcodes chosen below may
        // have the number 0.
        unsigned char op = 0;
        switch (optok) {
        case '+': op = OP_ADDI; break;
        case '-': op = OP_SUBI; break;
        case '*': op = OP_MULI; break;
        case '/': op = OP_DIVI; break;
        case '%': op = OP_MODI; break;
        case TK_EQ: op = OP_EQI; break;
        case TK_NE: op = OP_NEI; break;
        default: break;
        }
        if (op) {
            SQInteger lr = ToAnyReg(l);
            // The operand is released before the target is allocated, so a left side in top
            // temporary 5 is overwritten by its own result.
            FreeExp(l);
            SQInteger t = _fs->AllocReg();
            _fs->Emit(op, t, r.ival, lr);
            SQExp res;
            res.k = EXP_REG;
            res.a = t;
            l = res;
            return;
        }
    }
    if (l.k == EXP_INT && l.ival >= INT32_MIN && l.ival <= INT32_MAX && (optok == '+' || optok == '-' || optok == '*')) {
        // "3 * x", "1 - x": the integer is the left operand (IMMF_LEFT)
        SQInteger rr = ToAnyReg(r);
        FreeExp(r);
        SQInteger t = _fs->AllocReg();
        // IMMF_LEFT matters for the subtraction: without it "1 - x" could not be told from "x -
        // 1". Division and remainder have no such form and take the general path.
        _fs->Emit(optok == '+' ? OP_ADDI : optok == '-' ? OP_SUBI : OP_MULI, t, l.ival, rr, IMMF_LEFT);
        SQExp res;
        res.k = EXP_REG;
        res.a = t;
        l = res;
        return;
    }
    if (r.k == EXP_INT && (optok == '<' || optok == '>' || optok == TK_LE || optok == TK_GE)) {
        SQInteger k = _fs->Literal(SQObjectPtr(r.ival));
        // The literal index goes into a one-byte argument. From 256 on, the integer is loaded into
        // a register by the general path.
        if (k <= 255) {
            SQExp res;
            res.k = EXP_CMP;
            res.a = ToAnyReg(l);
            res.b = k;
            res.ival = r.ival;  // (a small one goes into the jump of a condition itself)
            res.flags = (unsigned char)((optok == '<' ? CMP_L : optok == '>' ? CMP_G : optok == TK_LE ? CMP_LE : CMP_GE) |
                                        kCmpLiteral);
            l = res;
            return;
        }
    }
    // l is already in a register unless it is a constant: the right side goes first so that
    // a constant left operand lands above it and the temporaries stay in stack order.
    SQInteger rr = ToAnyReg(r);
    SQInteger lr = ToAnyReg(l);
    SQExp res;
    switch (optok) {
    case '<': case '>': case TK_LE: case TK_GE: {
        // Both registers stay allocated, because the comparison that reads them has not been
        // emitted yet.
        res.k = EXP_CMP;
        res.a = lr;
        res.b = rr;
        res.flags = optok == '<' ? CMP_L : optok == '>' ? CMP_G : optok == TK_LE ? CMP_LE : CMP_GE;
        l = res;
        return;
    }
    default: break;
    }
    // With the operands in 5 and 6, both are released and the result takes 5, so a long chain of
    // operators does not climb the register stack.
    FreeExps(l, r);
    SQInteger t = _fs->AllocReg();
    switch (optok) {
    case '+': case '-': case '*': case '/': case '%': _fs->Emit(ArithOp(optok), t, lr, rr); break;
    case '&': _fs->Emit(OP_BITW, t, lr, rr, BW_AND); break;
    case '|': _fs->Emit(OP_BITW, t, lr, rr, BW_OR); break;
    case '^': _fs->Emit(OP_BITW, t, lr, rr, BW_XOR); break;
    case TK_SHIFTL: _fs->Emit(OP_BITW, t, lr, rr, BW_SHIFTL); break;
    case TK_SHIFTR: _fs->Emit(OP_BITW, t, lr, rr, BW_SHIFTR); break;
    case TK_USHIFTR: _fs->Emit(OP_BITW, t, lr, rr, BW_USHIFTR); break;
    case TK_EQ: _fs->Emit(OP_EQ, t, lr, rr); break;
    case TK_NE: _fs->Emit(OP_NE, t, lr, rr); break;
    // The three-way comparison yields a number rather than a condition, so it is emitted at once
    // instead of staying pending as EXP_CMP.
    case TK_3WAYSCMP: _fs->Emit(OP_CMP, t, lr, rr, CMP_3W); break;
    case TK_IN: _fs->Emit(OP_EXISTS, t, lr, rr); break;
    case TK_INSTANCEOF: _fs->Emit(OP_INSTANCEOF, t, lr, rr); break;
    default: break;
    }
    res.k = EXP_REG;
    res.a = t;
    l = res;
}

// Precedence climbing: takes operators of at least minprec. The right side is read with prec + 1,
// which groups equal operators to the left: in "10 - 4 - 3" the right side of the first '-' needs
// level 10, stops at the second '-' (9), and the result is 6 - 3.
void SQCompiler::BinaryExpr(SQExp &e, int minprec) {
    UnaryExpr(e);
    for (;;) {
        SQInteger op = Tok();
        int prec = Precedence(op);
        if (prec == 0 || prec < minprec) return;
        if (op == TK_AND || op == TK_OR) {
            // The left value must sit in a register of its own, since the result of && and || is
            // one of the operands and not a boolean. The jump keeps t if the left side decides;
            // otherwise the right value overwrites it.
            SQInteger t = ToNextReg(e);  // at the operator, where the reference takes it
            Lex();
            size_t j = _fs->Emit(op == TK_AND ? OP_JZ : OP_JNZ, t, 0);
            SQExp r;
            BinaryExpr(r, prec + 1);
            ToReg(r, t);
            FreeExp(r);
            _fs->PatchJumpHere(j);
            continue;
        }
        Lex();
        // A constant left operand stays pending so that it can fold with the right one.
        if (!IsConstant(e)) ToAnyReg(e);
        SQExp r;
        BinaryExpr(r, prec + 1);
        EmitBinary(e, r, op);
    }
}

// An operand: prefix operators or a primary expression, then member, index, call and postfix
// ++/-- steps. A prefix operator's operand is such an operand too; it ends after a postfix step,
// and the steps that follow apply to the operator's result: "-x++ .len()" is (-(x++)).len().
void SQCompiler::UnaryExpr(SQExp &e, bool inplace) {
    DepthGuard g(this);
    PrefixExpr(e, inplace);
    PostfixExpr(e, inplace);
}

void SQCompiler::PrefixExpr(SQExp &e, bool inplace) {
    SQInteger tok = Tok();
    unsigned char op;
    switch (tok) {
    case '-': op = OP_NEG; break;
    case '!': op = OP_NOT; break;
    case '~': op = OP_BWNOT; break;
    case TK_TYPEOF: op = OP_TYPEOF; break;
    case TK_CLONE: op = OP_CLONE; break;
    case TK_RESUME: op = OP_RESUME; break;
    case TK_DELETE: {
        Lex();
        UnaryExpr(e, true);
        // stepped is set if the operand was a postfix step on a local or free variable, such as
        // "delete x++", which gets the same message as the variable itself.
        if (((e.k == EXP_LOCAL || e.k == EXP_OUTER) && !e.paren) || e.stepped != EXP_VOID)
            Error("cannot delete an (outer) local");
        if (e.isbase || (e.k != EXP_SLOT && e.k != EXP_SLOTK)) Error("can't delete an expression");
        ToSlot(e);
        FreeExp(e);
        SQInteger t = _fs->AllocTarget();
        _fs->Emit(OP_DELETE, t, e.a, e.b);
        SQExp res;
        res.k = EXP_REG;
        res.a = t;
        e = res;
        return;
    }
    case TK_PLUSPLUS: case TK_MINUSMINUS:
        Lex();
        UnaryExpr(e, true);
        IncDec(e, tok == TK_MINUSMINUS, false);
        return;
    default:
        PrimaryExpr(e);
        return;
    }
    Lex();
    UnaryExpr(e, inplace);
    // Constants are folded here, so "-5" is an EXP_INT that can still go into an instruction. The
    // unsigned subtraction lets the smallest integer wrap instead of overflowing.
    if (op == OP_NEG && e.k == EXP_INT) { e.ival = (SQInteger)(0 - (SQUnsignedInteger)e.ival); return; }
    if (op == OP_NEG && e.k == EXP_FLOAT) { e.fval = -e.fval; return; }
    if (op == OP_BWNOT && e.k == EXP_INT) { e.ival = ~e.ival; return; }
    SQInteger r = ToAnyReg(e);
    FreeExp(e);
    // Opcodes that may go without a target get theirs from AllocTarget; the others need a real
    // register.
    SQInteger t = SQFuncState::TargetMayBeNone(op) ? _fs->AllocTarget() : _fs->AllocReg();
    _fs->Emit(op, t, r);
    SQExp res;
    res.k = EXP_REG;
    res.a = t;
    e = res;
}

// Steps the target in e and leaves the expression's value there. After a postfix step on a
// variable, stepped records its kind, so that an enclosing prefix step can tell "++x++" from a
// step on an ordinary value.
void SQCompiler::IncDec(SQExp &e, bool dec, bool postfix) {
    unsigned char flags = (dec ? INCF_DEC : 0) | (postfix ? INCF_POSTFIX : 0);
    SQExp res;
    res.k = EXP_REG;
    if (!postfix && e.stepped == EXP_LOCAL) {
        // ++x++ on a local: the prefix step applies to the value x++ left, not to x again.
        _fs->Emit(OP_INCL, NOREG, e.a, 0, flags);
        e.stepped = EXP_VOID;
        return;
    }
    if (!postfix && e.stepped == EXP_OUTER) {
        // On a free variable both steps apply to the variable.
        _fs->FreeReg(e.a);
        SQInteger t = _fs->AllocTarget();
        _fs->Emit(OP_INCOUTER, t, e.b, 0, flags);
        res.a = t;
        e = res;
        return;
    }
    if (e.paren || e.isbase) Error("can't '++' or '--' an expression");
    switch (e.k) {
    case EXP_LOCAL: {
        if (!postfix) {
            // ++x on a local steps it in place and stands for the local itself, read where the
            // value is used ("++x + x++" adds the final x), as the reference compiles it; it is
            // a value then, not a target.
            _fs->Emit(OP_INCL, NOREG, e.a, 0, flags);
            e.paren = true;
            return;
        }
        SQInteger t = _fs->AllocTarget();
        _fs->Emit(OP_INCL, t, e.a, 0, flags);
        res.a = t;
        res.stepped = EXP_LOCAL;
        break;
    }
    case EXP_OUTER: {
        SQInteger t = _fs->AllocTarget();
        _fs->Emit(OP_INCOUTER, t, e.a, 0, flags);
        res.a = t;
        if (postfix) {
            res.stepped = EXP_OUTER;
            // e.a now names the result register, so the index of the variable is kept in b for a
            // prefix step that may follow.
            res.b = e.a;
        }
        break;
    }
    case EXP_SLOTK:  // a plain global too: INC on 'this' falls back to the root table
    case EXP_SLOT: {
        // One OP_INC reads, steps and stores the slot, with the key in a register. Object and key
        // are released first, so the result can take their place.
        ToSlot(e);
        FreeExp(e);
        SQInteger t = _fs->AllocTarget();
        _fs->Emit(OP_INC, t, e.a, e.b, flags);
        res.a = t;
        break;
    }
    default:
        Error("can't '++' or '--' an expression");
    }
    e = res;
}

// A slot of register 0 ('this', written out or implied by a plain name) falls back to the root
// table on a miss; no other register does, whatever it holds.
unsigned char SQCompiler::SlotFlags(SQInteger obj) {
    return obj == 0 ? GETF_ROOTFALLBACK : 0;
}

// Each step turns e into a new descriptor. A slot stays pending until the next token shows whether
// it is read, called, stepped or assigned: in "a.b.c" the read of a.b is emitted at the second
// dot.
void SQCompiler::PostfixExpr(SQExp &e, bool inplace) {
    for (;;) {
        switch (Tok()) {
        case '.': {
            Lex();
            SQObjectPtr name = ExpectIdentifier();
            // Once a member has been taken, the mark must not spread: in "base.x.y" only x belongs
            // to 'base'.
            bool isbase = e.isbase && e.k == EXP_REG;  // only a member of 'base' itself
            SQInteger obj = ToAnyReg(e);
            SQExp s;
            s.k = EXP_SLOTK;
            s.a = obj;
            s.b = _fs->Literal(name);
            s.flags = SlotFlags(obj);
            s.isbase = isbase;
            e = s;
            break;
        }
        case '[': {
            // "brake": the reference's exact text, kept on purpose
            if (_lex._newlinebefore) Error("cannot brake deref/or comma needed after [exp]=exp slot declaration");
            Lex();
            bool isbase = e.isbase && e.k == EXP_REG;
            SQInteger obj = ToAnyReg(e);
            SQExp key;
            {
                DepthGuard g(this);
                AssignExpr(key);  // one expression: a comma here is "expected ']'"
            }
            Expect(']');
            SQExp s;
            s.a = obj;
            s.flags = SlotFlags(obj);
            s.isbase = isbase;
            // Numbers and strings become literal keys and need no register. Other constants, such
            // as null and booleans, are loaded into one.
            if (key.k == EXP_INT || key.k == EXP_FLOAT || key.k == EXP_LIT) {
                s.k = EXP_SLOTK;
                if (key.k == EXP_LIT) s.b = key.a;
                else if (key.k == EXP_INT) s.b = _fs->Literal(SQObjectPtr(key.ival));
                else s.b = _fs->Literal(SQObjectPtr(key.fval));
            } else {
                s.k = EXP_SLOT;
                s.b = ToAnyReg(key);
            }
            e = s;
            break;
        }
        case '(':
            CallExpr(e);
            break;
        case TK_PLUSPLUS: case TK_MINUSMINUS: {
            // After a line break ++ or -- ends this expression, so the token is left for whatever
            // follows.
            if (_lex._newlinebefore) return;
            bool dec = Tok() == TK_MINUSMINUS;
            Lex();
            if (inplace && (e.k == EXP_SLOT || e.k == EXP_SLOTK)) Error("can't '++' or '--' an expression");
            IncDec(e, dec, true);
            return;
        }
        default:
            return;
        }
    }
}

// Arranges 'this' and the arguments in consecutive registers, with nargs counting 'this'. For f(a,
// b) with the callee in temporary 5, 'this' is 6 and the arguments are 7 and 8; the result goes
// back to 5, the lowest register the call used.
void SQCompiler::CallExpr(SQExp &e) {
    SQInteger callee, thisreg, resbase;
    if (e.k == EXP_SLOTK || e.k == EXP_SLOT) {
        bool fallback = e.flags & GETF_ROOTFALLBACK;
        resbase = _fs->_freereg;
        if (e.k == EXP_SLOT && _fs->IsTemp(e.b) && e.b < resbase) resbase = e.b;
        if (_fs->IsTemp(e.a) && e.a < resbase) resbase = e.a;
        // the fetch reads the object and key before it writes: the callee takes their temporaries
        // (`f().len()` needs no register more than `f()`, as in the reference)
        _fs->_freereg = resbase;
        callee = _fs->AllocReg();
        thisreg = _fs->AllocReg();
        // A plain name or a member of 'base' is called with the current 'this' from register 0;
        // for other slots the object itself is passed as 'this' by the PREPCALL forms.
        if (fallback || e.isbase) {
            if (e.k == EXP_SLOTK && thisreg == callee + 1) {
                _fs->Emit(OP_GETKTHIS, callee, e.b, e.a, e.flags);
            } else {
                if (e.k == EXP_SLOTK) _fs->Emit(OP_GETK, callee, e.b, e.a, e.flags);
                else _fs->Emit(OP_GET, callee, e.b, e.a, e.flags);
                _fs->Emit(OP_MOVE, thisreg, 0);
            }
        } else if (e.k == EXP_SLOTK) {
            _fs->Emit(OP_PREPCALLK, callee, e.b, e.a, thisreg);
        } else {
            _fs->Emit(OP_PREPCALL, callee, e.b, e.a, thisreg);
        }
    } else if (e.k == EXP_LOCAL) {
        // A function in a local is called from where it is, so the call's registers begin with
        // 'this'.
        callee = e.a;
        thisreg = _fs->AllocReg();
        resbase = thisreg;
        _fs->Emit(OP_MOVE, thisreg, 0);
    } else {
        callee = ToNextReg(e);
        resbase = callee;
        thisreg = _fs->AllocReg();
        _fs->Emit(OP_MOVE, thisreg, 0);
    }
    Lex();  // (
    SQInteger nargs = 1;
    // Commas between arguments may be left out: f(1 2) passes two.
    while (Tok() != ')') {
        SQExp arg;
        AssignExpr(arg);
        SQInteger want = thisreg + nargs;
        SQInteger r = ToNextReg(arg);
        if (r != want) {  // arguments must be consecutive
            _fs->Emit(OP_MOVE, want, r);
            // Resetting the top after the move makes the next argument start directly behind this
            // one.
            _fs->_freereg = want + 1;
        }
        nargs++;
        if (Tok() == ',') {
            Lex();
            if (Tok() == ')') Error("expression expected, found ')'");
        }
    }
    Lex();  // )
    // Gives up callee, 'this' and arguments in one step. OP_CALL still reads them, although its
    // target may be the callee's register.
    _fs->_freereg = resbase;
    SQInteger t = _fs->AllocReg();
    _fs->Emit(OP_CALL, t, callee, thisreg, nargs);
    SQExp res;
    res.k = EXP_REG;
    res.a = t;
    e = res;
}

// Turns a compile-time constant into a descriptor. Numbers, booleans and null keep their own kinds
// so that they can be folded or decide a condition; the rest goes into the literal table.
void SQCompiler::ConstantToExp(SQExp &e, const SQObjectPtr &val) {
    e = SQExp();
    switch (sqtype(val)) {
    case OT_NULL: e.k = EXP_NULL; break;
    case OT_INTEGER: e.k = EXP_INT; e.ival = _integer(val); break;
    case OT_FLOAT: e.k = EXP_FLOAT; e.fval = _float(val); break;
    case OT_BOOL: e.k = _integer(val) ? EXP_TRUE : EXP_FALSE; break;
    default: e.k = EXP_LIT; e.a = _fs->Literal(val); break;
    }
}

// Looks for the name among locals, then free variables, then constants; a local therefore hides a
// constant of the same name. What is left becomes a slot of 'this' with fallback to the root
// table, resolved at run time.
void SQCompiler::ResolveName(SQExp &e, const SQObjectPtr &name) {
    const SQString *s = _string(name);
    e = SQExp();
    SQInteger r = _fs->FindLocal(s);
    if (r >= SQ_MAX_REGISTERS) Error("internal compiler error: too many locals");
    if (r >= 0) { e.k = EXP_LOCAL; e.a = r; return; }
    SQInteger o = _fs->FindOuter(s);
    if (o >= 0) { e.k = EXP_OUTER; e.a = o; return; }
    SQObjectPtr cval;
    // The constant's value is built into the code at this point, so the compiled function does not
    // look the name up again.
    if (sqtype(_ss->_consts) == OT_TABLE && _table(_ss->_consts)->Get(name, cval)) {
        if (sqtype(cval) == OT_TABLE) {  // an enum: only its members are values
            Expect('.');
            SQObjectPtr member = ExpectIdentifier();
            SQObjectPtr mval;
            if (!_table(cval)->Get(member, mval))
                Error(std::string("invalid constant [") + _stringval(name) + "." + _stringval(member) + "]");
            ConstantToExp(e, mval);
            return;
        }
        ConstantToExp(e, cval);
        return;
    }
    e.k = EXP_SLOTK;
    e.a = 0;
    e.b = _fs->Literal(name);
    e.flags = GETF_ROOTFALLBACK;
}

// The reference gives each literal a register while it is the current token: when none is left,
// "too many locals" is raised there, at the same position, even if no register is needed here.
void SQCompiler::LiteralRegister() {
    if (_fs->_freereg >= SQ_MAX_REGISTERS) Error("internal compiler error: too many locals");
}

void SQCompiler::PrimaryExpr(SQExp &e) {
    e = SQExp();
    switch (Tok()) {
    case TK_INTEGER: case TK_FLOAT: case TK_STRING_LITERAL: case TK_NULL: case TK_TRUE:
    case TK_FALSE: case TK_LINE: case TK_FILE: case '{':
        LiteralRegister();
        break;
    default:
        break;
    }
    switch (Tok()) {
    case TK_IDENTIFIER: {
        // The text is taken before Lex moves on, because the lexer's _svalue belongs to the
        // current token.
        SQObjectPtr name(_ss->Str(_lex._svalue.data(), (SQInteger)_lex._svalue.size()));
        Lex();
        ResolveName(e, name);
        return;
    }
    case TK_INTEGER: e.k = EXP_INT; e.ival = _lex._nvalue; Lex(); return;
    case TK_FLOAT: e.k = EXP_FLOAT; e.fval = _lex._fvalue; Lex(); return;
    case TK_STRING_LITERAL:
        e.k = EXP_LIT;
        e.a = _fs->StringLiteral(_lex._svalue.data(), (SQInteger)_lex._svalue.size());
        Lex();
        return;
    case TK_NULL: e.k = EXP_NULL; Lex(); return;
    case TK_TRUE: e.k = EXP_TRUE; Lex(); return;
    case TK_FALSE: e.k = EXP_FALSE; Lex(); return;
    case TK_LINE: e.k = EXP_INT; e.ival = _lex._tokenline; Lex(); return;
    case TK_FILE: e.k = EXP_LIT; e.a = _fs->Literal(_sourcename); Lex(); return;
    // Register 0 holds 'this', so it can be read like a local without emitting anything.
    case TK_THIS: e.k = EXP_LOCAL; e.a = 0; Lex(); return;
    case TK_BASE: {
        SQInteger t = _fs->AllocReg();
        Lex();
        _fs->Emit(OP_GETBASE, t);
        e.k = EXP_REG;
        e.a = t;
        e.isbase = true;
        return;
    }
    case TK_DOUBLE_COLON: {
        SQInteger t = _fs->AllocReg();
        Lex();
        _fs->Emit(OP_LOADROOT, t);
        SQObjectPtr name = ExpectIdentifier();
        // No fallback flag is set: the object already is the root table. As t is not register 0, a
        // call through "::f" passes the root table as 'this'.
        e.k = EXP_SLOTK;
        e.a = t;
        e.b = _fs->Literal(name);
        return;
    }
    case '(':
        // A parenthesised expression is a value: (t.f)() calls without t as 'this', and
        // (x) = 1 is no assignment.
        Lex();
        CommaExpr(e);
        Expect(')');
        // Reading the slot here cuts its tie to the object. A comparison stays pending, so a
        // parenthesised condition can still become a compare-and-jump.
        if (e.k == EXP_SLOT || e.k == EXP_SLOTK) ToNextReg(e);
        else if (e.k == EXP_LOCAL || e.k == EXP_OUTER) e.paren = true;
        // Parentheses end the special treatment of a stepped variable: "++(x++)" reaches the error
        // in IncDec, while "++x++" is accepted.
        e.stepped = EXP_VOID;
        return;
    case '[':
        ArrayLiteral(e);
        return;
    case '{':
        Lex();
        TableLiteral(e, '}');
        return;
    case TK_FUNCTION:
        Lex();
        FunctionLiteral(e, SQObjectPtr(), false);
        return;
    case '@':
        Lex();
        FunctionLiteral(e, SQObjectPtr(), true);
        return;
    case TK_CLASS:
        Lex();
        ClassExpr(e);
        return;
    default:
        Error("expression expected");
    }
}

// Fills the table entry by entry: each key and value use temporaries above t that are released
// after the OP_NEWSLOT, so the number of entries does not raise the register need. Commas between
// entries are optional.
void SQCompiler::TableLiteral(SQExp &e, SQInteger terminator) {
    DepthGuard g(this);
    SQInteger t = _fs->AllocReg();
    // The index is kept rather than a pointer, because the code grows while the entries are
    // compiled. The entry count is written into this instruction at the end, when it is known.
    size_t ni = _fs->Emit(OP_NEWTABLE, t, 0);
    SQInteger n = 0;
    while (Tok() != terminator) {
        SQInteger k;
        SQExp v;
        if (Tok() == TK_FUNCTION) {
            Lex();
            SQObjectPtr name = ExpectIdentifier();
            k = _fs->AllocReg();
            _fs->Emit(OP_LOAD, k, _fs->Literal(name));
            FunctionLiteral(v, name, false);  // function m() { } is named, m = function() { } is not
        } else if (Tok() == '[') {
            Lex();
            SQExp ke;
            CommaExpr(ke);
            Expect(']');
            // ToNextReg also copies a key held in a local, so k is a temporary that can be
            // released after the entry and the value expression cannot change it.
            k = ToNextReg(ke);
            Expect('=');
            AssignExpr(v);
        } else if (Tok() == TK_STRING_LITERAL) {
            k = _fs->AllocReg();
            _fs->Emit(OP_LOAD, k, _fs->StringLiteral(_lex._svalue.data(), (SQInteger)_lex._svalue.size()));
            Lex();
            Expect(':');
            AssignExpr(v);
        } else {
            // Must be tested before ExpectIdentifier moves past the token.
            bool ctor = Tok() == TK_IDENTIFIER && _lex._svalue == "constructor";
            SQObjectPtr name = ExpectIdentifier();
            k = _fs->AllocReg();
            _fs->Emit(OP_LOAD, k, _fs->Literal(name));
            if (ctor) {  // constructor(...) { ... } as in a class body
                FunctionLiteral(v, name, false);
            } else {
                Expect('=');
                AssignExpr(v);
            }
        }
        SQInteger vr = ToAnyReg(v);
        _fs->Emit(OP_NEWSLOT, 0, t, k, vr);
        // The value lies above the key and is released first.
        FreeExp(v);
        _fs->FreeReg(k);
        n++;
        if (Tok() == ',') Lex();
    }
    Lex();  // terminator
    _fs->_code[ni]._arg1 = (SQInt32)n;
    e = SQExp();
    e.k = EXP_REG;
    e.a = t;
}

// Appends each element as soon as it is compiled and releases its temporary, so long arrays need
// no more registers than short ones. Commas are optional, and the element count is filled into
// OP_NEWARRAY at the end.
void SQCompiler::ArrayLiteral(SQExp &e) {
    DepthGuard g(this);
    SQInteger t = _fs->AllocReg();
    Lex();  // [
    size_t ni = _fs->Emit(OP_NEWARRAY, t, 0);
    SQInteger n = 0;
    while (Tok() != ']') {
        SQExp v;
        AssignExpr(v);
        SQInteger vr = ToAnyReg(v);
        _fs->Emit(OP_APPENDARRAY, t, vr);
        FreeExp(v);
        n++;
        if (Tok() == ',') Lex();
    }
    Lex();  // ]
    _fs->_code[ni]._arg1 = (SQInt32)n;
    e = SQExp();
    e.k = EXP_REG;
    e.a = t;
}
