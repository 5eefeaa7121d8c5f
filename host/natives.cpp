// getInput, pause and the two random-number natives.
#include "natives.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "host.h"
#include "interrupt.h"
#include "line_editor.h"

SQInteger getInput(HSQUIRRELVM v) {
    std::string input;
    const ReadResult r = readInput(input);
    // a console that finishes the line after a Ctrl-C: the script stops all the same
    if (r == ReadResult::Interrupted || interruptPending()) return stopScript(v);
    if (r == ReadResult::End) input.clear();
    sq_pushstring(v, input.data(), static_cast<SQInteger>(input.size()));
    return 1;
}

SQInteger pausefunc(HSQUIRRELVM v) {
    std::cout << "\n\nPress ENTER to continue..." << std::flush;
    std::fflush(stdout);
    if (lineEditorUsable()) {
        setPrompt("Press ENTER to continue...");
        std::string ignored;
        if (editLine(ignored) == EditResult::Interrupt) return stopScript(v);
        return 0;
    }
    if (interruptPending()) return stopScript(v);
    std::cin.ignore(2147483647, '\n');
    if (!std::cin) {
        forgetEndOfInput();
        if (interruptArrived()) return stopScript(v);
    }
    return interruptPending() ? stopScript(v) : 0;
}

namespace {

// Only integers and floats are bounds (a bool is not, whatever the fetch accepts).
bool numberAt2(HSQUIRRELVM v) {
    return sq_gettop(v) >= 2 && (sq_gettype(v, 2) & SQOBJECT_NUMERIC);
}

} // namespace

SQInteger randInt(HSQUIRRELVM v) {
    SQInteger n = 0;
    if (!numberAt2(v) || SQ_FAILED(sq_getinteger(v, 2, &n))) return sq_throwerror(v, "randInt: bad bound");
    if (n == 0) return sq_throwerror(v, "randInt: bound is zero");
    const SQInteger draw = std::rand();
    sq_pushinteger(v, draw % n);
    return 1;
}

// A draw above the bound m comes down to d - k*m for the smallest k that makes
// it at most m: fmod is exact, and a zero remainder means the bound itself.
SQInteger randFloat(HSQUIRRELVM v) {
    SQFloat m = 0;
    if (!numberAt2(v) || SQ_FAILED(sq_getfloat(v, 2, &m))) return sq_throwerror(v, "randFloat: bad bound");
    if (m <= 0) return sq_throwerror(v, "randFloat: bound not positive");
    const double x = static_cast<SQFloat>(std::rand());
    const double max = m;
    double r = x;
    if (x > max) {
        r = std::fmod(x, max);
        if (r == 0) r = max;
    }
    sq_pushfloat(v, static_cast<SQFloat>(r));
    return 1;
}
