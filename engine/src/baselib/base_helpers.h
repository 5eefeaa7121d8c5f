// Helpers shared by the base library's natives (globals and default delegates).
#pragma once

#include "vm/vm.h"

// Builds one native closure from a registration entry (name, parameter count and type mask).
SQNativeClosure *sqb_make_native(SQSharedState *ss, const SQRegFunction &reg);

// Pushes o and returns 1, the native convention for "one return value". (Push copes with o
// living in the stack it grows.)
inline SQInteger sqb_return(HSQUIRRELVM v, const SQObjectPtr &o) {
    v->Push(o);
    return 1;
}

inline SQSharedState *sqb_ss(HSQUIRRELVM v) { return v->_sharedstate; }

// Charges work that runs no instructions to the instruction budget, if one is set; false
// (error raised) when that exhausts it, so that the native stops before doing the work.
inline bool sqb_charge(HSQUIRRELVM v, SQInteger work) {
    SQSharedState *ss = v->_sharedstate;
    if (!ss->_budgeton) return true;
    ss->Charge(work);
    if (ss->_budget >= 0) return true;
    ss->_budget = 0;
    v->Raise_Error("instruction budget exceeded");
    return false;
}

// The check of sqb_charge without the charge, for work whose array or table method charges
// it: false (error raised) when that work would exhaust the budget.
inline bool sqb_afford(HSQUIRRELVM v, SQInteger work) {
    SQSharedState *ss = v->_sharedstate;
    if (!ss->_budgeton || work <= ss->_budget) return true;
    ss->_budget = 0;
    v->Raise_Error("instruction budget exceeded");
    return false;
}

// Integer value of a number argument (floats truncate toward zero, saturating).
SQInteger sqb_float_to_int(SQFloat f);
inline SQInteger sqb_toint(const SQObject &o) {
    return sqtype(o) == OT_FLOAT ? sqb_float_to_int(_float(o)) : _integer(o);
}

// Range of slice(start, end) over len items, from the optional arguments at stack
// positions first and first + 1; negative values count from the end. False (error raised)
// when the end lies before the start or the range leaves 0..len.
bool sqb_slice_range(HSQUIRRELVM v, SQInteger first, SQInteger len, SQInteger &start, SQInteger &end);

// Lenient string to number conversion, as the C library reads numbers: a text holding a '.'
// anywhere, or an 'e'/'E' while e is no digit of the base, is read as strtod reads it
// (decimal, hexadecimal, inf, nan) and truncated for an integer; any other text as strtol
// reads it in the base (0: from the prefix; bases beyond 2..36 read 0), saturating. The rest of the text is ignored;
// a NUL ends it. False when no number starts the text (after blanks and sign).
bool sqb_str_to_integer(const SQChar *s, SQInteger len, SQInteger base, SQInteger &out);
bool sqb_str_to_float(const SQChar *s, SQInteger len, SQFloat &out);

// Calls func with 'this' and nargs arguments; the result lands in res. The error handler is
// not run. False on error (the error is in v->_lasterror).
bool sqb_call(HSQUIRRELVM v, const SQObjectPtr &func, const SQObjectPtr &thisobj, const SQObjectPtr *args,
              SQInteger nargs, SQObjectPtr &res);

// Pushes onto v the table {func, src, line, locals} describing call level `level` of target
// (0 = the innermost frame), or null past the last frame. Returns 1.
SQInteger sqb_push_stackinfos(HSQUIRRELVM v, HSQUIRRELVM target, SQInteger level);

// Natives every delegate shares.
SQInteger sqb_default_tostring(HSQUIRRELVM v);
SQInteger sqb_default_weakref(HSQUIRRELVM v);
SQInteger sqb_container_clear(HSQUIRRELVM v);  // clear() of tables and arrays
