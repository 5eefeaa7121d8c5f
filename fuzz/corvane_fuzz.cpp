// libFuzzer entry: runs each input in a VM set up like the programs' host, bounded by an
// instruction budget (which also counts the work of natives and allocations, so that no input
// runs for long). corvane_fuzz takes the input as a script, so mutations of real scripts reach
// the compiler; corvane_fuzz_programs turns the input into a program of the grammar in
// program_generator.cpp, so that nearly every input reaches the interpreter. What compiles is
// also written as a compiled script and read back, which must succeed. corvane_fuzz_stdlib
// (CORVANE_FUZZ_STDLIB) takes scripts too, with every stdlib module registered, less the
// functions that reach the shell, the file system or the standard streams.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "squirrel.h"
#include "sqstdaux.h"

#ifdef CORVANE_FUZZ_PROGRAMS
#include "program_generator.h"
#endif
#ifdef CORVANE_FUZZ_STDLIB
#include "sqstdblob.h"
#include "sqstdio.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "sqstdsystem.h"
#endif

namespace {

void printNowhere(HSQUIRRELVM, const SQChar *, ...) {}

// Enough for real work, small enough that an endless loop ends quickly (a sanitized,
// instrumented interpreter runs a few million instructions a second).
constexpr SQInteger kBudget = 30000;

// With CORVANE_FUZZ_STATS set, the share of inputs that compiled is printed at exit.
size_t g_inputs = 0, g_compiled = 0;
void PrintStats() {
    std::fprintf(stderr, "corvane_fuzz stats: %zu inputs, %zu compiled\n", g_inputs, g_compiled);
}
struct StatsAtExit {
    StatsAtExit() {
        if (std::getenv("CORVANE_FUZZ_STATS")) std::atexit(PrintStats);
    }
} g_stats_at_exit;

// What compiles is also written as a compiled script and read back: the engine's reader must
// take whatever its writer writes.
struct Stream {
    std::string bytes;
    size_t pos = 0;
};
SQInteger WriteStream(SQUserPointer up, SQUserPointer data, SQInteger size) {
    static_cast<Stream *>(up)->bytes.append(static_cast<const char *>(data), (size_t)size);
    return size;
}
SQInteger ReadStream(SQUserPointer up, SQUserPointer data, SQInteger size) {
    Stream *s = static_cast<Stream *>(up);
    const size_t n = std::min((size_t)size, s->bytes.size() - s->pos);
    std::memcpy(data, s->bytes.data() + s->pos, n);
    s->pos += n;
    return (SQInteger)n;
}
void WriteAndReadBack(HSQUIRRELVM vm) {
    Stream s;
    const SQChar *msg = "";
    const bool written = SQ_SUCCEEDED(sq_writeclosure(vm, WriteStream, &s));
    if (!written || SQ_FAILED(sq_readclosure(vm, ReadStream, &s))) {
        sq_getlasterror(vm);
        sq_getstring(vm, -1, &msg);
        // the writer's documented refusal: a full frame with a call target above 127
        if (!written && std::strstr(msg, "needs more than 256 registers in the compiled-script format")) {
            sq_pop(vm, 1);
            return;
        }
        std::fprintf(stderr, "a compiled script the engine wrote does not read back: %s\n", msg);
        std::abort();
    }
    sq_pop(vm, 1);
}

#ifdef CORVANE_FUZZ_STDLIB
// Registers the modules in the table on top; what would run commands, touch files or block
// on the standard streams is taken out again.
void RegisterStdlib(HSQUIRRELVM vm) {
    if (SQ_FAILED(sqstd_register_bloblib(vm)) || SQ_FAILED(sqstd_register_iolib(vm)) ||
        SQ_FAILED(sqstd_register_mathlib(vm)) || SQ_FAILED(sqstd_register_stringlib(vm)) ||
        SQ_FAILED(sqstd_register_systemlib(vm))) {
        std::fprintf(stderr, "corvane_fuzz_stdlib: cannot register the library\n");
        std::abort();
    }
    for (const char *name : {"system", "remove", "rename", "file", "loadfile", "dofile",
                             "writeclosuretofile", "stdout", "stdin", "stderr"}) {
        sq_pushstring(vm, name, -1);
        if (SQ_FAILED(sq_deleteslot(vm, -2, SQFalse))) std::abort();
    }
}
#endif

void RunScript(const SQChar *src, SQInteger len) {
    HSQUIRRELVM vm = sq_open(1024);
    if (!vm) return;
    sqstd_seterrorhandlers(vm);
    sq_setprintfunc(vm, printNowhere, printNowhere);
    sq_pushroottable(vm);
#ifdef CORVANE_FUZZ_STDLIB
    RegisterStdlib(vm);
#endif
    const SQInteger top = sq_gettop(vm);
    g_inputs++;
    if (SQ_SUCCEEDED(sq_compilebuffer(vm, src, len, "fuzz", SQTrue))) {
        g_compiled++;
        WriteAndReadBack(vm);
        sq_setinstructionbudget(vm, kBudget);
        sq_pushroottable(vm);
        sq_call(vm, 1, SQFalse, SQTrue);
    }
    sq_settop(vm, top);
    sq_close(vm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
#ifdef CORVANE_FUZZ_PROGRAMS
    const std::string program = GenerateProgram(data, size);
    RunScript(program.data(), (SQInteger)program.size());
#else
    RunScript(reinterpret_cast<const SQChar *>(data), SQInteger(size));
#endif
    return 0;
}
