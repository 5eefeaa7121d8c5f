// Machine set-up, output routing, script runs and console clearing.
#include "host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "interrupt.h"
#include "print_pieces.h"
#include "line_editor.h"
#include "sqstdaux.h"
#include "sqstdio.h"

int registerGlobalFunc(HSQUIRRELVM v, SQFUNCTION f, const char *fname) {
    sq_pushroottable(v);
    sq_pushstring(v, fname, -1);
    sq_newclosure(v, f, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    return 0;
}

void printfunc(HSQUIRRELVM v, const SQChar *s, ...) {
    (void)v;
    va_list arglist;
    va_start(arglist, s);
    printInPieces(stdout, s, arglist);  // a string past INT_MAX prints whole
    va_end(arglist);
}

HSQUIRRELVM setUpHost(const SQRegFunction *natives, std::size_t count) {
    HSQUIRRELVM vm = sq_open(1024);
    sqstd_seterrorhandlers(vm);
    for (std::size_t i = 0; i < count; ++i) registerGlobalFunc(vm, natives[i].f, natives[i].name);
    sq_setprintfunc(vm, printfunc, printfunc);
    sq_pushroottable(vm);
    return vm;
}

void runScript(HSQUIRRELVM v, const char *path) {
    beginScriptRun(v);
    sqstd_dofile(v, path, SQFalse, SQTrue);
    endScriptRun();
}

SQInteger clear(HSQUIRRELVM v) {
    (void)v;
#ifdef _WIN32
    std::fflush(stdout);
    std::system("CLS");
#else
    std::cout << "\33[2J\33[H" << std::flush;
#endif
    return 0;
}

ReadResult readInput(std::string &line) {
    std::fflush(stdout);
    if (lineEditorUsable()) {
        switch (editLine(line)) {
        case EditResult::Line: return ReadResult::Line;
        case EditResult::End: return ReadResult::End;
        case EditResult::Interrupt: return ReadResult::Interrupted;
        }
    }
    if (interruptPending()) return ReadResult::Interrupted;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (!std::cin.good()) forgetEndOfInput();
    if (read) return ReadResult::Line;
    return interruptArrived() ? ReadResult::Interrupted : ReadResult::End;
}

bool readLine(std::string &line) {
    const ReadResult r = readInput(line);
    if (r == ReadResult::Interrupted) {
        std::printf("\n");
        endByInterrupt();
    }
    return r == ReadResult::Line;
}

void forgetEndOfInput() {
    std::cin.clear();
    std::clearerr(stdin);
}
