// The script host: one Squirrel machine per process, its natives, its output
// and the console clearing shared by both programs.
#ifndef CORVANE_HOST_H
#define CORVANE_HOST_H

#include <cstddef>
#include <string>

#include "squirrel.h"

// Stack of the thread the programs run on (runWithLargeStack): address space reserved, used
// only as deep as scripts nest.
constexpr std::size_t kScriptStackBytes = sizeof(void *) >= 8 ? std::size_t(1) << 30 : std::size_t(256) << 20;

// Runs body(argc, argv) on a new thread with a stack of kScriptStackBytes (less where the
// system refuses that much) and returns its result; on the calling thread when no thread can
// be made.
int runWithLargeStack(int (*body)(int, char **), int argc, char **argv);

// Binds native f under fname in the root table of v. Always returns 0.
int registerGlobalFunc(HSQUIRRELVM v, SQFUNCTION f, const char *fname);

// Print and error function of the machine: printf-style to standard output.
void printfunc(HSQUIRRELVM v, const SQChar *s, ...);

// Creates the machine, installs the standard error handlers, binds the natives
// (name and f of each entry, in order), sets printfunc and leaves the root
// table on the stack.
HSQUIRRELVM setUpHost(const SQRegFunction *natives, std::size_t count);

// Runs a script file with the root table as this; leaves the stack as it was.
void runScript(HSQUIRRELVM v, const char *path);

// Clears the console; also the `clear` native. v is not used. Returns 0.
SQInteger clear(HSQUIRRELVM v);

enum class ReadResult { Line, End, Interrupted };

// Reads one line from standard input after flushing standard output: on a
// terminal with line editing, elsewhere from the stream. End: input has ended
// and nothing was read; the end is not remembered (a terminal can be read
// again, a pipe or file meets it again). Interrupted: Ctrl-C came first.
ReadResult readInput(std::string &line);

// readInput for the programs' own prompts and questions, after prompt was
// printed: false at the end of input. A Ctrl-C discards what was typed and
// asks again (a new line, then prompt).
bool readLine(std::string &line, const char *prompt);

// Clears the end-of-input state of standard input.
void forgetEndOfInput();

#endif
