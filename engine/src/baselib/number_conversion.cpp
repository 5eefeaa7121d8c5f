// Conversions between numbers and text used by the number and string methods.
#include "baselib/base_helpers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Parses integers and floats from length-bounded text and narrows doubles to integers. Base 10
// text first goes through scan_decimal, which marks the number's span; a plain integer is then
// read digit by digit, while a fraction or exponent goes through strtod and double_to_int. Other
// bases go straight to read_digits. Text after the number is ignored, and a parse fails only when
// no digit is found.
constexpr SQInteger kIntMax = std::numeric_limits<SQInteger>::max();
constexpr SQInteger kIntMin = std::numeric_limits<SQInteger>::min();

bool is_blank(SQChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(SQChar c) { return c >= '0' && c <= '9'; }

int digit_value(SQChar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 exceeds every base up to 36, so read_digits stops at such a character.
    return 99;
}

// The decimal number at the start of s (after blanks): [sign] digits [. digits] [e [sign] digits].
struct DecimalSpan {
    SQInteger begin = 0, end = 0;  // the number's text, sign included
    bool negative = false;
    bool integral = true;          // no fraction and no exponent
};

bool scan_decimal(const SQChar *s, SQInteger len, DecimalSpan &d) {
    SQInteger i = 0;
    while (i < len && is_blank(s[i])) i++;
    d.begin = i;
    if (i < len && (s[i] == '+' || s[i] == '-')) { d.negative = s[i] == '-'; i++; }
    SQInteger ndigits = 0;
    while (i < len && is_digit(s[i])) { i++; ndigits++; }
    if (i < len && s[i] == '.') {
        SQInteger j = i + 1, nfrac = 0;
        while (j < len && is_digit(s[j])) { j++; nfrac++; }
        // One digit on either side of the point is enough: "5." and ".5" pass, a lone "." does
        // not. Even "5." counts as non-integral.
        if (ndigits + nfrac > 0) { i = j; ndigits += nfrac; d.integral = false; }
    }
    if (ndigits == 0) return false;
    if (i < len && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is tried with j and taken only if a digit follows, so "2e+" ends after the
        // 2 and stays integral.
        SQInteger j = i + 1;
        if (j < len && (s[j] == '+' || s[j] == '-')) j++;
        if (j < len && is_digit(s[j])) {
            while (j < len && is_digit(s[j])) j++;
            i = j;
            d.integral = false;
        }
    }
    d.end = i;
    return true;
}

double span_to_double(const SQChar *s, const DecimalSpan &d) {
    // The copy gives strtod a terminator and hides what follows the span: for "0x10" the span is
    // "0", which strtod would otherwise read as 16.
    std::string text(s + d.begin, (size_t)(d.end - d.begin));
    return std::strtod(text.c_str(), nullptr);
}

// Digits of base `base` from s[i]; saturates at the integer range.
bool read_digits(const SQChar *s, SQInteger len, SQInteger i, SQInteger base, bool negative, SQInteger &out) {
    // The negative range reaches one further than the positive one.
    SQUnsignedInteger limit = negative ? (SQUnsignedInteger)kIntMax + 1u : (SQUnsignedInteger)kIntMax;
    SQUnsignedInteger acc = 0;
    bool any = false, saturated = false;
    for (; i < len; i++) {
        int dv = digit_value(s[i]);
        if (dv >= base) break;
        any = true;
        if (saturated) continue;
        // Tests before multiplying, so acc cannot wrap. With a limit of 127 in base 10 and acc 12,
        // digit 7 passes (120 / 10 = 12) and digit 8 saturates (119 / 10 = 11).
        if (acc > (limit - (SQUnsignedInteger)dv) / (SQUnsignedInteger)base) { acc = limit; saturated = true; continue; }
        acc = acc * (SQUnsignedInteger)base + (SQUnsignedInteger)dv;
    }
    if (!any) return false;
    // The magnitude of kIntMin does not fit in SQInteger, so it cannot be cast and then negated.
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
    // Casting an out-of-range double is undefined in C++, so the checks above must come first.
    return (SQInteger)d;
}

}  // namespace

SQInteger sqb_float_to_int(SQFloat f) {
    return double_to_int((double)f);
}

bool sqb_str_to_integer(const SQChar *s, SQInteger len, SQInteger base, SQInteger &out) {
    if (base == 10) {
        DecimalSpan d;
        if (!scan_decimal(s, len, d)) return false;
        if (!d.integral) {
            out = double_to_int(span_to_double(s, d));
            return true;
        }
        SQInteger i = d.begin;
        if (s[i] == '+' || s[i] == '-') i++;
        // Integral text avoids double, which would round large 64-bit values.
        return read_digits(s, d.end, i, 10, d.negative, out);
    }
    SQInteger i = 0;
    while (i < len && is_blank(s[i])) i++;
    bool negative = false;
    if (i < len && (s[i] == '+' || s[i] == '-')) { negative = s[i] == '-'; i++; }
    // The prefix is skipped only when a hex digit follows: "0x1F" gives 31, while "0xg" gives 0
    // from its leading zero.
    if (base == 16 && i + 2 < len && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        digit_value(s[i + 2]) < 16)
        i += 2;
    return read_digits(s, len, i, base, negative, out);
}

bool sqb_str_to_float(const SQChar *s, SQInteger len, SQFloat &out) {
    DecimalSpan d;
    if (!scan_decimal(s, len, d)) return false;
    out = (SQFloat)span_to_double(s, d);
    return true;
}
