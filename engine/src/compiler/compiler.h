// Entry point of the compiler: source text in, a function prototype out.
#pragma once

#include "objects/object.h"

// Why a compilation failed: the message string (the shared state's out-of-memory error when
// memory ran out) and where in the source, 0 and 0 when memory ran out while compiling.
struct SQCompileFailure {
    SQObjectPtr message;
    SQInteger line = 0;
    SQInteger column = 0;
};

// Compiles the source that readf delivers one character at a time (0 at the end) into the
// prototype of the main function. On a compile error returns false and fills err; the caller
// makes it the VM's last error and reports it to the compiler-error handler.
// The prototype's _localvarinfos are appended as each scope closes, newest local first, so a
// forward walk over the entries live at an instruction lists locals newest first, then the
// parameters in reverse, then "this". foreach keeps its iteration state in "@ITERATOR@" and,
// without a key variable, its key in "@INDEX@".
bool sq_compile_source(SQSharedState *ss, SQLEXREADFUNC readf, SQUserPointer up, const SQChar *sourcename,
                       SQObjectPtr &out, SQCompileFailure &err);
