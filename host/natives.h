// Natives the host adds for scripts (clear lives in host.h).
#ifndef CORVANE_NATIVES_H
#define CORVANE_NATIVES_H

#include "squirrel.h"

SQInteger getInput(HSQUIRRELVM v);
SQInteger pausefunc(HSQUIRRELVM v);
SQInteger randInt(HSQUIRRELVM v);
SQInteger randFloat(HSQUIRRELVM v);

#endif
