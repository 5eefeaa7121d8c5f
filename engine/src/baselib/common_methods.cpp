// Methods several built-in types share: tostring(), weakref(), clear(), and the range of slice().
#include "baselib/base_helpers.h"

SQInteger sqb_default_tostring(HSQUIRRELVM v) {
    SQObjectPtr self(stack_get(v, 1));
    SQObjectPtr res;
    if (!v->ToString(self, res)) return SQ_ERROR;
    return sqb_return(v, res);
}

bool sqb_slice_range(HSQUIRRELVM v, SQInteger first, SQInteger len, SQInteger &start, SQInteger &end) {
    SQInteger top = sq_gettop(v);
    start = top >= first ? sqb_toint(stack_get(v, first)) : 0;
    end = top > first ? sqb_toint(stack_get(v, first + 1)) : len;
    if (start < 0) start += len;
    if (end < 0) end += len;
    if (start > end) { sq_throwerror(v, "wrong indexes"); return false; }
    if (start < 0 || end > len) { sq_throwerror(v, "slice out of range"); return false; }
    return true;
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
