// Ctrl-C: while a script runs it stops the script (an "interrupted" error, reported like any
// other) and the program goes on; at the program's own prompts and questions it discards what
// was typed and the question is asked again. Built against a library without sq_interrupt,
// Ctrl-C during a run ends the program.
#ifndef CORVANE_INTERRUPT_H
#define CORVANE_INTERRUPT_H

#include "squirrel.h"

// Catches Ctrl-C for the rest of the process (SIGINT, unless it was ignored when the program
// started; the console control handler on Windows).
void catchInterrupts();

// Around each run: a Ctrl-C between the two asks the machine to stop.
void beginScriptRun(HSQUIRRELVM v);
void endScriptRun();

// True once a Ctrl-C came (during this run, or since the last prompt took one).
bool interruptPending();

// A prompt took the Ctrl-C that was pending.
void takeInterrupt();

// After a read that found no line: true when a Ctrl-C cut it short.
bool interruptArrived();

// For a native that met a Ctrl-C: stops the script (returns the error for the native to
// return), or ends the program where scripts cannot be stopped.
SQInteger stopScript(HSQUIRRELVM v);

// Ends the program the way an uncaught Ctrl-C does.
[[noreturn]] void endByInterrupt();

#endif
