// Methods several built-in types share (tostring(), weakref(), clear()), and the methods of weak
// references: those and ref(), the referent or null once it died.
#include "baselib/base_helpers.h"

SQInteger sqb_default_tostring(HSQUIRRELVM v) {
    SQObjectPtr self(stack_get(v, 1));
    SQObjectPtr res;
    if (!v->ToString(self, res)) return SQ_ERROR;
    return sqb_return(v, res);
}

SQInteger sqb_container_clear(HSQUIRRELVM v) {
    const SQObjectPtr &self = stack_get(v, 1);
    switch (sqtype(self)) {
    case OT_TABLE: _table(self)->Clear(); return 0;
    case OT_ARRAY: _array(self)->Clear(); return 0;
    default: return sq_throwerror(v, "clear only works on table and array");
    }
}

// Values that are not reference counted (numbers, bools, null) are their own weak reference.
SQInteger sqb_default_weakref(HSQUIRRELVM v) {
    SQObjectPtr self(stack_get(v, 1));
    if (ISREFCOUNTED(sqtype(self))) return sqb_return(v, SQObjectPtr(_refcounted(self)->GetWeakRef(sqtype(self))));
    return sqb_return(v, self);
}

namespace {

SQInteger weakref_ref(HSQUIRRELVM v) { return sqb_return(v, SQObjectPtr(_weakref(stack_get(v, 1))->_obj)); }

}  // namespace

const SQRegFunction sq_weakref_delegate_funcs[] = {
    {"ref", weakref_ref, 1, "r"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"tostring", sqb_default_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};
