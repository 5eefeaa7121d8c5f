// Shared between the parts of the string library.
#pragma once

#include "sqstdstring.h"

// Pushes a new `regexp` class.
SQRESULT sqstd_pushregexpclass(HSQUIRRELVM v);
