// libFuzzer entry for the compiled-script reader: each input is handed to sq_readclosure as a
// stream, and what loads runs in a VM set up like the programs' host, bounded by the
// instruction budget. A stream the reader accepts has been checked whole: running it must
// never read or write outside the frame, the literals or the code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "squirrel.h"
#include "sqstdaux.h"

namespace {

void printNowhere(HSQUIRRELVM, const SQChar *, ...) {}

constexpr SQInteger kBudget = 30000;

struct Input {
    const uint8_t *pos;
    const uint8_t *end;
};

SQInteger readInput(SQUserPointer p, SQUserPointer buf, SQInteger size) {
    Input *in = static_cast<Input *>(p);
    SQInteger left = in->end - in->pos;
    if (size > left) size = left;
    if (size <= 0) return 0;
    std::memcpy(buf, in->pos, (size_t)size);
    in->pos += size;
    return size;
}

// With CORVANE_FUZZ_STATS set, the share of inputs that loaded is printed at exit.
size_t g_inputs = 0, g_loaded = 0;
void PrintStats() {
    std::fprintf(stderr, "corvane_fuzz_bytecode stats: %zu inputs, %zu loaded\n", g_inputs, g_loaded);
}
struct StatsAtExit {
    StatsAtExit() {
        if (std::getenv("CORVANE_FUZZ_STATS")) std::atexit(PrintStats);
    }
} g_stats_at_exit;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    HSQUIRRELVM vm = sq_open(1024);
    if (!vm) return 0;
    sqstd_seterrorhandlers(vm);
    sq_setprintfunc(vm, printNowhere, printNowhere);
    sq_pushroottable(vm);
    const SQInteger top = sq_gettop(vm);
    Input in{data, data + size};
    g_inputs++;
    if (SQ_SUCCEEDED(sq_readclosure(vm, readInput, &in))) {
        g_loaded++;
        sq_setinstructionbudget(vm, kBudget);
        sq_pushroottable(vm);
        sq_call(vm, 1, SQFalse, SQTrue);
    }
    sq_settop(vm, top);
    sq_close(vm);
    return 0;
}
