// Function literals (parameters, defaults, varargs, lambdas) and class bodies.
#include "compiler/parser.h"

#include "objects/sharedstate.h"

// Compiles function literals and class bodies, emitting code as the tokens are read.
// FunctionLiteral points _fs at a child state for the body, then returns to the parent, which
// receives the prototype and a CLOSURE instruction. ClassExpr creates the class with NEWCLASS and
// has ClassBody add the members, whose methods go through FunctionLiteral again. Register order
// matters throughout: a result register is reserved before its operands, and lowering _freereg
// afterwards releases them together.
void SQCompiler::FunctionLiteral(SQExp &e, const SQObjectPtr &name, bool lambda) {
    DepthGuard g(this);
    SQFuncState *parent = _fs;
    const SQInteger parentline = parent->_currentline;
    // The closure's register comes first so that the default values above it stay intact
    // until CLOSURE has read them.
    // With no register left the reference stops after the body: so does this.
    const bool full = parent->_freereg >= SQ_MAX_REGISTERS;
    SQInteger target = full ? 0 : parent->AllocReg();
    auto child = std::make_unique<SQFuncState>(_ss, parent, &_lex);
    child->_name = name;
    child->_sourcename = _sourcename;
    child->_currentline = _lastline;
    SQObjectPtr thisname(_ss->Str("this"));
    child->_parameters.push_back(thisname);
    // this takes register 0 and counts as a parameter, so function(a, b) has three, with a in
    // register 1 and b in 2.
    child->DeclareLocal(thisname, 0);

    Expect('(');
    bool hasdefault = false;
    while (Tok() != ')') {
        if (Tok() == TK_VARPARAMS) {
            if (hasdefault) Error("function with default parameters cannot have variable number of parameters");
            Lex();
            child->_varparams = true;
            if (Tok() != ')') Error("expected ')'");
            break;
        }
        SQObjectPtr pname = ExpectIdentifier();
        child->_parameters.push_back(pname);
        child->DeclareLocal(pname, child->_nactive, true);
        if (Tok() == '=') {
            Lex();
            hasdefault = true;
            SQExp d;
            AssignExpr(d);  // evaluated in the enclosing function, when the closure is made
            // The number stored is a register of the parent, and it stays reserved until the body
            // has been compiled.
            child->_defaultparams.push_back(ToNextReg(d));
        } else if (hasdefault) {
            // Once one parameter has a default, the later ones need one too, so the stored
            // registers match the end of the list: (a, b = 1, c = 2) stores two, for b and c.
            Error("expected '='");
        }
        if (Tok() == ',') Lex();
        else if (Tok() != ')') Error("expected ')' or ','");
    }
    Lex();  // )
    if (child->_varparams) {
        SQObjectPtr vname(_ss->Str("vargv"));
        // The extra arguments get a named parameter of their own after the written ones, so
        // _parameters counts it as well.
        child->_parameters.push_back(vname);
        child->DeclareLocal(vname, child->_nactive, true);
    }

    // The switch waits until the parameter list is done, because default values had to be emitted
    // into the parent. From here on, code goes to the child.
    _fs = child.get();
    _fs->_currentline = _lastline;
    _fs->_bodyline = _lex._tokenline;
    if (lambda) {
        SQExp body;
        AssignExpr(body);
        SQInteger r = ToAnyReg(body);
        // a body that is a call is a tail call, as in a return statement
        if (body.k == EXP_REG && !_fs->_code.empty() && _fs->_code.back().op == OP_CALL &&
            _fs->_code.back()._arg0 == r && _fs->LastIsRetargetable(r))
            _fs->_code.back().op = OP_TAILCALL;
        // a lambda has no statements: all of it is on the line where it ends
        _fs->_lineinfos.assign(1, SQLineInfo{_lastline, 0});
        // With both lines equal, the RETURN instructions that follow add no second line entry.
        _fs->_currentline = _fs->_lastline = _lastline;
        _fs->_bodyline = _lastline;
        _fs->EmitValue(OP_RETURN, r);
    } else {
        Statement();
    }
    _fs->_currentline = _lastline;
    if (_ss->_debuginfo && !lambda) MarkLine();  // the end of the body is a line of its own
    // Ends a body that runs off its end without a return, and gives jumps patched to the end of
    // the body an instruction to land on.
    _fs->Emit(OP_RETURN, NOREG);
    if (_fs->_generator) {
        // Done after the whole body has been read, so that tail calls emitted before _generator
        // was set are turned back as well.
        for (SQInstruction &i : _fs->_code)
            if (i.op == OP_TAILCALL) i.op = OP_CALL;
    }
    while (!_fs->_locals.empty()) {
        _fs->RetireLocal(_fs->_locals.back());
        _fs->_locals.pop_back();
    }
    _fs = parent;
    // Puts CLOSURE on the line the parent was at before the literal, however many lines the body
    // took.
    _fs->_currentline = parentline;
    if (full) Error("internal compiler error: too many locals");

    SQObjectPtr proto(child->BuildProto());
    SQInteger idx = (SQInteger)parent->_functions.size();
    parent->_functions.push_back(proto);
    // Releases the registers of the default values. Emit allocates nothing, so they are still
    // intact when CLOSURE reads them.
    parent->_freereg = target + 1;
    parent->Emit(OP_CLOSURE, target, idx);
    e = SQExp();
    e.k = EXP_REG;
    e.a = target;
}

void SQCompiler::ClassExpr(SQExp &e) {
    DepthGuard g(this);
    SQInteger c = _fs->AllocReg();
    SQInteger base = -1;
    SQInteger attrs = NOREG;
    if (Tok() == TK_EXTENDS) {
        Lex();
        SQExp b;
        UnaryExpr(b);
        base = ToNextReg(b);
    }
    if (Tok() == TK_ATTR_OPEN) {
        Lex();
        SQExp a;
        TableLiteral(a, TK_ATTR_CLOSE);
        attrs = ToNextReg(a);
        if (attrs == NOREG) Error("internal compiler error: too many locals");  // NOREG: none
    }
    // Without extends, base is still -1, and without attributes attrs is still NOREG.
    _fs->Emit(OP_NEWCLASS, c, base, attrs);
    // The base and attributes are no longer needed, but c stays reserved while the members are
    // added to it.
    _fs->_freereg = c + 1;
    Expect('{');
    ClassBody(c);
    Expect('}');
    e = SQExp();
    e.k = EXP_REG;
    e.a = c;
}

void SQCompiler::ClassBody(SQInteger c) {
    while (Tok() != '}') {
        unsigned char flags = NSF_CLASSBODY;
        // NEWSLOT has no operand for the attributes, just a flag, so they must sit right above the
        // key. With c = 2, the key is in 3 and the attributes in 4, and nothing else may be
        // allocated between them.
        SQInteger k = _fs->AllocReg();
        if (Tok() == TK_ATTR_OPEN) {
            Lex();
            SQExp a;
            TableLiteral(a, TK_ATTR_CLOSE);  // lands in k + 1
            flags |= NSF_ATTRS;
        }
        if (Tok() == TK_STATIC) {
            Lex();
            flags |= NSF_STATIC;
        }
        SQExp v;
        switch (Tok()) {
        case TK_FUNCTION: {
            Lex();
            SQObjectPtr name = ExpectIdentifier();
            _fs->Emit(OP_LOAD, k, _fs->Literal(name));
            FunctionLiteral(v, name, false);
            break;
        }
        case '[': {
            Lex();
            SQExp ke;
            CommaExpr(ke);
            Expect(']');
            // The key has to end up in k, where NEWSLOT expects it, before the value is compiled.
            ToReg(ke, k);
            FreeExp(ke);
            Expect('=');
            AssignExpr(v);
            break;
        }
        default: {
            // Tested before ExpectIdentifier, which moves on to the next token.
            bool ctor = Tok() == TK_IDENTIFIER && _lex._svalue == "constructor";
            SQObjectPtr name = ExpectIdentifier();
            _fs->Emit(OP_LOAD, k, _fs->Literal(name));
            if (ctor) {  // constructor(...) { ... } declares a method
                FunctionLiteral(v, name, false);
                break;
            }
            Expect('=');
            AssignExpr(v);
            break;
        }
        }
        SQInteger vr = ToAnyReg(v);
        _fs->Emit(OP_NEWSLOT, flags, c, k, vr);
        // Releases key, attributes and value together, so each member reuses the same registers
        // and a long class needs no larger frame.
        _fs->_freereg = k;
        if (Tok() == ';') Lex();
    }
}
