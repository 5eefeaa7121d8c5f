// Methods of strings: len, tointeger, tofloat, tostring, slice, find, tolower, toupper, weakref.
#include "baselib/base_helpers.h"

#include <string_view>

namespace {

// Implements the string methods, each reading its string from stack slot 1 and returning a new
// value, since the source string is never modified. Optional arguments are detected from the stack
// height, in which the string itself counts as one. Slicing and case mapping share sqb_slice_range
// for their bounds, and text is handled by explicit length throughout.
SQInteger string_len(HSQUIRRELVM v) { return sqb_return(v, SQObjectPtr(_string(stack_get(v, 1))->_len)); }

SQInteger string_tointeger(HSQUIRRELVM v) {
    const SQObjectPtr &s = stack_get(v, 1);
    SQInteger base = sq_gettop(v) > 1 ? sqb_toint(stack_get(v, 2)) : 10;
    SQInteger out;
    if (!sqb_str_to_integer(_stringval(s), _string(s)->_len, base, out)) return sq_throwerror(v, "cannot convert the string");
    return sqb_return(v, SQObjectPtr(out));
}

SQInteger string_tofloat(HSQUIRRELVM v) {
    const SQObjectPtr &s = stack_get(v, 1);
    SQFloat out;
    if (!sqb_str_to_float(_stringval(s), _string(s)->_len, out)) return sq_throwerror(v, "cannot convert the string");
    return sqb_return(v, SQObjectPtr(out));
}

SQInteger string_slice(HSQUIRRELVM v) {
    SQObjectPtr self(stack_get(v, 1));
    SQInteger len = _string(self)->_len;
    SQInteger start, end;
    if (!sqb_slice_range(v, 2, len, start, end)) return SQ_ERROR;
    // end is exclusive: start 1 and end 3 on "hello" give "el".
    return sqb_return(v, SQObjectPtr(sqb_ss(v)->Str(_stringval(self) + start, end - start)));
}

SQInteger string_find(HSQUIRRELVM v) {
    // The charge is one unit per 16 characters of the searched string, so a shorter string charges
    // 0. It comes before the scan so that a refused charge stops the work.
    if (!sqb_charge(v, _string(stack_get(v, 1))->_len >> 4)) return SQ_ERROR;  // a scan: work the budget sees
    const SQObjectPtr &self = stack_get(v, 1);
    const SQObjectPtr &sub = stack_get(v, 2);
    SQInteger len = _string(self)->_len;
    SQInteger start = sq_gettop(v) > 2 ? sqb_toint(stack_get(v, 3)) : 0;
    // A start at or past the end gives null even for an empty substring, so searching an empty
    // string finds nothing.
    if (start < 0 || start >= len) return sqb_return(v, SQObjectPtr());
    std::string_view hay(_stringval(self), (size_t)len);
    // The views carry lengths, so embedded NULs are compared like other characters. The position
    // found counts from the beginning of the string, not from start.
    size_t pos = hay.find(std::string_view(_stringval(sub), (size_t)_string(sub)->_len), (size_t)start);
    if (pos == std::string_view::npos) return sqb_return(v, SQObjectPtr());
    return sqb_return(v, SQObjectPtr((SQInteger)pos));
}

// ASCII-only case mapping of the range [start, end) (the whole string by default); other
// bytes are copied unchanged.
SQInteger string_map_case(HSQUIRRELVM v, bool upper) {
    SQObjectPtr self(stack_get(v, 1));
    SQInteger len = _string(self)->_len;
    SQInteger start, end;
    if (!sqb_slice_range(v, 2, len, start, end)) return SQ_ERROR;
    // The scratch buffer belongs to the shared state, so it is turned into a string before
    // anything else can ask for it.
    SQChar *buf = sqb_ss(v)->GetScratchPad(len + 1);
    const SQChar *src = _stringval(self);
    for (SQInteger i = 0; i < len; i++) {
        SQChar c = src[i];
        // Characters outside the range are still copied, because the result keeps the full length:
        // tolower with range 1 to 3 turns "HELLO" into "HelLO".
        if (i < start || i >= end) { buf[i] = c; continue; }
        if (upper && c >= 'a' && c <= 'z') c = (SQChar)(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z') c = (SQChar)(c - 'A' + 'a');
        buf[i] = c;
    }
    return sqb_return(v, SQObjectPtr(sqb_ss(v)->Str(buf, len)));
}

SQInteger string_tolower(HSQUIRRELVM v) { return string_map_case(v, false); }
SQInteger string_toupper(HSQUIRRELVM v) { return string_map_case(v, true); }

}  // namespace

// Counts include the string itself, and a negative count is a minimum: find at -2 requires the
// substring and leaves start optional.
const SQRegFunction sq_string_delegate_funcs[] = {
    {"len", string_len, 1, "s"},
    {"tointeger", string_tointeger, -1, "sn"},
    {"tofloat", string_tofloat, 1, "s"},
    {"tostring", sqb_default_tostring, 1, "."},
    {"slice", string_slice, -1, "snn"},
    {"find", string_find, -2, "ssn"},
    {"tolower", string_tolower, -1, "snn"},
    {"toupper", string_toupper, -1, "snn"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};
