// Methods of class instances: getclass and raw member access.
#include "baselib/base_helpers.h"

namespace {

// These natives work on a class instance taken from stack slot 1, reading its class or accessing
// members through the instance's own Get and Set. Results leave through sqb_return, and failures
// become script errors. The table at the end binds each function to its script name and argument
// check.
inline SQInstance *self_instance(HSQUIRRELVM v) { return _instance(stack_get(v, 1)); }

SQInteger instance_getclass(HSQUIRRELVM v) { return sqb_return(v, SQObjectPtr(self_instance(v)->_class)); }

SQInteger instance_rawget(HSQUIRRELVM v) {
    SQObjectPtr val;
    if (!self_instance(v)->Get(stack_get(v, 2), val)) return sq_throwerror(v, "the index doesn't exist");
    return sqb_return(v, val);
}

SQInteger instance_rawset(HSQUIRRELVM v) {
    SQObjectPtr key(stack_get(v, 2)), val(stack_get(v, 3));
    if (sqtype(key) == OT_NULL) return sq_throwerror(v, "null key");
    // Set returning false becomes an index error that names the key; no member is added on this
    // path.
    if (!self_instance(v)->Set(key, val)) {
        v->Raise_IdxError(key);
        return SQ_ERROR;
    }
    return 0;
}

SQInteger instance_rawin(HSQUIRRELVM v) {
    SQObjectPtr val;
    // The answer is Get's result, so a missing member gives false where rawget would throw.
    return sqb_return(v, SQObjectPtr(self_instance(v)->Get(stack_get(v, 2), val)));
}

}  // namespace

const SQRegFunction sq_instance_delegate_funcs[] = {
    {"getclass", instance_getclass, 1, "x"},
    {"rawget", instance_rawget, 2, "x"},
    {"rawset", instance_rawset, 3, "x"},
    {"rawin", instance_rawin, 2, "x"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"tostring", sqb_default_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};
