// Methods every built-in type has: tostring() and weakref().
#include "baselib/base_helpers.h"

SQInteger sqb_default_tostring(HSQUIRRELVM v) {
    SQObjectPtr self(stack_get(v, 1));
    SQObjectPtr res;
    if (!v->ToString(self, res)) return SQ_ERROR;
    return sqb_return(v, res);
}

// Values that are not reference counted (numbers, bools, null) are their own weak reference.
SQInteger sqb_default_weakref(HSQUIRRELVM v) {
    SQObjectPtr self(stack_get(v, 1));
    if (ISREFCOUNTED(sqtype(self))) return sqb_return(v, SQObjectPtr(_refcounted(self)->GetWeakRef(sqtype(self))));
    return sqb_return(v, self);
}
