// Human-readable listing of compiled functions, for debugging the compiler.
#pragma once

#include "objects/object.h"

#include <cstdio>

// Prints the function's instructions, literals, locals and nested functions.
void sq_disassemble(SQFunctionProto *f, FILE *out);
