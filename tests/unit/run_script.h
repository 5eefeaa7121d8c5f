// Runs a script in a test VM whose print function is PrintCapture::collect.
#pragma once

#include <squirrel.h>

#include "print_capture.h"

#include <optional>
#include <string>

// Compiles src and calls it with the root table as 'this'. Returns what it printed, followed by
// "error: <message>" when it raised; nothing when it does not compile (the VM's compiler error
// handler, if any, has seen why). The stack is left as it was.
inline std::optional<std::string> run_script(HSQUIRRELVM v, const std::string &src) {
    std::string &out = PrintCapture::text;
    out.clear();
    SQInteger top = sq_gettop(v);
    if (SQ_FAILED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), "test", SQTrue))) {
        sq_settop(v, top);
        return std::nullopt;
    }
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) {
        sq_getlasterror(v);
        const SQChar *msg = "(not a string)";
        sq_getstring(v, -1, &msg);
        out += std::string("error: ") + msg;
    }
    sq_settop(v, top);
    return out;
}
