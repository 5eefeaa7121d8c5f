// The math library: the C runtime's mathematical functions on script numbers, rand/srand,
// PI and RAND_MAX. Public API only.
#include "sqstdmath.h"

#include <cmath>
#include <cstdlib>

#include "io_internal.h"

namespace {

SQFloat arg(HSQUIRRELVM v, SQInteger idx) {
    SQFloat f = 0;
    sq_getfloat(v, idx, &f);
    return f;
}

// The NaN the processor makes for an invalid operation (negative on x86, positive on ARM),
// computed at run time: C libraries differ in the NaN they return for a domain error, and the
// library's (static) one returns this.
SQFloat defaultNaN() {
    volatile SQFloat zero = 0;
    return zero / zero;
}

SQInteger pushFloat(HSQUIRRELVM v, SQFloat r, bool nanArgument) {
    sq_pushfloat(v, std::isnan(r) && !nanArgument ? defaultNaN() : r);
    return 1;
}

// In SQFloat's own precision (the float functions where SQFloat is float), as the library does.
#define MATH_FUNCTION1(name)                                       \
    SQInteger math_##name(HSQUIRRELVM v) {                         \
        SQFloat a = arg(v, 2);                                     \
        return pushFloat(v, (SQFloat)std::name(a), std::isnan(a)); \
    }
#define MATH_FUNCTION2(name)                                                           \
    SQInteger math_##name(HSQUIRRELVM v) {                                             \
        SQFloat a = arg(v, 2), b = arg(v, 3);                                          \
        return pushFloat(v, (SQFloat)std::name(a, b), std::isnan(a) || std::isnan(b)); \
    }

MATH_FUNCTION1(sqrt)
MATH_FUNCTION1(sin)
MATH_FUNCTION1(cos)
MATH_FUNCTION1(asin)
MATH_FUNCTION1(acos)
MATH_FUNCTION1(log)
MATH_FUNCTION1(log10)
MATH_FUNCTION1(tan)
MATH_FUNCTION1(atan)
MATH_FUNCTION1(floor)
MATH_FUNCTION1(ceil)
MATH_FUNCTION1(exp)
MATH_FUNCTION1(fabs)
MATH_FUNCTION2(atan2)
MATH_FUNCTION2(pow)

SQInteger math_srand(HSQUIRRELVM v) {
    SQInteger seed = 0;
    sq_getinteger(v, 2, &seed);
    std::srand((unsigned int)seed);
    return 0;
}

SQInteger math_rand(HSQUIRRELVM v) {
    sq_pushinteger(v, std::rand());
    return 1;
}

// abs(x): an integer (a float is truncated first); the smallest integer stays as it is
SQInteger math_abs(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    SQUnsignedInteger u = (SQUnsignedInteger)i;
    if (i < 0) u = 0 - u;
    sq_pushinteger(v, (SQInteger)u);
    return 1;
}

const SQRegFunction kMathFunctions[] = {
    {"sqrt", math_sqrt, 2, ".n"},
    {"sin", math_sin, 2, ".n"},
    {"cos", math_cos, 2, ".n"},
    {"asin", math_asin, 2, ".n"},
    {"acos", math_acos, 2, ".n"},
    {"log", math_log, 2, ".n"},
    {"log10", math_log10, 2, ".n"},
    {"tan", math_tan, 2, ".n"},
    {"atan", math_atan, 2, ".n"},
    {"atan2", math_atan2, 3, ".nn"},
    {"pow", math_pow, 3, ".nn"},
    {"floor", math_floor, 2, ".n"},
    {"ceil", math_ceil, 2, ".n"},
    {"exp", math_exp, 2, ".n"},
    {"srand", math_srand, 2, ".n"},
    {"rand", math_rand, 1, nullptr},
    {"fabs", math_fabs, 2, ".n"},
    {"abs", math_abs, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
    if (SQ_FAILED(sqstd_registerfunctions(v, kMathFunctions))) return SQ_ERROR;
    SQInteger top = sq_gettop(v);
    sq_pushstring(v, "RAND_MAX", -1);
    sq_pushinteger(v, RAND_MAX);
    bool ok = SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse));
    sq_pushstring(v, "PI", -1);
    sq_pushfloat(v, (SQFloat)3.14159265358979323846);
    ok = SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)) && ok;
    sq_settop(v, top);
    return ok ? SQ_OK : SQ_ERROR;
}
