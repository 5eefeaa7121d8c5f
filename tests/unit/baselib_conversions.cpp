// String to number conversion edges of the base library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "baselib/base_helpers.h"

namespace {

// Both limits follow the width of SQInteger, so the tables below serve either build.
// "9223372036854775807" is exactly kMax with 64-bit integers and saturates to kMax with 32-bit
// ones.
constexpr SQInteger kMax = std::numeric_limits<SQInteger>::max();
constexpr SQInteger kMin = std::numeric_limits<SQInteger>::min();
// A float beyond the integer range (and NaN) converts as the target's instruction does.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
constexpr SQInteger kFloatOver = kMin;
// The x86 conversion instructions answer the lowest integer for a value out of range and for NaN
// alike, so even a large positive float turns negative.
constexpr SQInteger kFloatNaN = kMin;
#else
constexpr SQInteger kFloatOver = kMax;
// Targets that saturate, such as 64-bit ARM, give the nearest limit for an overflow and 0 for NaN,
// so here the two cases differ.
constexpr SQInteger kFloatNaN = 0;
#endif

struct IntCase {
    const char *text;
    SQInteger base;
    bool ok;
    // Compared only when the conversion is expected to succeed and does; in rows with ok false it
    // is a filler.
    SQInteger value;
};

TEST(BaselibStringToInteger, LenientPrefixSaturationAndBases) {
    // Reading stops at the first character that is no digit of the base: "102" in base 2 gives
    // binary 10, which is 2. "2" in base 2 has no digit at all and fails.
    const IntCase cases[] = {
        {"42", 10, true, 42},
        {" \t\n 7", 10, true, 7},
        {"+8", 10, true, 8},
        {"-17xyz", 10, true, -17},
        {"5e", 10, true, 5},          // exponent without digits is not part of the number
        {"1.5e+2", 10, true, 150},
        {"+.5", 10, true, 0},
        {"9223372036854775807", 10, true, kMax},
        {"-9223372036854775808", 10, true, kMin},
        {"99999999999999999999", 10, true, kMax},
        {"-99999999999999999999", 10, true, kMin},
        {"1e30", 10, true, kFloatOver},
        {"-1e30", 10, true, kMin},
        {"0x1F", 10, true, 0},
        {"", 10, false, 0},
        {"-", 10, false, 0},
        {".", 10, false, 0},
        {"e5", 10, false, 0},
        {"inf", 10, false, 0},
        {"nan", 10, false, 0},
        {"+ 1", 10, false, 0},
        {"ff", 16, true, 255},
        {" -0x10", 16, true, -16},
        {"0x", 16, true, 0},           // the 0 is read, the x ends the number
        {"z", 36, true, 35},
        {"102", 2, true, 2},
        {"2", 2, false, 0},
        {"ffffffffffffffffffff", 16, true, kMax},
        // A '.' anywhere, or an e while e is no digit of the base, reads the text as strtod does.
        {"0x1Fe", 10, true, 510},
        {"0x1f.8", 10, true, 31},
        {"12abc.", 16, true, 12},
        {"abc.", 16, false, 0},
        {"1e5", 13, true, 100000},
        {"1e5", 14, true, 1},
        {"1e5", 16, true, 485},
        {"16777217.5", 10, true, 16777218},  // through a single-precision float
        {"inf.", 10, true, kFloatOver},
        {"nan.", 10, true, kFloatNaN},
        // base 0 takes it from the prefix
        {"0x10", 0, true, 16},
        {"010", 0, true, 8},
        {"08", 0, true, 0},
        {"12", 0, true, 12},
        // bases beyond 2..36 read 0, unless the text is a float
        {"10", 1, true, 0},
        {"", 37, true, 0},
        {"1.5", -2, true, 1},
    };
    for (const IntCase &c : cases) {
        // No row expects this value, so a conversion that reports success without writing its
        // result shows up as a mismatch.
        SQInteger out = -12345;
        bool ok = sqb_str_to_integer(c.text, (SQInteger)std::strlen(c.text), c.base, out);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << "\" base " << c.base;
        if (ok && c.ok) { EXPECT_EQ(out, c.value) << '"' << c.text << "\" base " << c.base; }
    }
}

TEST(BaselibStringToInteger, StopsAtTheGivenLengthOrANul) {
    // The literal is split because an octal escape takes up to three digits: unsplit, the NUL and
    // the 34 after it would merge into the single character \034.
    const char text[] = "12\0" "34.5";
    SQInteger out = 0;
    // The length of 7 reaches past the NUL to the final 5, so only the NUL can end the number at
    // 12. Further down, a length of 3 cuts "123456" to 123 without one.
    ASSERT_TRUE(sqb_str_to_integer(text, 7, 10, out));
    EXPECT_EQ(out, 12);
    SQFloat f = 0;
    ASSERT_TRUE(sqb_str_to_float(text, 7, f));
    EXPECT_EQ(f, 12.0f);
    ASSERT_TRUE(sqb_str_to_integer("123456", 3, 10, out));
    EXPECT_EQ(out, 123);
}

TEST(BaselibStringToFloat, LenientPrefixAndLimits) {
    struct FloatCase {
        const char *text;
        bool ok;
        double value;
    };
    // In "0x1Fdelta" the e makes the text look like a float, and the hexadecimal digits run up to
    // the l: 0x1FDE is 8158. "0x1p3" has neither a dot nor an e, so it ends at the x and gives 0,
    // while the dot in "0x1p-3." lets the exponent count: 1 / 8 = 0.125.
    const FloatCase cases[] = {
        {"3.75", true, 3.75}, {"2.", true, 2.0}, {".5", true, 0.5}, {"-2.5e1x", true, -25.0},
        {"5e", true, 5.0},    {"1,5", true, 1.0}, {"0x1F", true, 0.0}, {".e1", false, 0},
        {"", false, 0},       {"abc", false, 0},
        // hexadecimal floats once the text looks like a float
        {"0x1Fdelta", true, 8158.0}, {"0x.8", true, 0.5}, {"0x1p-3.", true, 0.125},
        {"-0X1P+4e", true, -16.0},   {"0x1p3", true, 0.0}, {"0x.", true, 0.0},
        {"0x1.8p1", true, 3.0},      {"inf", false, 0},    {"-0", true, 0.0},
    };
    for (const FloatCase &c : cases) {
        SQFloat out = -1;
        bool ok = sqb_str_to_float(c.text, (SQInteger)std::strlen(c.text), out);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
        if (ok && c.ok) { EXPECT_FLOAT_EQ(out, (SQFloat)c.value) << '"' << c.text << '"'; }
    }
    SQFloat big = 0;
    // Overflow counts as success and yields infinity, unlike the integer reader, which saturates.
    ASSERT_TRUE(sqb_str_to_float("1e999", 5, big));
    EXPECT_TRUE(std::isinf(big));
    SQFloat v = 0;
    // The trailing dot is what admits the word; a bare "inf" fails in the table above.
    ASSERT_TRUE(sqb_str_to_float("-Infinity.", 10, v));
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_TRUE(sqb_str_to_float("NaN(x).", 7, v));
    EXPECT_TRUE(std::isnan(v));
    ASSERT_TRUE(sqb_str_to_float("-0", 2, v));  // an integer: no negative zero
    // The table cannot show this, since -0.0 compares equal to 0.0; only the sign bit tells them
    // apart.
    EXPECT_FALSE(std::signbit(v));
}

// The fraction is dropped towards zero, so -2.9 gives -2 and not -3. 1e30 lies beyond even the
// 64-bit range, about 9.2e18, so the same inputs overflow at either integer width.
TEST(BaselibFloatToInteger, TruncatesAndHandlesOutOfRange) {
    EXPECT_EQ(sqb_float_to_int(2.9f), 2);
    EXPECT_EQ(sqb_float_to_int(-2.9f), -2);
    EXPECT_EQ(sqb_float_to_int(1e30f), kFloatOver);
    EXPECT_EQ(sqb_float_to_int(-1e30f), kMin);
    EXPECT_EQ(sqb_float_to_int(std::numeric_limits<SQFloat>::infinity()), kFloatOver);
    EXPECT_EQ(sqb_float_to_int(std::numeric_limits<SQFloat>::quiet_NaN()), kFloatNaN);
}

}  // namespace
