// Standard error reporting: the runtime-error handler, the compiler-error
// handler and the call-stack dump they share. Public API only.
#include "sqstdaux.h"

namespace {

// Frames whose locals are listed; deeper frames still appear in CALLSTACK.
constexpr SQInteger kLocalsLevels = 10;
// Frames listed in CALLSTACK. An endless recursion stops at about a million frames; listing them
// all would bury the console, so the report ends with a count of the frames left out.
constexpr SQInteger kCallStackLevels = 100;

const SQChar *typeTag(SQObjectType t) {
    switch (t) {
    case OT_TABLE: return _SC("TABLE");
    case OT_ARRAY: return _SC("ARRAY");
    case OT_CLOSURE: return _SC("CLOSURE");
    case OT_NATIVECLOSURE: return _SC("NATIVECLOSURE");
    case OT_GENERATOR: return _SC("GENERATOR");
    case OT_USERDATA: return _SC("USERDATA");
    case OT_THREAD: return _SC("THREAD");
    case OT_CLASS: return _SC("CLASS");
    case OT_INSTANCE: return _SC("INSTANCE");
    case OT_WEAKREF: return _SC("WEAKREF");
    case OT_USERPOINTER: return _SC("USERPOINTER");
    case OT_FUNCPROTO: return _SC("FUNCPROTO");
    case OT_OUTER: return _SC("OUTER");
    default: return _SC("UNKNOWN");
    }
}

// Prints "[name] value" for the value on top of the stack.
void printLocal(HSQUIRRELVM v, SQPRINTFUNCTION pf, const SQChar *name) {
    switch (sq_gettype(v, -1)) {
    case OT_NULL:
        pf(v, _SC("[%s] NULL\n"), name);
        break;
    case OT_INTEGER: {
        SQInteger i = 0;
        sq_getinteger(v, -1, &i);
        pf(v, _SC("[%s] %lld\n"), name, static_cast<long long>(i));
        break;
    }
    case OT_FLOAT: {
        SQFloat f = 0;
        sq_getfloat(v, -1, &f);
        pf(v, _SC("[%s] %.14g\n"), name, static_cast<double>(f));
        break;
    }
    case OT_BOOL: {
        SQBool b = SQFalse;
        sq_getbool(v, -1, &b);
        pf(v, _SC("[%s] %s\n"), name, b ? _SC("true") : _SC("false"));
        break;
    }
    case OT_STRING: {
        const SQChar *s = _SC("");
        sq_getstring(v, -1, &s);
        pf(v, _SC("[%s] \"%s\"\n"), name, s);
        break;
    }
    default:
        pf(v, _SC("[%s] %s\n"), name, typeTag(sq_gettype(v, -1)));
        break;
    }
}

SQInteger runtimeErrorHandler(HSQUIRRELVM v) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (!pf) return 0;
    const SQChar *msg = nullptr;
    if (sq_gettop(v) >= 2 && sq_gettype(v, 2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, 2, &msg)))
        pf(v, _SC("\nAN ERROR HAS OCCURED [%s]\n"), msg);
    else
        pf(v, _SC("\nAN ERROR HAS OCCURED [unknown]\n"));
    sqstd_printcallstack(v);
    return 0;
}

void compilerErrorHandler(HSQUIRRELVM v, const SQChar *desc, const SQChar *source, SQInteger line,
                          SQInteger column) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (!pf) return;
    pf(v, _SC("%s line = (%d) column = (%d) : error %s\n"), source ? source : _SC(""), static_cast<int>(line),
       static_cast<int>(column), desc ? desc : _SC(""));
}

} // namespace

// Level 0 is the caller of this function (the handler itself when reporting an
// error), so the dump starts at level 1.
void sqstd_printcallstack(HSQUIRRELVM v) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (!pf) return;
    pf(v, _SC("\nCALLSTACK\n"));
    SQStackInfos si;
    SQInteger level = 1;
    for (; level <= kCallStackLevels && SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
        pf(v, _SC("*FUNCTION [%s()] %s line [%lld]\n"), si.funcname ? si.funcname : _SC("unknown"),
           si.source ? si.source : _SC("unknown"), static_cast<long long>(si.line));
    }
    SQInteger omitted = 0;
    while (SQ_SUCCEEDED(sq_stackinfos(v, level + omitted, &si))) ++omitted;
    if (omitted > 0) pf(v, _SC("*... %lld more frames\n"), static_cast<long long>(omitted));
    pf(v, _SC("\nLOCALS\n"));
    for (SQInteger level = 0; level < kLocalsLevels; ++level) {
        const SQChar *name;
        for (SQUnsignedInteger seq = 0; (name = sq_getlocal(v, static_cast<SQUnsignedInteger>(level), seq)); ++seq) {
            printLocal(v, pf, name);
            sq_pop(v, 1);
        }
    }
}

void sqstd_seterrorhandlers(HSQUIRRELVM v) {
    sq_setcompilererrorhandler(v, compilerErrorHandler);
    sq_newclosure(v, runtimeErrorHandler, 0);
    sq_seterrorhandler(v);
}
