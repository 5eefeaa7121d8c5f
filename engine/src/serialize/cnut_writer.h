// Writing a compiled function as the Squirrel 3.1 library's compiled-script stream, in the
// integer width of this build, so that the library (and the engine's reader) can load it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <squirrel.h>

struct SQFunctionProto;

namespace cnut {

// One instruction of the library's set (cnut_format.h numbers), as a file stores it.
struct LibInstruction {
    SQInt32 arg1 = 0;
    unsigned char op = 0, arg0 = 0, arg2 = 0, arg3 = 0;
};

// A function's code in the library's instruction set: instruction indices remapped in the line
// and local-variable infos, scratch registers counted in the stack size.
struct LibCode {
    std::vector<LibInstruction> code;
    std::vector<std::pair<SQInteger, SQInteger>> lines;  // (line, first instruction)
    struct Local {
        size_t info;  // index into the function's _localvarinfos
        SQUnsignedInteger first, last;
    };
    std::vector<Local> locals;  // in the order the library lists live locals in
    std::vector<size_t> starts;  // the first library instruction of each engine instruction (and the end)
    SQInteger stacksize = 0;
};

// Translates one function's engine code (not its nested functions). False with a message when
// it cannot be expressed (more than 256 registers with the scratch ones).
bool Translate(const SQFunctionProto *f, LibCode &out, std::string &error);

// Writes the function tree rooted at f through writef. False with the library's message
// ("io error (write function failure)", ...) or the translation's.
bool WriteFunction(const SQFunctionProto *f, SQWRITEFUNC writef, SQUserPointer up, std::string &error);

}  // namespace cnut
