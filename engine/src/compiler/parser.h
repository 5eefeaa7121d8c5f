// The single-pass compiler: a recursive-descent parser that emits register code while it
// reads. Expressions are kept as descriptors (SQExp) until their value is needed, so that
// locals are used in place, constants fold and slot stores need no extra moves.
#pragma once

#include "compiler/funcstate.h"
#include "lexer/lexer.h"

#include <memory>

enum SQExpKind {
    EXP_VOID,
    EXP_NULL,
    EXP_TRUE,
    EXP_FALSE,
    EXP_INT,     // ival
    EXP_FLOAT,   // fval
    EXP_LIT,     // literal index a (strings and other constants)
    EXP_REG,     // value in temporary register a
    EXP_LOCAL,   // local in register a
    EXP_OUTER,   // free variable a
    EXP_SLOT,    // R[a][R[b]]
    EXP_SLOTK,   // R[a][K[b]]
    EXP_CMP,     // pending R[a] cmpop(b2) R[b], value not yet computed
};

struct SQExp {
    SQExpKind k = EXP_VOID;
    SQInteger a = 0;
    SQInteger b = 0;
    SQInteger ival = 0;
    SQFloat fval = 0;
    unsigned char flags = 0;  // GET flags of slots, cmpop of EXP_CMP
    bool isbase = false;      // slot of 'base': method calls keep the current 'this'
    bool paren = false;       // a local in parentheses or after ++x: a value, not a target
    // After x++ on a local or a free variable (EXP_LOCAL or EXP_OUTER; the free variable's index
    // in b): a prefix ++/-- around it, delete and a class name still see that variable.
    SQExpKind stepped = EXP_VOID;
};

class SQCompiler {
public:
    SQCompiler(SQSharedState *ss, SQLEXREADFUNC readf, SQUserPointer up, const SQChar *sourcename);
    // Compiles the whole source; throws SQCompileError.
    SQObjectPtr Compile();

private:
    // --- tokens ------------------------------------------------------------------------------
    void Lex();
    SQInteger Tok() const { return _lex._token; }
    void Expect(SQInteger tok);
    SQObjectPtr ExpectIdentifier();  // returns the interned name
    bool IsEndOfStatement() const;
    void OptionalSemicolon();
    void EndOfListedStatement();
    [[noreturn]] void Error(const std::string &msg) const { _lex.Error(msg); }

    // --- statements (statements.cpp) ---------------------------------------------------------
    void Statements(SQInteger terminator);
    void Statement();
    void MarkLine();
    void PinLineMark();
    void BlockStatement();
    void ScopedStatement();
    void LocalStatement();
    void IfStatement();
    void WhileStatement();
    void DoWhileStatement();
    void ForStatement();
    void EmitForLoop(SQInstruction test, const std::vector<SQInstruction> &inc, size_t body);
    void ForeachStatement();
    void SwitchStatement();
    void BreakContinue(bool isbreak);
    void ReturnStatement();
    void YieldStatement();
    void TryStatement();
    void ThrowStatement();
    void FunctionStatement();
    void ClassStatement();
    void ConstStatement();
    void EnumStatement();
    void ExpressionStatement();
    SQObjectPtr ScalarConstant();
    void LoopBody(SQBreakable &brk);
    void PopTrapsTo(SQInteger traps);

    // --- expressions (expressions.cpp) -------------------------------------------------------
    void CommaExpr(SQExp &e);
    void AssignExpr(SQExp &e);
    void TernaryExpr(SQExp &e);
    void BinaryExpr(SQExp &e, int level);
    // inplace: the operand of a prefix ++/--, of delete or of a class name, through any prefix
    // operators inside it; a slot there takes no postfix ++/--.
    void UnaryExpr(SQExp &e, bool inplace = false);
    void PrefixExpr(SQExp &e, bool inplace);
    void PostfixExpr(SQExp &e, bool inplace);
    static unsigned char SlotFlags(SQInteger obj);
    void PrimaryExpr(SQExp &e);
    void LiteralRegister();
    void ResolveName(SQExp &e, const SQObjectPtr &name);
    void ConstantToExp(SQExp &e, const SQObjectPtr &val);
    void CallExpr(SQExp &e);
    void TableLiteral(SQExp &e, SQInteger terminator);
    void ArrayLiteral(SQExp &e);
    void ClassExpr(SQExp &e);
    void IncDec(SQExp &e, bool dec, bool postfix);
    void Assign(SQExp &e, SQInteger op, bool discard);
    void EmitBinary(SQExp &l, SQExp &r, SQInteger optok);
    bool FoldBinary(SQExp &l, const SQExp &r, SQInteger optok);
    void ToSlot(SQExp &e);  // EXP_SLOTK -> EXP_SLOT (key in a register)

    // --- functions and classes (functions.cpp) -----------------------------------------------
    // Compiles a function literal after 'function'/'@' (at the parameter list) and leaves the
    // closure in a new register of the current function.
    void FunctionLiteral(SQExp &e, const SQObjectPtr &name, bool lambda);
    void ClassBody(SQInteger classreg);

    // --- expression descriptors --------------------------------------------------------------
    void FreeExp(SQExp &e);
    void FreeExps(SQExp &e1, SQExp &e2);  // in the right (LIFO) order
    void ToReg(SQExp &e, SQInteger r);    // emit the value into r (frees nothing)
    SQInteger ToNextReg(SQExp &e);        // value into a new temp at the top
    SQInteger ToAnyReg(SQExp &e);         // local register or temp
    void Discard(SQExp &e);               // evaluate for side effects only
    // Jump if the value is false; returns the jump to patch.
    size_t CondJump(SQExp &e);
    void LoadInt(SQInteger r, SQInteger v);
    SQInteger TopTemp(const SQExp &e) const;

    struct DepthGuard {
        SQCompiler *c;
        explicit DepthGuard(SQCompiler *cc);
        ~DepthGuard() { c->_depth--; }
    };

    SQSharedState *_ss;
    uintptr_t _stacklimit = 0;  // DepthGuard stops the recursion below this frame address
    SQLexer _lex;
    SQObjectPtr _sourcename;
    SQFuncState *_fs = nullptr;
    SQInteger _depth = 0;
    SQInteger _lastline = 1;  // line of the last consumed token
    bool _discard = false;    // the expression being parsed is an expression statement
};

// Bounds the parser's recursion: at most this many levels, and no deeper than the C stack
// allows. A compilation may take the stack the thread has left when it starts, less a reserve
// for the calls below the deepest level (half of it when the stack is small). Release builds
// use 100 to 700 bytes a level, sanitizer builds up to about 2 KB. Each construct takes one
// to five levels: the limit is above the reference's for every kind of nesting (see the
// limits in docs/ARCHITECTURE.md), when the stack holds it.
constexpr SQInteger SQ_MAX_NESTING = 200000;
constexpr size_t SQ_COMPILER_STACK_RESERVE = 256 * 1024;  // kept free when the stack is large
constexpr size_t SQ_COMPILER_STACK_UNKNOWN = 512 * 1024;  // taken when the platform does not say
