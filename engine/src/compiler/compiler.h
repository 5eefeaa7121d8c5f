// Entry point of the compiler: source text in, a function prototype out.
#pragma once

#include "objects/object.h"

// Compiles the source that readf delivers one character at a time (0 at the end) into the
// prototype of the main function. On a compile error returns false, sets v->_lasterror to the
// message string and, when raiseerror, reports through the compiler-error handler with the
// source name, line and column.
bool sq_compile_source(SQVM *v, SQLEXREADFUNC readf, SQUserPointer up, const SQChar *sourcename,
                       bool raiseerror, SQObjectPtr &out);
