// Entry point of the compiler and the token helpers shared by the parser's parts.
#include "compiler/compiler.h"

#include <cstring>

#include "compiler/parser.h"
#include "objects/sharedstate.h"
#include "platform/cstack.h"

#include <new>

// Runs one compilation from source characters to a function prototype. sq_compile_source creates
// an SQCompiler, whose constructor fixes a stack limit, and Compile parses the text into a root
// SQFuncState and builds the prototype from it. Lex, Expect and ExpectIdentifier step the lexer's
// single current token, which the parsing methods share. Errors travel as exceptions and end here
// as a false result with a filled SQCompileFailure.
SQCompiler::DepthGuard::DepthGuard(SQCompiler *cc) : c(cc) {
    if (++c->_depth > SQ_MAX_NESTING || SQ_CSTACK_HERE() < c->_stacklimit) c->Error("expression too deeply nested");
}

SQCompiler::SQCompiler(SQSharedState *ss, SQLEXREADFUNC readf, SQUserPointer up, const SQChar *sourcename)
    : _ss(ss), _lex(readf, up) {
    _sourcename = SQObjectPtr(_ss->Str(sourcename ? sourcename : ""));
    const uintptr_t here = SQ_CSTACK_HERE();
    size_t room = CStackRoomBelow(here), budget;
    // A room of 0 means the size is unknown, so a fixed budget applies. With reserve R, a room of
    // 8R gives a budget of 7R, while 2R gives R, so a small stack keeps half for other callers.
    if (room == 0) budget = SQ_COMPILER_STACK_UNKNOWN;
    else if (room > 4 * SQ_COMPILER_STACK_RESERVE) budget = room - SQ_COMPILER_STACK_RESERVE;
    else budget = room / 2;
    // The test keeps the unsigned subtraction from wrapping to a huge limit, which would reject
    // the first nested expression.
    _stacklimit = here > budget ? here - budget : 0;
}

void SQCompiler::Lex() {
    _lastline = _lex._tokenline;
    _lex.Lex();
}

void SQCompiler::Expect(SQInteger tok) {
    if (Tok() != tok) Error("expected '" + SQLexer::TokenName(tok) + "'");
    Lex();
}

SQObjectPtr SQCompiler::ExpectIdentifier() {
    if (Tok() != TK_IDENTIFIER) Error("expected 'IDENTIFIER'");
    SQObjectPtr name(_ss->Str(_lex._svalue.data(), (SQInteger)_lex._svalue.size()));
    Lex();
    return name;
}

SQObjectPtr SQCompiler::Compile() {
    SQFuncState fs(_ss, nullptr, &_lex);
    _fs = &fs;
    fs._name = SQObjectPtr(_ss->Str("main"));
    fs._sourcename = _sourcename;
    fs._varparams = true;
    SQObjectPtr thisname(_ss->Str("this")), vargv(_ss->Str("vargv"));
    fs._parameters.push_back(thisname);
    fs._parameters.push_back(vargv);
    // Register 0 must hold "this": name lookup and calls refer to it by that number.
    fs.DeclareLocal(thisname, 0);
    fs.DeclareLocal(vargv, 1);
    _lex.Lex();
    fs._currentline = _lex._tokenline;
    Statements(TK_EOF);
    fs._currentline = _lex._tokenline;  // the implicit return sits at the end of the text
    if (_ss->_debuginfo) MarkLine();
    fs.Emit(OP_RETURN, NOREG);
    // No tail calls at the top level of a chunk: its frame stays in error reports.
    for (SQInstruction &i : fs._code)
        if (i.op == OP_TAILCALL) i.op = OP_CALL;
    // Retiring from the back closes the newest local first, and it must happen before BuildProto
    // so that their debug entries reach the prototype.
    while (!fs._locals.empty()) {
        fs.RetireLocal(fs._locals.back());
        fs._locals.pop_back();
    }
    _fs = nullptr;
    return SQObjectPtr(fs.BuildProto());
}

// Fills err with the message; allocates nothing more than the message's string, and without
// memory the message is "out of memory".
static bool compile_failed(SQSharedState *ss, const SQChar *msg, SQInteger len, SQInteger line, SQInteger column,
                           SQCompileFailure &err) {
    err.line = line;
    err.column = column;
    try {
        err.message = SQObjectPtr(ss->Str(msg, len));
    } catch (const std::bad_alloc &) {
        ss->OnOutOfMemory();
        err.message = ss->_oom_error;
    }
    return false;
}

bool sq_compile_source(SQSharedState *ss, SQLEXREADFUNC readf, SQUserPointer up, const SQChar *sourcename,
                       SQObjectPtr &out, SQCompileFailure &err) {
    try {
        SQCompiler c(ss, readf, up, sourcename);
        // out is assigned after Compile returns, so a failed compilation leaves the caller's
        // object untouched.
        out = c.Compile();
        return true;
    } catch (const SQCompileError &e) {
        return compile_failed(ss, e.message.c_str(), (SQInteger)e.message.size(), e.line, e.column, err);
    } catch (const std::bad_alloc &) {
        ss->OnOutOfMemory();
        const SQChar *msg = _stringval(ss->_oom_error);
        return compile_failed(ss, msg, (SQInteger)std::strlen(msg), 0, 0, err);
    }
}
