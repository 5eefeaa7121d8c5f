// Methods of class objects: attributes, raw member access, members, instances, base.
#include "baselib/base_helpers.h"

namespace {

// Lets scripts inspect and change class objects through natives that take the class from stack
// position 1, where the 'y' masks in the table at the end ensure its type. The attribute and raw
// access methods work on the class directly, so no metamethod runs. Adding a member goes through
// the VM instead, with a flag that tells whether _newmember may take part.
inline SQClass *self_class(HSQUIRRELVM v) { return _class(stack_get(v, 1)); }

SQInteger class_getattributes(HSQUIRRELVM v) {
    SQClass *c = self_class(v);
    SQObjectPtr key(stack_get(v, 2)), attrs;
    // A null key selects the attributes of the class itself, any other key those of a member.
    if (sqtype(key) == OT_NULL) attrs = c->_attributes;
    else if (!c->GetAttributes(key, attrs)) return sq_throwerror(v, "wrong index");
    return sqb_return(v, attrs);
}

SQInteger class_setattributes(HSQUIRRELVM v) {
    SQClass *c = self_class(v);
    SQObjectPtr key(stack_get(v, 2)), val(stack_get(v, 3)), old;
    if (sqtype(key) == OT_NULL) {
        old = c->_attributes;
        c->_attributes = val;
    } else {
        // Besides fetching the old attributes to return, this lookup proves that the member exists
        // before anything is changed.
        if (!c->GetAttributes(key, old)) return sq_throwerror(v, "wrong index");
        c->SetAttributes(key, val);
    }
    return sqb_return(v, old);
}

SQInteger class_rawget(HSQUIRRELVM v) {
    SQObjectPtr val;
    if (!self_class(v)->Get(stack_get(v, 2), val)) return sq_throwerror(v, "the index doesn't exist");
    return sqb_return(v, val);
}

// On a class that already has instances, only functions are taken (silently).
SQInteger class_rawset(HSQUIRRELVM v) {
    SQObjectPtr key(stack_get(v, 2)), val(stack_get(v, 3));
    if (sqtype(key) == OT_NULL) return sq_throwerror(v, "null key");
    self_class(v)->NewSlot(sqb_ss(v), key, val, false);
    return 0;
}

SQInteger class_rawin(HSQUIRRELVM v) {
    SQObjectPtr val;
    // A missing key is an answer here, not an error as in rawget; the value found is dropped.
    return sqb_return(v, SQObjectPtr(self_class(v)->Get(stack_get(v, 2), val)));
}

// newmember(key, val, [attrs], [bstatic]); raw: without _newmember. Returns attrs.
// The class, key, value and attributes are taken as the four values on top of the
// arguments, so extra arguments shift them (as the reference library does).
SQInteger add_member(HSQUIRRELVM v, bool raw) {
    // Brings the usual calls to four values: newmember(k, v) has 3 and gains null attributes,
    // while a call with bstatic has 5 and loses the flag once it is read.
    SQInteger top = sq_gettop(v);
    bool bstatic = false;
    if (top == 5) {
        bstatic = !sq_isfalse(stack_get(v, 5));
        v->Pop();
    } else if (top == 3) {
        v->Push(SQObjectPtr());
    }
    SQObjectPtr self(stack_get(v, -4)), key(stack_get(v, -3)), val(stack_get(v, -2)), attrs(stack_get(v, -1));
    // Needed despite the 'y' mask, which covers position 1 only: with six values, -4 is the third,
    // the value argument, and not the class.
    if (sqtype(self) != OT_CLASS) return sq_throwerror(v, "new member only works with classes");
    if (sqtype(key) == OT_NULL) return sq_throwerror(v, "null key");
    if (!v->NewSlotA(self, key, val, attrs, bstatic, raw)) return SQ_ERROR;
    return sqb_return(v, attrs);
}

SQInteger class_newmember(HSQUIRRELVM v) { return add_member(v, false); }
SQInteger class_rawnewmember(HSQUIRRELVM v) { return add_member(v, true); }

// Creates the instance without running the class's constructor.
SQInteger class_instance(HSQUIRRELVM v) { return sqb_return(v, SQObjectPtr(self_class(v)->CreateInstance())); }

SQInteger class_getbase(HSQUIRRELVM v) {
    SQClass *base = self_class(v)->_base;
    return sqb_return(v, base ? SQObjectPtr(base) : SQObjectPtr());
}

}  // namespace

// Masks may be shorter than the argument list: "y" checks the class alone and leaves key and value
// open to any type.
const SQRegFunction sq_class_delegate_funcs[] = {
    {"getattributes", class_getattributes, 2, "y."},
    {"setattributes", class_setattributes, 3, "y.."},
    {"rawget", class_rawget, 2, "y"},
    {"rawset", class_rawset, 3, "y"},
    {"rawin", class_rawin, 2, "y"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"tostring", sqb_default_tostring, 1, "."},
    {"instance", class_instance, 1, "y"},
    {"getbase", class_getbase, 1, "y"},
    {"newmember", class_newmember, -3, "y"},
    {"rawnewmember", class_rawnewmember, -3, "y"},
    {nullptr, nullptr, 0, nullptr}};
