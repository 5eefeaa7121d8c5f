// stdrun FILE...: runs the files one after another in one VM with the base library and every
// standard library module registered (blob, io, math, string, system) and the error handlers
// set; output and errors go to stdout, as the reference's stdlib runner prints them. A file
// that does not exist is passed over in silence.
#include <cstdarg>
#include <cstdio>

#include <squirrel.h>
#include <sqstdaux.h>
#include <sqstdblob.h>
#include <sqstdio.h>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <sqstdsystem.h>

namespace {

void printToStdout(HSQUIRRELVM, const SQChar *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}

}  // namespace

int main(int argc, char **argv) {
    HSQUIRRELVM v = sq_open(1024);
    if (!v) return 1;
    sq_setprintfunc(v, printToStdout, printToStdout);
    sqstd_seterrorhandlers(v);
    sq_pushroottable(v);
    if (SQ_FAILED(sqstd_register_bloblib(v)) || SQ_FAILED(sqstd_register_iolib(v)) ||
        SQ_FAILED(sqstd_register_mathlib(v)) || SQ_FAILED(sqstd_register_stringlib(v)) ||
        SQ_FAILED(sqstd_register_systemlib(v))) {
        std::fprintf(stderr, "stdrun: cannot register the library\n");
        return 1;
    }
    for (int i = 1; i < argc; i++) {
        SQInteger top = sq_gettop(v);
        sq_pushroottable(v);
        sqstd_dofile(v, argv[i], SQFalse, SQTrue);
        sq_settop(v, top);
    }
    std::fflush(stdout);
    sq_pop(v, 1);
    sq_close(v);
    return 0;
}
