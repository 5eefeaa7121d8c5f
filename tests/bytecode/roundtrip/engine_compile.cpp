// engine-compile [-g] SRC DST: compiles SRC with the engine (the library's file loader) and
// writes the closure to DST as a compiled-script file. -g compiles with debug information.
// Only the public API.
#include <cstdio>
#include <cstring>

#include <squirrel.h>
#include <sqstdio.h>

namespace {

const char *lastError(HSQUIRRELVM v) {
    const SQChar *msg = "unknown error";
    sq_getlasterror(v);
    if (sq_gettype(v, -1) == OT_STRING) sq_getstring(v, -1, &msg);
    return msg;
}

void compileError(HSQUIRRELVM, const SQChar *desc, const SQChar *source, SQInteger line, SQInteger column) {
    std::fprintf(stderr, "engine-compile: %s:%lld:%lld: %s\n", source, (long long)line, (long long)column, desc);
}

}  // namespace

int main(int argc, char **argv) {
    bool debug = false;
    int a = 1;
    if (a < argc && std::strcmp(argv[a], "-g") == 0) {
        debug = true;
        a++;
    }
    if (argc - a != 2) {
        std::fprintf(stderr, "usage: engine-compile [-g] SRC DST\n");
        return 2;
    }
    const char *src = argv[a], *dst = argv[a + 1];
    HSQUIRRELVM v = sq_open(1024);
    if (!v) return 1;
    sq_setcompilererrorhandler(v, compileError);
    sq_enabledebuginfo(v, debug ? SQTrue : SQFalse);
    int status = 0;
    if (SQ_FAILED(sqstd_loadfile(v, src, SQTrue))) {
        std::fprintf(stderr, "cannot load %s: %s\n", src, lastError(v));
        status = 1;
    } else if (SQ_FAILED(sqstd_writeclosuretofile(v, dst))) {
        std::fprintf(stderr, "cannot write %s: %s\n", dst, lastError(v));
        status = 1;
    }
    sq_close(v);
    return status;
}
