/* A small host of its own: registers a native function, runs a script that defines a
   function, then calls that function from C and prints what it returns.
   Usage: embed [SCRIPT]   (default: greeting.nut beside the program's working directory) */
#include <stdarg.h>
#include <stdio.h>

#include <squirrel.h>
#include <sqstdaux.h>
#include <sqstdio.h>

static void print_to_stdout(HSQUIRRELVM SQ_UNUSED_ARG(v), const SQChar *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
}

/* host_scale(n, factor): n * factor, both integers */
static SQInteger host_scale(HSQUIRRELVM v) {
    SQInteger n, factor;
    sq_getinteger(v, 2, &n);
    sq_getinteger(v, 3, &factor);
    sq_pushinteger(v, n * factor);
    return 1;
}

static void register_native(HSQUIRRELVM v, const SQChar *name, SQFUNCTION f, const SQChar *typemask) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_newclosure(v, f, 0);
    sq_setparamscheck(v, SQ_MATCHTYPEMASKSTRING, typemask);
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

int main(int argc, char **argv) {
    const char *script = argc > 1 ? argv[1] : "greeting.nut";
    HSQUIRRELVM v = sq_open(1024);
    int status = 1;
    if (!v) return 1;
    sq_setprintfunc(v, print_to_stdout, print_to_stdout);
    sqstd_seterrorhandlers(v);
    register_native(v, _SC("host_scale"), host_scale, _SC(".ii"));

    sq_pushroottable(v);
    if (SQ_SUCCEEDED(sqstd_dofile(v, script, SQFalse, SQTrue))) {
        /* call describe(21) defined by the script */
        sq_pushstring(v, _SC("describe"), -1);
        if (SQ_SUCCEEDED(sq_get(v, -2))) {
            const SQChar *text;
            sq_pushroottable(v); /* this */
            sq_pushinteger(v, 21);
            if (SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQTrue)) && SQ_SUCCEEDED(sq_getstring(v, -1, &text))) {
                printf("describe(21) = %s\n", text);
                status = 0;
            }
        } else {
            printf("the script defines no describe()\n");
        }
    }
    sq_close(v);
    return status;
}
