// Statements: blocks, declarations, control flow, loops, exceptions, const and enum.
#include "compiler/parser.h"

#include "objects/sharedstate.h"

namespace {
// Stands for "no jump to patch". Index 0 is a valid code position, so the marker is the largest
// size_t, and callers compare with it before patching.
constexpr size_t kNoJump = (size_t)-1;
}

// True when the statement just parsed may end here without a ';'. The previous token counts too:
// after "{ ... }" or an already consumed ';' the next statement may follow on the same line, while
// "a = 1 b = 2" on one line is refused.
bool SQCompiler::IsEndOfStatement() const {
    SQInteger t = Tok();
    return _lex._newlinebefore || t == TK_EOF || t == '}' || t == ';' || _lex._prevtoken == '}' ||
           _lex._prevtoken == ';';
}

// Takes at most one ';'. A further one is left to be parsed as an empty statement.
void SQCompiler::OptionalSemicolon() {
    if (Tok() == ';') { Lex(); return; }
    if (!IsEndOfStatement()) Error("end of statement expected (; or lf)");
}

// After a statement in a list: a statement ending in '}' or ';' owns only a ';' on a new line,
// so ";\n;" is one empty statement, as the reference counts them (for line events).
void SQCompiler::EndOfListedStatement() {
    if ((_lex._prevtoken == '}' || _lex._prevtoken == ';') && !_lex._newlinebefore) return;
    OptionalSemicolon();
}

void SQCompiler::Statements(SQInteger terminator) {
    while (Tok() != terminator) {
        Statement();
        if (Tok() != terminator) EndOfListedStatement();
        _fs->_freereg = _fs->_nactive;
    }
}

void SQCompiler::Statement() {
    DepthGuard g(this);
    // Code takes the line where its statement begins, however many lines the statement spans.
    _fs->_currentline = _lex._tokenline;
    if (_ss->_debuginfo && _fs->_currentline != _fs->_linemark) MarkLine();
    switch (Tok()) {
    case ';': Lex(); break;
    case '{': BlockStatement(); break;
    case TK_LOCAL: LocalStatement(); break;
    case TK_IF: IfStatement(); break;
    case TK_WHILE: WhileStatement(); break;
    case TK_DO: DoWhileStatement(); break;
    case TK_FOR: ForStatement(); break;
    case TK_FOREACH: ForeachStatement(); break;
    case TK_SWITCH: SwitchStatement(); break;
    case TK_BREAK: BreakContinue(true); break;
    case TK_CONTINUE: BreakContinue(false); break;
    case TK_RETURN: ReturnStatement(); break;
    case TK_YIELD: YieldStatement(); break;
    case TK_TRY: TryStatement(); break;
    case TK_THROW: ThrowStatement(); break;
    case TK_FUNCTION: FunctionStatement(); break;
    case TK_CLASS: ClassStatement(); break;
    case TK_CONST: ConstStatement(); break;
    case TK_ENUM: EnumStatement(); break;
    default: ExpressionStatement(); break;
    }
    _fs->_freereg = _fs->_nactive;
    _fs->_lineopen = false;
}

// With debug information a statement on a new line starts with a LINE instruction for the
// debug hook. A statement that starts inside one that has emitted nothing yet (the first of a
// block, a loop's body) takes over its LINE; statements that ended keep theirs, code or not
// (const, enum, ';', an empty block).
void SQCompiler::MarkLine() {
    const SQInteger line = _fs->_currentline;
    _fs->_linemark = line;
    const bool merge = _fs->_lineopen;
    _fs->_lineopen = true;
    if (merge && !_fs->_code.empty() && _fs->_code.back().op == OP_LINE && _fs->_lasttarget < (SQInteger)_fs->_code.size()) {
        _fs->_code.back()._arg1 = (SQInt32)line;
        if (!_fs->_lineinfos.empty() && _fs->_lineinfos.back()._op == (SQInteger)_fs->_code.size() - 1) {
            _fs->_lineinfos.back()._line = line;
            _fs->_lastline = line;
        }
        return;
    }
    _fs->Emit(OP_LINE, 0, line);
}

// A condition that folded to a constant leaves no code, where the reference evaluates it: the
// statements that follow get LINE instructions of their own.
void SQCompiler::PinLineMark() {
    // Marking the current position as a jump target makes the _lasttarget test in MarkLine fail,
    // so the LINE before the condition is kept instead of being overwritten.
    if (_ss->_debuginfo) _fs->MarkTarget();
}

void SQCompiler::BlockStatement() {
    Lex();  // {
    SQFuncState::Scope s = _fs->BeginScope();
    // A case or default label ends the statements of any block, not only a switch's.
    while (Tok() != '}' && Tok() != TK_CASE && Tok() != TK_DEFAULT) {
        Statement();
        if (Tok() != '}') EndOfListedStatement();
        _fs->_freereg = _fs->_nactive;
    }
    Expect('}');
    _fs->EndScope(s);
}

// Gives a single statement a scope of its own, so that in "while (c) local a = 1" the local ends
// with the body. IfStatement calls Statement directly instead, because its locals must survive.
void SQCompiler::ScopedStatement() {
    SQFuncState::Scope s = _fs->BeginScope();
    Statement();
    _fs->EndScope(s);
}

void SQCompiler::ExpressionStatement() {
    SQExp e;
    // The flag has to be up before parsing, because code is emitted while the expression is read.
    // It is lowered again before any other statement is compiled.
    _discard = true;
    CommaExpr(e);
    _discard = false;
    Discard(e);
    // A discarded call or increment needs no result register.
    if (!_fs->_code.empty()) {
        SQInstruction &last = _fs->_code.back();
        bool producer = last.op == OP_CALL || last.op == OP_INC || last.op == OP_INCL || last.op == OP_INCOUTER;
        // Only a temporary destination may be dropped. With _nactive 3, a call writing register 3
        // loses its result, while one writing register 1 keeps it, because that register belongs
        // to a local.
        if (producer && last._arg0 != NOREG && last._arg0 >= _fs->_nactive && _fs->LastIsRetargetable(last._arg0))
            last._arg0 = NOREG;
    }
}

void SQCompiler::LocalStatement() {
    Lex();  // local
    if (Tok() == TK_FUNCTION) {
        Lex();
        SQObjectPtr name = ExpectIdentifier();
        SQExp f;
        FunctionLiteral(f, name, false);
        // declared after the closure exists: the body cannot see it
        _fs->DeclareLocal(name, ToNextReg(f));
        return;
    }
    for (;;) {
        SQObjectPtr name = ExpectIdentifier();
        SQInteger r;
        if (Tok() == '=') {
            Lex();
            SQExp e;
            // The initialiser is compiled before the name is declared, so in "local a = a" the
            // right-hand side means an earlier a. AssignExpr stops at a comma, which here
            // separates declarations.
            AssignExpr(e);
            r = ToNextReg(e);
        } else {
            r = _fs->AllocReg();
            // The register may still hold an old temporary, so a local without initialiser is set
            // to null explicitly.
            _fs->Emit(OP_LOADNULLS, r, 1);
        }
        _fs->DeclareLocal(name, r);
        if (Tok() != ',') break;
        Lex();
    }
}

void SQCompiler::IfStatement() {
    Lex();  // if
    Expect('(');
    SQExp c;
    CommaExpr(c);
    Expect(')');
    size_t jf = CondJump(c);
    PinLineMark();
    // The branches open no scope: a local declared as a branch (if (c) local a = 1) lives on
    // after the if. On a path that skips its declaration it is null.
    const SQInteger base = _fs->_nactive;
    Statement();
    const SQInteger thenend = _fs->_nactive;
    // a branch ending in '}' or ';' leaves a ';' after it to the statement list (line events)
    if (Tok() != '}' && Tok() != TK_ELSE && _lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    if (Tok() == TK_ELSE) {
        size_t jend = _fs->Emit(OP_JMP, 0, 0);
        if (jf != kNoJump) _fs->PatchJumpHere(jf);
        if (thenend > base) _fs->Emit(OP_LOADNULLS, base, thenend - base);
        Lex();
        Statement();
        const SQInteger elseend = _fs->_nactive;
        if (elseend > thenend) {
            size_t jskip = _fs->Emit(OP_JMP, 0, 0);
            _fs->PatchJumpHere(jend);
            _fs->Emit(OP_LOADNULLS, thenend, elseend - thenend);
            _fs->PatchJumpHere(jskip);
        } else {
            _fs->PatchJumpHere(jend);
        }
    } else if (jf != kNoJump) {
        if (thenend > base) {
            size_t jskip = _fs->Emit(OP_JMP, 0, 0);
            _fs->PatchJumpHere(jf);
            _fs->Emit(OP_LOADNULLS, base, thenend - base);
            _fs->PatchJumpHere(jskip);
        } else {
            _fs->PatchJumpHere(jf);
        }
    }
}

// The stack holds a pointer to the caller's SQBreakable, so that object must live until the body
// is compiled. Afterwards the caller patches the jumps BreakContinue collected in it.
void SQCompiler::LoopBody(SQBreakable &brk) {
    _fs->_breakables.push_back(&brk);
    ScopedStatement();
    _fs->_breakables.pop_back();
}

void SQCompiler::WhileStatement() {
    Lex();  // while
    Expect('(');
    // Taken before the condition is compiled, so that both the jump at the end of the body and
    // every continue evaluate the condition again.
    size_t top = _fs->Pos();
    SQExp c;
    CommaExpr(c);
    Expect(')');
    size_t jf = CondJump(c);
    PinLineMark();
    SQBreakable brk{true, _fs->_traps, _fs->_nactive, {}, {}};
    LoopBody(brk);
    _fs->JumpBack(top);
    // Patched after the backward jump is emitted, so a false condition and the breaks land behind
    // the loop.
    if (jf != kNoJump) _fs->PatchJumpHere(jf);
    for (size_t j : brk.breaks) _fs->PatchJumpHere(j);
    for (size_t j : brk.continues) _fs->PatchJumpTo(j, top);
}

void SQCompiler::DoWhileStatement() {
    Lex();  // do
    size_t top = _fs->Pos();
    SQBreakable brk{true, _fs->_traps, _fs->_nactive, {}, {}};
    LoopBody(brk);
    Expect(TK_WHILE);
    Expect('(');
    // A continue goes to the condition, not to the top of the body, so these jumps are patched
    // after the body and before the condition's code. The body's scope has ended by then: the
    // condition cannot see its locals.
    for (size_t j : brk.continues) _fs->PatchJumpHere(j);
    SQExp c;
    CommaExpr(c);
    Expect(')');
    size_t jf = CondJump(c);
    _fs->JumpBack(top);
    if (jf != kNoJump) _fs->PatchJumpHere(jf);
    for (size_t j : brk.breaks) _fs->PatchJumpHere(j);
}

void SQCompiler::ForStatement() {
    Lex();  // for
    Expect('(');
    SQFuncState::Scope scope = _fs->BeginScope();
    if (Tok() == TK_LOCAL) LocalStatement();
    else if (Tok() != ';') ExpressionStatement();
    Expect(';');
    _fs->_freereg = _fs->_nactive;
    size_t condpos = _fs->Pos();
    size_t jf = kNoJump;
    if (Tok() != ';') {
        SQExp c;
        CommaExpr(c);
        jf = CondJump(c);
    }
    Expect(';');
    // The increment is compiled here and moved after the body, where it takes the line of the
    // body's last statement.
    size_t incstart = _fs->Pos();
    if (Tok() != ')') ExpressionStatement();
    Expect(')');
    std::vector<SQInstruction> inc(_fs->_code.begin() + (std::ptrdiff_t)incstart, _fs->_code.end());
    while (!_fs->_lineinfos.empty() && _fs->_lineinfos.back()._op >= (SQInteger)incstart) _fs->_lineinfos.pop_back();
    _fs->_code.resize(incstart);
    _fs->_lastline = _fs->_lineinfos.empty() ? -1 : _fs->_lineinfos.back()._line;

    SQBreakable brk{true, _fs->_traps, _fs->_nactive, {}, {}};
    LoopBody(brk);

    size_t contpos = _fs->Pos();
    for (size_t j : brk.continues) _fs->PatchJumpTo(j, contpos);
    _fs->MarkTarget();
    if (_fs->_currentline != _fs->_lastline && !inc.empty()) {
        _fs->_lineinfos.push_back(SQLineInfo{_fs->_currentline, (SQInteger)contpos});
        _fs->_lastline = _fs->_currentline;
    }
    // A test of the counter against a number and a step of a few: FORLOOP before the increment
    // runs the increment, the jump back and the test in one instruction.
    if (jf == condpos && incstart == condpos + 1) EmitForLoop(_fs->_code[condpos], inc, condpos + 1);
    _fs->_code.insert(_fs->_code.end(), inc.begin(), inc.end());
    _fs->JumpBack(condpos);
    if (jf != kNoJump) _fs->PatchJumpHere(jf);
    for (size_t j : brk.breaks) _fs->PatchJumpHere(j);
    _fs->EndScope(scope);
}

// test: the loop's only test instruction; inc: its increment; body: where the body starts.
void SQCompiler::EmitForLoop(SQInstruction test, const std::vector<SQInstruction> &inc, size_t body) {
    if (inc.size() != 1) return;
    const SQInstruction &i = inc[0];
    SQInteger counter;
    long long step;
    if (i.op == OP_INCL && i._arg0 == NOREG) {
        counter = i._arg1;
        step = (i._arg3 & INCF_DEC) ? -1 : 1;
    } else if ((i.op == OP_ADDI || i.op == OP_SUBI) && i._arg0 == i._arg2 && i._arg3 == 0) {
        counter = i._arg0;
        step = i.op == OP_ADDI ? (long long)i._arg1 : -(long long)i._arg1;
    } else {
        return;
    }
    if (step < -16 || step > 15 || step == 0 || test._arg0 != counter || test._arg3 > CMP_LE) return;
    unsigned char op;
    switch (test.op) {
    case OP_JCMP: op = OP_FORLOOP; break;
    case OP_JCMPI: op = OP_FORLOOPI; break;
    case OP_JCMPK: op = OP_FORLOOPK; break;
    default: return;
    }
    const SQInteger offset = (SQInteger)body - (SQInteger)(_fs->Pos() + 1);
    _fs->Emit(op, counter, offset, test._arg2, ForLoopFlags((SQCmpOp)test._arg3, (int)step));
}

void SQCompiler::ForeachStatement() {
    Lex();  // foreach
    Expect('(');
    // The first name is taken as the value and becomes the key only if a comma follows: "foreach
    // (v in t)" or "foreach (k, v in t)".
    SQObjectPtr keyname, valname = ExpectIdentifier();
    if (Tok() == ',') {
        Lex();
        keyname = valname;
        valname = ExpectIdentifier();
    }
    Expect(TK_IN);
    SQFuncState::Scope scope = _fs->BeginScope();
    SQExp c;
    // The container's value is needed, so the flag used by ExpressionStatement must be down here.
    // The loop names are declared after this expression, so "foreach (a in a)" iterates over an
    // earlier a.
    _discard = false;
    AssignExpr(c);  // one expression: no comma operator here
    Expect(')');
    // A local container is read from its own register at every step: assigning the local in
    // the body continues the loop over the new value. Anything else goes to a hidden local.
    SQInteger creg;
    const bool localcontainer = c.k == EXP_LOCAL;
    if (localcontainer) {
        creg = c.a;
    } else {
        creg = ToNextReg(c);
        // The nameless local keeps the register reserved, so that no temporary of the body can
        // overwrite the container.
        _fs->DeclareLocal(SQObjectPtr(), creg);
    }
    // Key, value and iterator state must be neighbours in this order: FOREACH receives only kreg,
    // and the LOADNULLS below clears three registers from it. With the container in register 4
    // they are 5, 6 and 7.
    SQInteger kreg = _fs->AllocReg();
    SQInteger vreg = _fs->AllocReg();
    SQInteger sreg = _fs->AllocReg();
    _fs->Emit(OP_LOADNULLS, kreg, 3);
    // The iterator state has a debug name only in loops over a local.
    _fs->DeclareLocal(localcontainer ? SQObjectPtr(_ss->Str("@ITERATOR@")) : SQObjectPtr(), sreg);
    // The lexer does not accept '@' in an identifier, so a script cannot name this local by
    // accident.
    _fs->DeclareLocal(sqtype(keyname) == OT_STRING ? keyname : SQObjectPtr(_ss->Str("@INDEX@")), kreg);
    _fs->DeclareLocal(valname, vreg);
    size_t top = _fs->Pos();
    // FOREACH is both step and exit test: its jump, patched below, leaves the loop. A continue
    // therefore only has to return to it.
    size_t jf = _fs->Emit(OP_FOREACH, creg, 0, kreg);
    SQBreakable brk{true, _fs->_traps, _fs->_nactive, {}, {}};
    LoopBody(brk);
    _fs->JumpBack(top);
    _fs->PatchJumpHere(jf);
    for (size_t j : brk.breaks) _fs->PatchJumpHere(j);
    for (size_t j : brk.continues) _fs->PatchJumpTo(j, top);
    _fs->EndScope(scope);
}

void SQCompiler::SwitchStatement() {
    Lex();  // switch
    Expect('(');
    SQFuncState::Scope scope = _fs->BeginScope();
    SQExp c;
    CommaExpr(c);
    Expect(')');
    Expect('{');
    SQInteger vreg = ToNextReg(c);
    _fs->DeclareLocal(SQObjectPtr(), vreg);
    SQBreakable brk{false, _fs->_traps, _fs->_nactive, {}, {}};
    _fs->_breakables.push_back(&brk);
    size_t nexttest = kNoJump;  // failed test of the previous case
    size_t fall = kNoJump;      // end of the previous body, falling into the next one
    auto body = [&]() {
        SQFuncState::Scope s = _fs->BeginScope();
        while (Tok() != TK_CASE && Tok() != TK_DEFAULT && Tok() != '}') {
            Statement();
            // "case 1: f() case 2:" needs a ';' or a new line before the next case, as anywhere.
            if (Tok() != '}') EndOfListedStatement();
            _fs->_freereg = _fs->_nactive;
        }
        _fs->EndScope(s);
    };
    while (Tok() == TK_CASE) {
        Lex();
        if (nexttest != kNoJump) _fs->PatchJumpHere(nexttest);
        SQExp ce;
        CommaExpr(ce);
        Expect(':');
        SQInteger cr = ToAnyReg(ce);
        FreeExp(ce);
        SQInteger t = _fs->AllocReg();
        _fs->Emit(OP_EQ, t, vreg, cr);
        _fs->FreeReg(t);
        nexttest = _fs->Emit(OP_JZ, t, 0);
        if (fall != kNoJump) _fs->PatchJumpHere(fall);
        body();
        fall = _fs->Emit(OP_JMP, 0, 0);
    }
    if (Tok() == TK_DEFAULT) {
        Lex();
        Expect(':');
        if (nexttest != kNoJump) _fs->PatchJumpHere(nexttest);
        if (fall != kNoJump) _fs->PatchJumpHere(fall);
        nexttest = fall = kNoJump;
        body();
    }
    Expect('}');
    if (nexttest != kNoJump) _fs->PatchJumpHere(nexttest);
    if (fall != kNoJump) _fs->PatchJumpHere(fall);
    for (size_t j : brk.breaks) _fs->PatchJumpHere(j);
    _fs->_breakables.pop_back();
    _fs->EndScope(scope);
}

void SQCompiler::PopTrapsTo(SQInteger traps) {
    // Emits code to leave the try blocks but does not change _traps, since the source that follows
    // is still inside them. With _traps 3 and a target depth of 1, two handlers are popped.
    if (_fs->_traps > traps) _fs->Emit(OP_POPTRAP, 0, _fs->_traps - traps);
}

// Searches from the innermost entry outwards. The jump is emitted without a target and stored in
// the entry, and the statement that owns it patches it once the position is known.
void SQCompiler::BreakContinue(bool isbreak) {
    SQBreakable *target = nullptr;
    for (size_t i = _fs->_breakables.size(); i-- > 0;) {
        if (isbreak || _fs->_breakables[i]->isloop) { target = _fs->_breakables[i]; break; }
    }
    if (!target) Error(isbreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
    Lex();
    PopTrapsTo(target->traps);
    // The jump skips the ends of the scopes in between, so locals captured by closures are closed
    // here first. One CLOSE from bodyreg up covers them all, hence the break after the first hit.
    // The loop's own variables lie below bodyreg and are not touched.
    for (const SQLocal &l : _fs->_locals) {
        if (l.reg >= target->bodyreg && l.captured) {
            _fs->Emit(OP_CLOSE, target->bodyreg);
            break;
        }
    }
    size_t j = _fs->Emit(OP_JMP, 0, 0);
    (isbreak ? target->breaks : target->continues).push_back(j);
}

void SQCompiler::ReturnStatement() {
    Lex();  // return
    if (Tok() == ';' || Tok() == '}' || Tok() == TK_EOF || _lex._newlinebefore) {
        PopTrapsTo(0);
        _fs->Emit(OP_RETURN, NOREG);
        return;
    }
    if (Tok() == TK_IDENTIFIER) {
        // a parameter past the registers other instructions can name: it can only be returned
        SQInteger r = _fs->FindLocal(_ss->Str(_lex._svalue.data(), (SQInteger)_lex._svalue.size()));
        if (r >= SQ_MAX_REGISTERS) {
            Lex();
            if (!IsEndOfStatement()) Error("internal compiler error: too many locals");
            PopTrapsTo(0);
            _fs->EmitValue(OP_RETURN, r);
            return;
        }
    }
    SQExp e;
    CommaExpr(e);
    SQInteger r = ToAnyReg(e);
    if (_fs->_traps == 0 && e.k == EXP_REG && !_fs->_code.empty() && _fs->_code.back().op == OP_CALL &&
        _fs->_code.back()._arg0 == r && _fs->LastIsRetargetable(r)) {
        _fs->_code.back().op = OP_TAILCALL;  // turned back into CALL if the function is a generator
    }
    PopTrapsTo(0);
    _fs->EmitValue(OP_RETURN, r);
}

void SQCompiler::YieldStatement() {
    Lex();  // yield
    _fs->_generator = true;
    if (Tok() == ';' || Tok() == '}' || Tok() == TK_EOF || _lex._newlinebefore) {
        _fs->Emit(OP_YIELD, NOREG);
        return;
    }
    SQExp e;
    CommaExpr(e);
    SQInteger r = ToAnyReg(e);
    _fs->EmitValue(OP_YIELD, r);
}

// PUSHTRAP names the register for the exception and, once patched, the start of the catch code.
// Register _nactive serves because the body's locals are dead when the catch runs. While the body
// is compiled _traps is one higher, so a break, continue or return inside it pops this handler as
// well.
void SQCompiler::TryStatement() {
    Lex();  // try
    SQInteger errreg = _fs->_nactive;
    // The register is used without AllocReg, so the limit is checked and the register touched by
    // hand.
    if (errreg >= SQ_MAX_REGISTERS) Error("internal compiler error: too many locals");
    _fs->Touch(errreg);
    size_t trap = _fs->Emit(OP_PUSHTRAP, errreg, 0);
    _fs->_traps++;
    ScopedStatement();
    _fs->_traps--;
    // Normal end of the body: the handler is removed, then the jump passes over the catch code.
    _fs->Emit(OP_POPTRAP, 0, 1);
    size_t jend = _fs->Emit(OP_JMP, 0, 0);
    _fs->PatchJumpHere(trap);
    if (Tok() == ';') Lex();
    Expect(TK_CATCH);
    Expect('(');
    SQObjectPtr name = ExpectIdentifier();
    Expect(')');
    SQFuncState::Scope scope = _fs->BeginScope();
    // Makes AllocReg return errreg, so the catch variable is the very register named in PUSHTRAP
    // and nothing has to be copied.
    _fs->_freereg = errreg;
    _fs->DeclareLocal(name, _fs->AllocReg());
    ScopedStatement();
    _fs->EndScope(scope);
    _fs->PatchJumpHere(jend);
}

void SQCompiler::ThrowStatement() {
    Lex();  // throw
    SQExp e;
    CommaExpr(e);
    SQInteger r = ToAnyReg(e);
    _fs->Emit(OP_THROW, r);
}

void SQCompiler::FunctionStatement() {
    Lex();  // function
    SQObjectPtr name = ExpectIdentifier();
    // Register 0 holds 'this', so a plain "function f()" creates its slot there.
    SQInteger obj = 0;
    if (Tok() == TK_DOUBLE_COLON) {
        // function a::b::c(): 'a' is looked up in this/root, never among locals
        obj = _fs->AllocReg();
        _fs->Emit(OP_GETK, obj, _fs->Literal(name), 0, GETF_ROOTFALLBACK);
        // Each name but the last is fetched from the object before it. For a::b::c, a and then b
        // are loaded into obj, the loop ends with name c, and the slot c is created in b. Only the
        // first lookup falls back to root.
        while (Tok() == TK_DOUBLE_COLON) {
            Lex();
            name = ExpectIdentifier();
            if (Tok() == TK_DOUBLE_COLON) _fs->Emit(OP_GETK, obj, _fs->Literal(name), obj, 0);
        }
    }
    SQInteger k = _fs->AllocReg();
    _fs->Emit(OP_LOAD, k, _fs->Literal(name));
    SQExp f;
    FunctionLiteral(f, name, false);
    _fs->Emit(OP_NEWSLOT, 0, obj, k, f.a);
}

void SQCompiler::ClassStatement() {
    Lex();  // class
    // The name is any slot expression: A, ::A, t.B, t["C"], f().D
    SQExp target;
    UnaryExpr(target, true);
    if (((target.k == EXP_LOCAL || target.k == EXP_OUTER) && !target.paren) || target.stepped != EXP_VOID)
        Error("cannot create a class in a local with the syntax(class <local>)");  // "syntax(": the reference's exact text
    if ((target.k != EXP_SLOTK && target.k != EXP_SLOT) || target.isbase) Error("invalid class name");
    // Object and key are settled before the class body is compiled. NEWSLOT uses them afterwards,
    // together with the finished class.
    ToSlot(target);
    SQExp c;
    ClassExpr(c);
    _fs->Emit(OP_NEWSLOT, 0, target.a, target.b, c.a);
}

// "scalar expected : integer,float or string", spacing and all, is the reference's exact text;
// after a minus sign it is "scalar expected : integer,float".
SQObjectPtr SQCompiler::ScalarConstant() {
    SQObjectPtr v;
    switch (Tok()) {
    case TK_INTEGER: v = SQObjectPtr(_lex._nvalue); break;
    case TK_FLOAT: v = SQObjectPtr(_lex._fvalue); break;
    case TK_STRING_LITERAL: v = SQObjectPtr(_ss->Str(_lex._svalue.data(), (SQInteger)_lex._svalue.size())); break;
    case TK_TRUE: v = SQObjectPtr(true); break;
    case TK_FALSE: v = SQObjectPtr(false); break;
    case '-':
        Lex();
        if (Tok() == TK_INTEGER) v = SQObjectPtr((SQInteger)(0 - (SQUnsignedInteger)_lex._nvalue));
        else if (Tok() == TK_FLOAT) v = SQObjectPtr(-_lex._fvalue);
        else Error("scalar expected : integer,float");
        break;
    default: Error("scalar expected : integer,float or string");
    }
    Lex();
    return v;
}

// Creates the table on first use. It hangs on the shared state and not on this compiler, so the
// constants outlast the compilation.
static SQTable *ConstTable(SQSharedState *ss) {
    if (sqtype(ss->_consts) != OT_TABLE) ss->_consts = SQObjectPtr(SQTable::Create(ss, 0));
    return _table(ss->_consts);
}

// Works while parsing and emits no code, so the constant exists from this point of the source on,
// even if the statement stands in a branch that never runs. It is not bound to a block either.
void SQCompiler::ConstStatement() {
    Lex();  // const
    SQObjectPtr name = ExpectIdentifier();
    Expect('=');
    SQObjectPtr v = ScalarConstant();
    ConstTable(_ss)->NewSlot(name, v);
}

void SQCompiler::EnumStatement() {
    Lex();  // enum
    SQObjectPtr name = ExpectIdentifier();
    Expect('{');
    SQObjectPtr table(SQTable::Create(_ss, 0));
    // Counts only the members without a value: "enum E { A, B = 10, C }" gives A 0, B 10 and C 1.
    SQInteger next = 0;
    while (Tok() != '}') {
        SQObjectPtr member = ExpectIdentifier();
        SQObjectPtr v;
        if (Tok() == '=') {
            Lex();
            v = ScalarConstant();
        } else {
            v = SQObjectPtr(next++);
        }
        _table(table)->NewSlot(member, v);
        // The comma is optional, also after the last member.
        if (Tok() == ',') Lex();
    }
    Lex();  // }
    // The enum is entered only once it is complete, as one constant whose value is the member
    // table.
    ConstTable(_ss)->NewSlot(name, table);
}
