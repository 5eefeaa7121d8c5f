// Per-function compilation state: code buffer, literals, registers, locals, free variables,
// loop targets; turns into an SQFunctionProto when the function is complete.
#pragma once

#include "bytecode/opcodes.h"
#include "lexer/lexer.h"
#include "objects/object.h"

#include <map>
#include <utility>
#include <vector>

struct SQLocal {
    SQObjectPtr name;           // string, or null for a hidden register with no debug entry
    SQInteger reg;
    SQUnsignedInteger start_op;
    bool captured = false;      // some closure refers to it as a free variable
};

// A loop or switch that break (and, for loops, continue) can leave.
struct SQBreakable {
    bool isloop;
    SQInteger traps;            // try depth when the construct started
    SQInteger bodyreg;          // first register of locals declared inside
    std::vector<size_t> breaks;     // JMPs to patch to the end
    std::vector<size_t> continues;  // JMPs to patch to the continue target
};

struct SQFuncState {
    SQFuncState(SQSharedState *ss, SQFuncState *parent, const SQLexer *lex);

    // --- code ------------------------------------------------------------------------------
    size_t Emit(unsigned char op, SQInteger a0 = 0, SQInteger a1 = 0, SQInteger a2 = 0, SQInteger a3 = 0);
    // RETURN or YIELD of register r (see REGWIDE)
    size_t EmitValue(unsigned char op, SQInteger r) {
        return r >= NOREG ? Emit(op, NOREG, r, REGWIDE) : Emit(op, r);
    }
    size_t Pos() const { return _code.size(); }
    // Points the jump at index j to the current end of code.
    void PatchJumpHere(size_t j);
    void PatchJumpTo(size_t j, size_t target);
    // Emits a JMP back to target.
    void JumpBack(size_t target);
    // Marks the current position as a jump target (disables peepholes across it).
    void MarkTarget() { _lasttarget = (SQInteger)_code.size(); }
    bool LastIsRetargetable(SQInteger reg) const;
    // Removes the last instruction (and its line entry).
    void DropLast();

    // --- literals ----------------------------------------------------------------------------
    SQInteger Literal(const SQObjectPtr &o);
    SQInteger StringLiteral(const SQChar *s, SQInteger len = -1);

    // --- registers ---------------------------------------------------------------------------
    // Registers below _nactive belong to locals, the rest are temporaries.
    SQInteger AllocReg();       // raises "...too many locals" when the frame is full
    // A register for the A operand of an instruction where NOREG means none (below 255).
    SQInteger AllocTarget();
    // op's A operand may be NOREG for none, so never register 255 (see opcodes.h)
    static bool TargetMayBeNone(unsigned char op);
    void FreeReg(SQInteger r);  // frees r if it is the top temporary
    bool IsTemp(SQInteger r) const { return r >= _nactive; }
    void Touch(SQInteger r) { if (r + 1 > _stacksize) _stacksize = r + 1; }

    // --- locals ------------------------------------------------------------------------------
    // Makes the top register (which must be _nactive, holding the value) a local.
    void DeclareLocal(const SQObjectPtr &name, SQInteger reg, bool param = false);
    // Newest local of that name, or -1.
    SQInteger FindLocal(const SQString *name);
    SQLocal *FindLocalEntry(const SQString *name);
    // Scopes: EndScope retires the locals declared since the matching BeginScope, emitting a
    // CLOSE when one of them is captured by a closure.
    struct Scope { size_t nlocals; SQInteger nactive; };
    Scope BeginScope() const { return Scope{_locals.size(), _nactive}; }
    void EndScope(const Scope &s);
    bool ScopeHasCaptured(const Scope &s) const;
    void RetireLocal(SQLocal &l);

    // --- free variables ----------------------------------------------------------------------
    // Index of the free variable for name (creating the chain through enclosing functions),
    // or -1 when no enclosing function has such a local.
    SQInteger FindOuter(const SQString *name);

    void ThreadJumps();
    SQFunctionProto *BuildProto();

    SQSharedState *_ss;
    SQFuncState *_parent;
    const SQLexer *_lex;
    std::vector<SQInstruction> _code;
    std::vector<SQObjectPtr> _literals;
    std::map<std::pair<int, uint64_t>, SQInteger> _literalmap;
    std::vector<SQObjectPtr> _functions;
    std::vector<SQObjectPtr> _parameters;
    std::vector<SQOuterVarInfo> _outers;
    std::vector<SQLocalVarInfo> _localvarinfos;
    std::vector<SQLineInfo> _lineinfos;
    std::vector<SQInteger> _defaultparams;
    std::vector<SQLocal> _locals;
    std::vector<SQBreakable *> _breakables;
    SQInteger _nactive = 0;
    SQInteger _freereg = 0;
    SQInteger _stacksize = 0;
    SQInteger _traps = 0;
    SQInteger _lasttarget = -1;
    SQInteger _currentline = 0;   // line given to emitted instructions
    SQInteger _lastline = -1;
    SQInteger _linemark = -1;     // line of the last LINE instruction (debug information)
    bool _lineopen = false;       // the statement that emitted the last LINE has not ended yet
    bool _generator = false;
    bool _varparams = false;
    SQInteger _bodyline = 0;  // line where the body begins (its brace)
    SQObjectPtr _name;
    SQObjectPtr _sourcename;
};
