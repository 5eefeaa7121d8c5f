// Machine set-up, output routing, script runs and console clearing.
#include "host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#endif

#include "interrupt.h"
#include "print_pieces.h"
#include "line_editor.h"
#include "sqstdaux.h"
#include "sqstdio.h"

#ifdef CORVANE_VERSION_TEXT
// The programs' version, to be found in their files.
[[gnu::used]] static const char kVersion[] = "corvane " CORVANE_VERSION_TEXT;
#endif

int registerGlobalFunc(HSQUIRRELVM v, SQFUNCTION f, const char *fname) {
    sq_pushroottable(v);
    sq_pushstring(v, fname, -1);
    sq_newclosure(v, f, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    return 0;
}

#ifdef _WIN32
namespace {

UINT g_outputPage = 0, g_inputPage = 0;

void restoreCodePages() {
    if (g_outputPage) SetConsoleOutputCP(g_outputPage);
    if (g_inputPage) SetConsoleCP(g_inputPage);
}

// A console shows the bytes scripts print as UTF-8 and hands typed text over as UTF-8 while
// the program runs (the strings themselves are never converted); its pages come back at exit.
void useUtf8Console() {
    DWORD mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        g_outputPage = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
    if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        g_inputPage = GetConsoleCP();
        SetConsoleCP(CP_UTF8);
    }
    if (g_outputPage || g_inputPage) std::atexit(restoreCodePages);
}

} // namespace
#endif

namespace {

// Where what a script prints goes as it is, byte for byte: at a terminal the line editor
// learns what stands before the cursor (the text getInput follows); a Windows console gets
// the bytes through WriteFile, which shows them in its UTF-8 page (the C runtime's own
// console output converts each byte from its locale's page instead).
void printText(const char *s, std::size_t n) {
#ifdef _WIN32
    std::fflush(stdout);
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s, static_cast<DWORD>(n), &written, nullptr);
#else
    std::fwrite(s, 1, n, stdout);
    notePrinted(s, n);
#endif
}

bool printsAsText() {
#ifdef _WIN32
    return g_outputPage != 0;
#else
    return lineEditorUsable();
#endif
}

} // namespace

void printfunc(HSQUIRRELVM v, const SQChar *s, ...) {
    (void)v;
    va_list arglist;
    va_start(arglist, s);
    // pieces below INT_MAX: a string past it prints whole
    if (printsAsText()) {
        auto toText = [](void *, const char *data, std::size_t n) { printText(data, n); };
        formatInPieces(toText, nullptr, kMaxPrintPiece, s, arglist);
    } else {
        printInPieces(stdout, s, arglist);
    }
    va_end(arglist);
}

HSQUIRRELVM setUpHost(const SQRegFunction *natives, std::size_t count) {
    catchInterrupts();
#ifdef _WIN32
    useUtf8Console();
#endif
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
    // Reached after a failed script too, since the result of sqstd_dofile is not tested, so each
    // begin gets its end.
    endScriptRun();
}

SQInteger clear(HSQUIRRELVM v) {
    (void)v;
#ifdef _WIN32
    std::fflush(stdout);
    std::system("CLS");
#else
    std::cout << "\33[2J\33[H" << std::flush;
    setPrompt("");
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
    // read is taken before this clears the flags: a last line without a newline sets end-of-file
    // yet still counts as a Line, and the next call reports End.
    if (!std::cin.good()) forgetEndOfInput();
    if (read) return ReadResult::Line;
    return interruptArrived() ? ReadResult::Interrupted : ReadResult::End;
}

bool readLine(std::string &line, const char *prompt) {
    for (;;) {
        setPrompt(prompt);
        ReadResult r = readInput(line);
        // a console that finishes the line after a Ctrl-C: the line is discarded all the same
        if (r == ReadResult::Line && interruptPending()) r = ReadResult::Interrupted;
        if (r != ReadResult::Interrupted) return r == ReadResult::Line;
        takeInterrupt();
        std::printf("\n%s", prompt);
    }
}

void forgetEndOfInput() {
    std::cin.clear();
    // The C stream keeps its own end-of-file flag, separate from that of std::cin.
    std::clearerr(stdin);
}
