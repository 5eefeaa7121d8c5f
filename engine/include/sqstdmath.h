// Standard math library: the C runtime's mathematical functions, PI, rand and RAND_MAX.
#ifndef SQSTD_MATH_H
#define SQSTD_MATH_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Registers the math functions and constants in the table on top of the stack.
SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
