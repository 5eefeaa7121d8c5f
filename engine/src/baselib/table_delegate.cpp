// Methods of tables: len, raw access without delegation, clear, delegates.
#include "baselib/base_helpers.h"

namespace {

// Implements the table methods by calling the table's own Get, NewSlot and Remove directly, so raw
// access does not consult the delegate. Setting and reading the delegate are separate methods that
// check their receiver's type themselves. The registration table at the end supplies the argument
// checks the other methods rely on.
SQInteger table_len(HSQUIRRELVM v) { return sqb_return(v, SQObjectPtr(_table(stack_get(v, 1))->CountUsed())); }

SQInteger table_rawget(HSQUIRRELVM v) {
    SQObjectPtr val;
    if (!_table(stack_get(v, 1))->Get(stack_get(v, 2), val)) return sq_throwerror(v, "the index doesn't exist");
    return sqb_return(v, val);
}

SQInteger table_rawset(HSQUIRRELVM v) {
    const SQObjectPtr &key = stack_get(v, 2);
    if (sqtype(key) == OT_NULL) return sq_throwerror(v, "null key");
    // NewSlot is used so that a key not yet in the table is added.
    _table(stack_get(v, 1))->NewSlot(key, stack_get(v, 3));
    return 0;
}

SQInteger table_rawdelete(HSQUIRRELVM v) {
    SQTable *t = _table(stack_get(v, 1));
    SQObjectPtr key(stack_get(v, 2)), val;
    // A missing key is no error here: nothing is returned, unlike rawget, which throws.
    if (!t->Get(key, val)) return 0;
    // val already holds the value, which keeps it alive after its slot is gone.
    t->Remove(key);
    return sqb_return(v, val);
}

SQInteger table_rawin(HSQUIRRELVM v) {
    SQObjectPtr val;
    bool found = _table(stack_get(v, 1))->Get(stack_get(v, 2), val);
    return sqb_return(v, SQObjectPtr(found));
}

SQInteger table_setdelegate(HSQUIRRELVM v) {
    SQObjectPtr self(stack_get(v, 1));
    if (sqtype(self) != OT_TABLE) {
        v->Raise_Error("unexpected type %s", sq_typename(self));
        return SQ_ERROR;
    }
    const SQObjectPtr &d = stack_get(v, 2);
    // "delagate": the reference's exact text, kept on purpose (sq_setdelegate says the same)
    if (!_table(self)->SetDelegate(sqtype(d) == OT_TABLE ? _table(d) : nullptr)) return sq_throwerror(v, "delagate cycle");
    // Returning the table lets a script chain calls on it.
    return sqb_return(v, self);
}

SQInteger table_getdelegate(HSQUIRRELVM v) {
    if (sqtype(stack_get(v, 1)) != OT_TABLE) return sq_throwerror(v, "wrong type");
    SQTable *d = _table(stack_get(v, 1))->_delegate;
    return sqb_return(v, d ? SQObjectPtr(d) : SQObjectPtr());
}

}  // namespace

// The "t" masks guarantee a table in slot 1, so those functions use _table unchecked. The delegate
// methods accept any receiver, hence their own tests. For setdelegate, "t|o" also admits null,
// which removes the delegate.
const SQRegFunction sq_table_delegate_funcs[] = {
    {"len", table_len, 1, "t"},
    {"rawget", table_rawget, 2, "t"},
    {"rawset", table_rawset, 3, "t"},
    {"rawdelete", table_rawdelete, 2, "t"},
    {"rawin", table_rawin, 2, "t"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"tostring", sqb_default_tostring, 1, "."},
    {"clear", sqb_container_clear, 1, "."},
    {"setdelegate", table_setdelegate, 2, ".t|o"},
    {"getdelegate", table_getdelegate, 1, "."},
    {nullptr, nullptr, 0, nullptr}};
