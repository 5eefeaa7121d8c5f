// Methods of integers, floats and bools (tointeger, tofloat, tostring, tochar, weakref), and the
// conversions between numbers and text that they and the string methods use.
#include "baselib/base_helpers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr SQInteger kIntMax = std::numeric_limits<SQInteger>::max();
constexpr SQInteger kIntMin = std::numeric_limits<SQInteger>::min();

bool is_blank(SQChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(SQChar c) { return c >= '0' && c <= '9'; }

int digit_value(SQChar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// The decimal number at s[i] (after blanks and sign): digits [. digits] [e [sign] digits].
// Returns the index just past it, or i when no digit starts it.
SQInteger scan_decimal(const SQChar *s, SQInteger len, SQInteger i) {
    SQInteger start = i, ndigits = 0;
    while (i < len && is_digit(s[i])) { i++; ndigits++; }
    if (i < len && s[i] == '.') {
        SQInteger j = i + 1, nfrac = 0;
        while (j < len && is_digit(s[j])) { j++; nfrac++; }
        if (ndigits + nfrac > 0) { i = j; ndigits += nfrac; }
    }
    if (ndigits == 0) return start;
    if (i < len && (s[i] == 'e' || s[i] == 'E')) {
        SQInteger j = i + 1;
        if (j < len && (s[j] == '+' || s[j] == '-')) j++;
        if (j < len && is_digit(s[j])) {
            while (j < len && is_digit(s[j])) j++;
            i = j;
        }
    }
    return i;
}

bool matches_word(const SQChar *s, SQInteger len, SQInteger i, const char *word) {
    for (; *word; word++, i++)
        if (i >= len || (s[i] | 0x20) != *word) return false;
    return true;
}

// A hexadecimal float after "0x": hex digits [. hex digits] [p [sign] digits]. Returns the index
// past it (i when no hex digit is there). Digits beyond the 15th only move the exponent and
// mark the value inexact, so the one rounding to double is still correct.
SQInteger scan_hex_float(const SQChar *s, SQInteger len, SQInteger i, double &value) {
    uint64_t mant = 0;
    int exp = 0, kept = 0;
    bool any = false, sticky = false;
    auto digit = [&](int dv, bool fraction) {
        any = true;
        if (kept < 15) {
            if (mant != 0 || dv != 0) kept++;
            mant = mant * 16 + (uint64_t)dv;
            if (fraction) exp -= 4;
        } else {
            if (dv != 0) sticky = true;
            if (!fraction) exp += 4;
        }
    };
    while (i < len && digit_value(s[i]) < 16) digit(digit_value(s[i++]), false);
    if (i < len && s[i] == '.' && (any || (i + 1 < len && digit_value(s[i + 1]) < 16))) {
        i++;
        while (i < len && digit_value(s[i]) < 16) digit(digit_value(s[i++]), true);
    }
    if (!any) return i;
    if (i < len && (s[i] == 'p' || s[i] == 'P')) {
        SQInteger j = i + 1;
        bool neg = false;
        if (j < len && (s[j] == '+' || s[j] == '-')) { neg = s[j] == '-'; j++; }
        if (j < len && is_digit(s[j])) {
            long e = 0;
            while (j < len && is_digit(s[j])) { if (e < 100000) e = e * 10 + (s[j] - '0'); j++; }
            exp += (int)(neg ? -e : e);
            i = j;
        }
    }
    if (sticky) mant |= 1;
    value = std::ldexp((double)mant, exp);
    return i;
}

// What the C library's strtod reads from the start of s[0, len): blanks, a sign, then a decimal
// or hexadecimal number, "inf", "infinity" or "nan[(chars)]", letter case ignored. False when
// nothing is read.
bool read_c_double(const SQChar *s, SQInteger len, double &out) {
    SQInteger i = 0;
    while (i < len && is_blank(s[i])) i++;
    bool negative = false;
    if (i < len && (s[i] == '+' || s[i] == '-')) { negative = s[i] == '-'; i++; }
    double v = 0;
    if (i + 1 < len && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        scan_hex_float(s, len, i + 2, v) > i + 2) {
        // the hexadecimal value is in v
    } else if (matches_word(s, len, i, "inf")) {
        v = std::numeric_limits<double>::infinity();
    } else if (matches_word(s, len, i, "nan")) {
        v = std::numeric_limits<double>::quiet_NaN();
    } else {
        SQInteger end = scan_decimal(s, len, i);
        if (end == i) return false;
        std::string text(s + i, (size_t)(end - i));
        v = std::strtod(text.c_str(), nullptr);
    }
    out = negative ? -v : v;
    return true;
}

// The text as C string functions see it: up to the first NUL.
SQInteger c_length(const SQChar *s, SQInteger len) {
    for (SQInteger i = 0; i < len; i++)
        if (s[i] == 0) return i;
    return len;
}

// A '.' anywhere makes the text a float; so does an 'e' or 'E' while e is no digit of the base.
bool looks_like_float(const SQChar *s, SQInteger len, SQInteger base) {
    for (SQInteger i = 0; i < len; i++)
        if (s[i] == '.' || (base <= 13 && (s[i] == 'e' || s[i] == 'E'))) return true;
    return false;
}

// Digits of base `base` from s[i]; saturates at the integer range.
bool read_digits(const SQChar *s, SQInteger len, SQInteger i, SQInteger base, bool negative, SQInteger &out) {
    SQUnsignedInteger limit = negative ? (SQUnsignedInteger)kIntMax + 1u : (SQUnsignedInteger)kIntMax;
    SQUnsignedInteger acc = 0;
    bool any = false, saturated = false;
    for (; i < len; i++) {
        int dv = digit_value(s[i]);
        if (dv >= base) break;
        any = true;
        if (saturated) continue;
        if (acc > (limit - (SQUnsignedInteger)dv) / (SQUnsignedInteger)base) { acc = limit; saturated = true; continue; }
        acc = acc * (SQUnsignedInteger)base + (SQUnsignedInteger)dv;
    }
    if (!any) return false;
    if (negative) out = acc == (SQUnsignedInteger)kIntMax + 1u ? kIntMin : -(SQInteger)acc;
    else out = (SQInteger)acc;
    return true;
}

// Truncates toward zero. NaN and out-of-range values give what the target's own conversion
// instruction gives: the lowest integer on x86, saturation (NaN: 0) elsewhere. The bounds
// are exact powers of two.
SQInteger double_to_int(double d) {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    if (std::isnan(d) || d >= -(double)kIntMin || d < (double)kIntMin) return kIntMin;
#else
    if (std::isnan(d)) return 0;
    if (d >= -(double)kIntMin) return kIntMax;
    if (d <= (double)kIntMin) return kIntMin;
#endif
    return (SQInteger)d;
}

}  // namespace

SQInteger sqb_float_to_int(SQFloat f) {
    return double_to_int((double)f);
}

namespace {

// What strtol reads: blanks, a sign, an optional 0x for base 16 (base 0: 0x means 16, a leading
// 0 means 8, else 10), digits; saturating at the integer range.
bool read_c_integer(const SQChar *s, SQInteger len, SQInteger base, SQInteger &out) {
    if (base != 0 && (base < 2 || base > 36)) {  // strtol refuses the base and reads nothing
        out = 0;
        return true;
    }
    SQInteger i = 0;
    while (i < len && is_blank(s[i])) i++;
    bool negative = false;
    if (i < len && (s[i] == '+' || s[i] == '-')) { negative = s[i] == '-'; i++; }
    bool hex_prefix = i + 2 < len && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && digit_value(s[i + 2]) < 16;
    if (base == 0) base = hex_prefix ? 16 : (i < len && s[i] == '0') ? 8 : 10;
    if (base == 16 && hex_prefix) i += 2;
    return read_digits(s, len, i, base, negative, out);
}

}  // namespace

bool sqb_str_to_integer(const SQChar *s, SQInteger len, SQInteger base, SQInteger &out) {
    len = c_length(s, len);
    if (looks_like_float(s, len, base)) {
        double d;
        if (!read_c_double(s, len, d)) return false;
        out = sqb_float_to_int((SQFloat)d);
        return true;
    }
    return read_c_integer(s, len, base, out);
}

bool sqb_str_to_float(const SQChar *s, SQInteger len, SQFloat &out) {
    len = c_length(s, len);
    if (looks_like_float(s, len, 10)) {
        double d;
        if (!read_c_double(s, len, d)) return false;
        out = (SQFloat)d;
        return true;
    }
    SQInteger i;
    if (!read_c_integer(s, len, 10, i)) return false;
    out = (SQFloat)i;
    return true;
}

namespace {

SQInteger number_tointeger(HSQUIRRELVM v) {
    const SQObjectPtr &o = stack_get(v, 1);
    SQInteger i = sqtype(o) == OT_FLOAT ? sqb_float_to_int(_float(o)) : _integer(o);
    return sqb_return(v, SQObjectPtr(i));
}

SQInteger number_tofloat(HSQUIRRELVM v) {
    const SQObjectPtr &o = stack_get(v, 1);
    SQFloat f = sqtype(o) == OT_FLOAT ? _float(o) : (SQFloat)_integer(o);
    return sqb_return(v, SQObjectPtr(f));
}

SQInteger number_tochar(HSQUIRRELVM v) {
    SQChar c = (SQChar)sqb_toint(stack_get(v, 1));
    return sqb_return(v, SQObjectPtr(sqb_ss(v)->Str(&c, 1)));
}

}  // namespace

const SQRegFunction sq_number_delegate_funcs[] = {
    {"tointeger", number_tointeger, 1, "n|b"},
    {"tofloat", number_tofloat, 1, "n|b"},
    {"tostring", sqb_default_tostring, 1, "."},
    {"tochar", number_tochar, 1, "n|b"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};
