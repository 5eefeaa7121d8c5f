// libFuzzer entry: compiles each input as a script in a VM set up like the programs' host and,
// when the engine can bound a run by an instruction budget, runs it too.
#include <cstddef>
#include <cstdint>

#include "squirrel.h"
#include "sqstdaux.h"

namespace {

void printNowhere(HSQUIRRELVM, const SQChar *, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    HSQUIRRELVM vm = sq_open(1024);
    if (!vm) return 0;
    sqstd_seterrorhandlers(vm);
    sq_setprintfunc(vm, printNowhere, printNowhere);
    sq_pushroottable(vm);
    const SQInteger top = sq_gettop(vm);
    if (SQ_SUCCEEDED(sq_compilebuffer(vm, reinterpret_cast<const SQChar *>(data), SQInteger(size), "fuzz",
                                      SQTrue))) {
#ifdef CORVANE_FUZZ_RUN_SCRIPTS
        // Enough for real work, small enough that an endless loop ends quickly.
        sq_setinstructionbudget(vm, 2000000);
        sq_pushroottable(vm);
        sq_call(vm, 1, SQFalse, SQTrue);
#endif
    }
    sq_settop(vm, top);
    sq_close(vm);
    return 0;
}
