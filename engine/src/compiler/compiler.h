// Entry point of the compiler: source text in, a function prototype out.
#pragma once

#include "objects/object.h"

// Compiles the source that readf delivers one character at a time (0 at the end) into the
// prototype of the main function. On a compile error returns false, sets v->_lasterror to the
// message string and, when raiseerror, reports through the compiler-error handler with the
// source name, line and column.
// The prototype's _localvarinfos are appended as each scope closes, newest local first, so a
// forward walk over the entries live at an instruction lists locals newest first, then the
// parameters in reverse, then "this". foreach keeps its iteration state in "@ITERATOR@" and,
// without a key variable, its key in "@INDEX@".
bool sq_compile_source(SQVM *v, SQLEXREADFUNC readf, SQUserPointer up, const SQChar *sourcename,
                       bool raiseerror, SQObjectPtr &out);
