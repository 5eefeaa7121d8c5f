// Internal controls of the regular-expression engine (sqstd_rex_*).
#pragma once

#include "sqstdstring.h"

// True if the last match or search of exp gave up (too many steps, or nested too deep):
// its SQFalse then says nothing about whether the text matches.
bool sqstd_rex_gaveup(SQRex *exp);
// The number of steps a match or search may take before it gives up, whatever the text's
// length (by default 100 million plus 256 a byte of the text).
void sqstd_rex_setstepbudget(SQRex *exp, SQInteger steps);
// The steps the last match or search of exp took.
SQInteger sqstd_rex_steps(SQRex *exp);
