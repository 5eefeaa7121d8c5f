// Methods of weak references: ref() gives the referent, or null once it died.
#include "baselib/base_helpers.h"

namespace {

SQInteger weakref_ref(HSQUIRRELVM v) { return sqb_return(v, SQObjectPtr(_weakref(stack_get(v, 1))->_obj)); }

}  // namespace

const SQRegFunction sq_weakref_delegate_funcs[] = {
    {"ref", weakref_ref, 1, "r"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"tostring", sqb_default_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};
