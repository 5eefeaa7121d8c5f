// Ctrl-C: while a script runs it stops the script (an "interrupted" error, reported like any
// other) and the program goes on; at the program's own prompts it ends the program as usual.
// Built against a library without sq_interrupt, Ctrl-C always ends the program.
#ifndef CORVANE_INTERRUPT_H
#define CORVANE_INTERRUPT_H

#include "squirrel.h"

// Around each run: Ctrl-C is caught between the two (SIGINT; the console control handler on
// Windows) and asks the machine to stop.
void beginScriptRun(HSQUIRRELVM v);
void endScriptRun();

// True once a Ctrl-C came during this run.
bool interruptPending();

// After a read that found no line: true when a Ctrl-C of this run cut it short.
bool interruptArrived();

// For a native that met a Ctrl-C: stops the script (returns the error for the native to
// return), or ends the program where scripts cannot be stopped.
SQInteger stopScript(HSQUIRRELVM v);

// Ends the program the way Ctrl-C at its prompt does.
[[noreturn]] void endByInterrupt();

#endif
