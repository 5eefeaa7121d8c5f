// Methods of arrays (sorting lives in array_sort.cpp).
#include "baselib/base_helpers.h"

#include "vm/api_boundary.h"

// Defined in array_sort.cpp. The declaration stays outside the unnamed namespace, which would
// otherwise make it a different function local to this file.
SQInteger sqb_array_sort(HSQUIRRELVM v);

namespace {

// Casts without checking the type. The leading "a" in the masks of the registration table makes
// sure that slot 1 is an array, so a method using this helper needs that mask.
inline SQArray *self_array(HSQUIRRELVM v) { return _array(stack_get(v, 1)); }

SQInteger array_len(HSQUIRRELVM v) { return sqb_return(v, SQObjectPtr(self_array(v)->Size())); }

SQInteger array_append(HSQUIRRELVM v) {
    self_array(v)->Append(stack_get(v, 2));
    return 0;
}

SQInteger array_extend(HSQUIRRELVM v) {
    self_array(v)->Extend(_array(stack_get(v, 2)));
    return 0;
}

SQInteger array_pop(HSQUIRRELVM v) {
    SQObjectPtr last;
    // Pop hands the element over to last, which keeps it alive after the array has let go of it.
    if (!self_array(v)->Pop(last)) return sq_throwerror(v, "empty array");
    return sqb_return(v, sq_realval(last));
}

SQInteger array_top(HSQUIRRELVM v) {
    SQArray *a = self_array(v);
    // "a empty": the reference's exact text, kept on purpose
    if (a->Size() == 0) return sq_throwerror(v, "top() on a empty array");
    return sqb_return(v, sq_realval(a->Top()));
}

SQInteger array_insert(HSQUIRRELVM v) {
    // The "n" in the mask also admits floats, hence the conversion before the bounds check inside
    // Insert.
    if (!self_array(v)->Insert(sqb_toint(stack_get(v, 2)), stack_get(v, 3)))
        return sq_throwerror(v, "index out of range");
    return 0;
}

SQInteger array_remove(HSQUIRRELVM v) {
    SQObjectPtr removed;
    // "idx" where insert() says "index": the reference's exact text, kept on purpose
    if (!self_array(v)->Remove(sqb_toint(stack_get(v, 2)), removed)) return sq_throwerror(v, "idx out of range");
    return sqb_return(v, sq_realval(removed));
}

SQInteger array_resize(HSQUIRRELVM v) {
    SQArray *a = self_array(v);
    SQInteger size = sqb_toint(stack_get(v, 2));
    // Both limits come before the budget check, so the difference computed there is between two
    // valid lengths.
    if (size < 0) return sq_throwerror(v, "negative size");
    if (size > SQ_MAX_ARRAY_SIZE) return sq_throwerror(v, "out of memory");
    // The cost is the number of slots added or dropped: going from 4 to 10 and from 10 to 4 both
    // cost 6.
    if (!sqb_afford(v, size > a->Size() ? size - a->Size() : a->Size() - size)) return SQ_ERROR;
    // Stays null unless a third stack value exists, so growing without a fill argument adds nulls.
    SQObjectPtr fill;
    if (sq_gettop(v) > 2) fill = stack_get(v, 3);
    // Growing may run out of memory, and no C++ exception may leave a native function, so the
    // failure becomes a script error here.
    try {
        a->Resize(size, fill);
    }
    SQ_CATCH_OOM(v, return SQ_ERROR)
    return 0;
}

SQInteger array_reverse(HSQUIRRELVM v) {
    if (!sqb_charge(v, self_array(v)->Size())) return SQ_ERROR;  // walks the array: work the budget sees
    self_array(v)->Reverse();
    return 0;
}

SQInteger array_slice(HSQUIRRELVM v) {
    if (!sqb_charge(v, self_array(v)->Size())) return SQ_ERROR;  // walks the array: work the budget sees
    SQArray *a = self_array(v);
    SQInteger len = a->Size();
    SQInteger start, end;
    // Works on the arguments from stack index 2 on and has set the error when it returns false.
    if (!sqb_slice_range(v, 2, len, start, end)) return SQ_ERROR;
    return sqb_return(v, SQObjectPtr(a->Slice(start, end)));
}

// The callbacks below may change the array they walk. As in the reference, the walk covers the
// length the array had at the start (what a callback appends is not visited); an index the
// array no longer has is skipped (the reference reads a stale slot there). map's result keeps
// the start length, null where an index was skipped.

SQInteger array_map(HSQUIRRELVM v) {
    if (!sqb_charge(v, self_array(v)->Size())) return SQ_ERROR;  // walks the array: work the budget sees
    // Owned references keep the array and the function alive during the callbacks, whatever
    // happens to the stack slots.
    SQObjectPtr self(stack_get(v, 1)), func(stack_get(v, 2));
    SQInteger n = _array(self)->Size();
    SQObjectPtr res(SQArray::Create(sqb_ss(v), n));
    // n is fixed before the first call, so elements appended by the callback are not mapped. If
    // the callback shrinks 4 elements to 2, the loop stops at 2 but the result still has length 4.
    for (SQInteger i = 0; i < n && i < _array(self)->Size(); i++) {
        SQObjectPtr arg(sq_realval(_array(self)->At(i))), out;
        if (!sqb_call(v, func, self, &arg, 1, out)) return SQ_ERROR;
        _array(res)->Set(i, out);
    }
    return sqb_return(v, res);
}

SQInteger array_apply(HSQUIRRELVM v) {
    if (!sqb_charge(v, self_array(v)->Size())) return SQ_ERROR;  // walks the array: work the budget sees
    SQObjectPtr self(stack_get(v, 1)), func(stack_get(v, 2));
    const SQInteger n = _array(self)->Size();
    for (SQInteger i = 0; i < n && i < _array(self)->Size(); i++) {
        SQObjectPtr arg(sq_realval(_array(self)->At(i))), out;
        if (!sqb_call(v, func, self, &arg, 1, out)) return SQ_ERROR;
        if (i < _array(self)->Size()) _array(self)->Set(i, out);
    }
    return 0;
}

SQInteger array_reduce(HSQUIRRELVM v) {
    if (!sqb_charge(v, self_array(v)->Size())) return SQ_ERROR;  // walks the array: work the budget sees
    SQObjectPtr self(stack_get(v, 1)), func(stack_get(v, 2));
    if (_array(self)->Size() == 0) return 0;
    SQObjectPtr args[2];
    args[0] = sq_realval(_array(self)->At(0));
    const SQInteger n = _array(self)->Size();
    for (SQInteger i = 1; i < n && i < _array(self)->Size(); i++) {
        args[1] = sq_realval(_array(self)->At(i));
        SQObjectPtr out;
        if (!sqb_call(v, func, self, args, 2, out)) return SQ_ERROR;
        args[0] = std::move(out);
    }
    return sqb_return(v, args[0]);
}

SQInteger array_filter(HSQUIRRELVM v) {
    if (!sqb_charge(v, self_array(v)->Size())) return SQ_ERROR;  // walks the array: work the budget sees
    SQObjectPtr self(stack_get(v, 1)), func(stack_get(v, 2));
    SQObjectPtr res(SQArray::Create(sqb_ss(v), 0));
    const SQInteger n = _array(self)->Size();
    for (SQInteger i = 0; i < n && i < _array(self)->Size(); i++) {
        SQObjectPtr args[2] = {SQObjectPtr(i), sq_realval(_array(self)->At(i))};
        SQObjectPtr out;
        if (!sqb_call(v, func, self, args, 2, out)) return SQ_ERROR;
        if (!sq_isfalse(out)) _array(res)->Append(args[1]);
    }
    return sqb_return(v, res);
}

SQInteger array_find(HSQUIRRELVM v) {
    if (!sqb_charge(v, self_array(v)->Size())) return SQ_ERROR;  // walks the array: work the budget sees
    SQObjectPtr self(stack_get(v, 1)), needle(stack_get(v, 2));
    for (SQInteger i = 0; i < _array(self)->Size(); i++) {
        SQObjectPtr item(sq_realval(_array(self)->At(i)));
        bool eq = false;
        if (!v->IsEqual(needle, item, eq)) return SQ_ERROR;
        if (eq) return sqb_return(v, SQObjectPtr(i));
    }
    // No match returns null, which a script can tell apart from a match at index 0.
    return 0;
}

}  // namespace

// Counts include `this`: -2 for resize makes the size required and the fill value optional. The
// mask letters follow stack order, and the null row ends the table.
const SQRegFunction sq_array_delegate_funcs[] = {
    {"len", array_len, 1, "a"},
    {"append", array_append, 2, "a"},
    {"push", array_append, 2, "a"},
    {"extend", array_extend, 2, "aa"},
    {"pop", array_pop, 1, "a"},
    {"top", array_top, 1, "a"},
    {"insert", array_insert, 3, "an"},
    {"remove", array_remove, 2, "an"},
    {"resize", array_resize, -2, "an"},
    {"reverse", array_reverse, 1, "a"},
    {"sort", sqb_array_sort, -1, "ac"},
    {"slice", array_slice, -1, "ann"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"tostring", sqb_default_tostring, 1, "."},
    {"clear", sqb_container_clear, 1, "."},
    {"map", array_map, 2, "ac"},
    {"apply", array_apply, 2, "ac"},
    {"reduce", array_reduce, 2, "ac"},
    {"filter", array_filter, 2, "ac"},
    {"find", array_find, 2, "a."},
    {nullptr, nullptr, 0, nullptr}};
