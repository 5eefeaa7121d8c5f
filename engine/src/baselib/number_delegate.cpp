// Methods of integers, floats and bools: tointeger, tofloat, tostring, tochar, weakref.
#include "baselib/base_helpers.h"

namespace {

SQInteger number_tointeger(HSQUIRRELVM v) {
    const SQObjectPtr &o = stack_get(v, 1);
    SQInteger i = sqtype(o) == OT_FLOAT ? sqb_float_to_int(_float(o)) : _integer(o);
    return sqb_return(v, SQObjectPtr(i));
}

SQInteger number_tofloat(HSQUIRRELVM v) {
    const SQObjectPtr &o = stack_get(v, 1);
    SQFloat f = sqtype(o) == OT_FLOAT ? _float(o) : (SQFloat)_integer(o);
    return sqb_return(v, SQObjectPtr(f));
}

SQInteger number_tochar(HSQUIRRELVM v) {
    SQChar c = (SQChar)sqb_toint(stack_get(v, 1));
    return sqb_return(v, SQObjectPtr(sqb_ss(v)->Str(&c, 1)));
}

}  // namespace

const SQRegFunction sq_number_delegate_funcs[] = {
    {"tointeger", number_tointeger, 1, "n|b"},
    {"tofloat", number_tofloat, 1, "n|b"},
    {"tostring", sqb_default_tostring, 1, "."},
    {"tochar", number_tochar, 1, "n|b"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};
