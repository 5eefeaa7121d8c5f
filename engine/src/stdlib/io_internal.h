// Shared between the parts of the I/O library.
#pragma once

#include "sqstdio.h"

// Pushes the `file` class (made on first use).
SQRESULT sqstd_io_pushfileclass(HSQUIRRELVM v);
