/* A C program that registers every module of the installed library and uses each one's C
   functions: it must build with the pkg-config file alone. Prints "every module: ok". */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <squirrel.h>
#include <sqstdaux.h>
#include <sqstdblob.h>
#include <sqstdio.h>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <sqstdsystem.h>

static void print_out(HSQUIRRELVM v, const SQChar *fmt, ...) {
    va_list args;
    (void)v;
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
}

/* Uses the blob, string, math and system modules and prints "4 5 4.0 2": the blob's length, the
   position of "34" in "a 12-34", the root of 16 and the number of pieces from split. */
static const char *script =
    "local b = blob(4); b.writen(258, 'w');"
    "local r = regexp(@\"(\\d+)-(\\d+)\");"
    "print(format(\"%d %s %.1f %d\\n\", b.len(), r.capture(\"a 12-34\")[2].begin.tostring(),"
    "             sqrt(16.0), split(\"a,b\", \",\").len()));"
    "print(clock() >= 0 ? \"clock\\n\" : \"no clock\\n\");";

int main(void) {
    HSQUIRRELVM v = sq_open(1024);
    const SQChar *error = NULL;
    SQRex *rex;
    SQUserPointer data = NULL;
    SQRexMatch m;
    int ok = 1;

    sq_setprintfunc(v, print_out, print_out);
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_iolib(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sqstd_register_systemlib(v);
    sqstd_seterrorhandlers(v);

    if (SQ_FAILED(sq_compilebuffer(v, script, (SQInteger)strlen(script), "every_module", SQTrue))) return 1;
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue))) return 1;
    sq_pop(v, 1);

    if (!sqstd_createblob(v, 8) || SQ_FAILED(sqstd_getblob(v, -1, &data)) || sqstd_getblobsize(v, -1) != 8) ok = 0;
    sq_pop(v, 1);

    rex = sqstd_rex_compile("a(b+)c", &error);
    /* Subexpression 0 is the whole match and 1 is the group (b+), hence a count of 2. In "abbc"
       the group covers "bb", so its length is 2. */
    if (!rex || !sqstd_rex_match(rex, "abbc") || sqstd_rex_getsubexpcount(rex) != 2 ||
        !sqstd_rex_getsubexp(rex, 1, &m) || m.len != 2) ok = 0;
    if (rex) sqstd_rex_free(rex);

    sq_pushstring(v, "%s=%d", -1);
    sq_pushstring(v, "n", -1);
    sq_pushinteger(v, 7);
    {
        SQInteger len = 0;
        SQChar *out = NULL;
        /* Index -3 is the format string, with its two arguments above it. The length is tested
           before memcmp reads 3 bytes. */
        if (SQ_FAILED(sqstd_format(v, -3, &len, &out)) || len != 3 || memcmp(out, "n=7", 3) != 0) ok = 0;
    }
    /* Drops the three format values and the root table pushed before the modules were registered. */
    sq_pop(v, 4);
    sq_close(v);
    printf("every module: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
