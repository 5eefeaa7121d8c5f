// Standard system library: environment, commands, clock, date and time, files by name.
#ifndef SQSTD_SYSTEMLIB_H
#define SQSTD_SYSTEMLIB_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Registers getenv, system, clock, time, date, remove and rename in the table on top.
SQUIRREL_API SQRESULT sqstd_register_systemlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
