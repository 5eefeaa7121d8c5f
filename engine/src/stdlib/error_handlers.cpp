// Standard error reporting: the runtime-error handler, the compiler-error
// handler and the call-stack dump they share. Public API only.
#include "sqstdaux.h"

#include <cstring>
#include <limits>

namespace {

// Frames whose locals are listed; deeper frames still appear in CALLSTACK.
constexpr SQInteger kLocalsLevels = 10;
// CALLSTACK lists every frame, as the reference does, except after the engine's own "stack
// overflow" (an endless recursion stopped at about a million frames, which the reference cannot
// report): listing those would bury the console, so that report lists this many and counts the
// rest.
constexpr SQInteger kCallStackLevels = 100;

const SQChar *typeTag(SQObjectType t) {
    switch (t) {
    case OT_TABLE: return "TABLE";
    case OT_ARRAY: return "ARRAY";
    case OT_CLOSURE: return "CLOSURE";
    case OT_NATIVECLOSURE: return "NATIVECLOSURE";
    case OT_GENERATOR: return "GENERATOR";
    case OT_USERDATA: return "USERDATA";
    case OT_THREAD: return "THREAD";
    case OT_CLASS: return "CLASS";
    case OT_INSTANCE: return "INSTANCE";
    case OT_WEAKREF: return "WEAKREF";
    case OT_USERPOINTER: return "USERPOINTER";
    case OT_FUNCPROTO: return "FUNCPROTO";
    case OT_OUTER: return "OUTER";
    default: return "UNKNOWN";
    }
}

// Prints "[name] value" for the value on top of the stack.
void printLocal(HSQUIRRELVM v, SQPRINTFUNCTION pf, const SQChar *name) {
    switch (sq_gettype(v, -1)) {
    case OT_NULL:
        pf(v, "[%s] NULL\n", name);
        break;
    case OT_INTEGER: {
        SQInteger i = 0;
        sq_getinteger(v, -1, &i);
        pf(v, "[%s] %lld\n", name, static_cast<long long>(i));
        break;
    }
    case OT_FLOAT: {
        SQFloat f = 0;
        sq_getfloat(v, -1, &f);
        pf(v, "[%s] %.14g\n", name, static_cast<double>(f));
        break;
    }
    case OT_BOOL: {
        SQBool b = SQFalse;
        sq_getbool(v, -1, &b);
        pf(v, "[%s] %s\n", name, b ? "true" : "false");
        break;
    }
    case OT_STRING: {
        const SQChar *s = "";
        sq_getstring(v, -1, &s);
        pf(v, "[%s] \"%s\"\n", name, s);
        break;
    }
    default:
        pf(v, "[%s] %s\n", name, typeTag(sq_gettype(v, -1)));
        break;
    }
}

void printCallStack(HSQUIRRELVM v, bool overflow);

SQInteger runtimeErrorHandler(HSQUIRRELVM v) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (!pf) return 0;
    const SQChar *msg = nullptr;
    // "OCCURED": the reference's exact text, kept on purpose
    if (sq_gettop(v) >= 2 && sq_gettype(v, 2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, 2, &msg)))
        pf(v, "\nAN ERROR HAS OCCURED [%s]\n", msg);
    else
        pf(v, "\nAN ERROR HAS OCCURED [unknown]\n");
    printCallStack(v, msg && std::strcmp(msg, "stack overflow") == 0);
    return 0;
}

void compilerErrorHandler(HSQUIRRELVM v, const SQChar *desc, const SQChar *source, SQInteger line,
                          SQInteger column) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (!pf) return;
    pf(v, "%s line = (%d) column = (%d) : error %s\n", source ? source : "", static_cast<int>(line),
       static_cast<int>(column), desc ? desc : "");
}

// Level 0 is the caller of this function (the handler itself when reporting an
// error), so the dump starts at level 1.
void printCallStack(HSQUIRRELVM v, bool overflow) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (!pf) return;
    pf(v, "\nCALLSTACK\n");
    SQStackInfos si;
    SQInteger level = 1;
    const SQInteger shown = overflow ? kCallStackLevels : std::numeric_limits<SQInteger>::max();
    for (; level <= shown && SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
        pf(v, "*FUNCTION [%s()] %s line [%lld]\n", si.funcname ? si.funcname : "unknown",
           si.source ? si.source : "unknown", static_cast<long long>(si.line));
    }
    SQInteger omitted = 0;
    while (SQ_SUCCEEDED(sq_stackinfos(v, level + omitted, &si))) ++omitted;
    if (omitted > 0) pf(v, "*... %lld more frames\n", static_cast<long long>(omitted));
    pf(v, "\nLOCALS\n");
    for (SQInteger level = 0; level < kLocalsLevels; ++level) {
        const SQChar *name;
        for (SQUnsignedInteger seq = 0; (name = sq_getlocal(v, static_cast<SQUnsignedInteger>(level), seq)); ++seq) {
            printLocal(v, pf, name);
            sq_pop(v, 1);
        }
    }
}

} // namespace

void sqstd_printcallstack(HSQUIRRELVM v) { printCallStack(v, false); }

void sqstd_seterrorhandlers(HSQUIRRELVM v) {
    sq_setcompilererrorhandler(v, compilerErrorHandler);
    sq_newclosure(v, runtimeErrorHandler, 0);
    sq_seterrorhandler(v);
}
