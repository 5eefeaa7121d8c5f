// Operator edge cases: wrapping, division faults, float rules, bitwise errors, comparison.
#include "script_fixture.h"

#include <cstdio>

namespace {

// One expression over the locals that Evaluates declares, with the text that print must produce or
// the error run() must append.
struct OpCase {
    const char *expr;
    const char *expected;              // printed value, or "error: ..."
    // Null means that both integer widths give the same text. For example, mx * 2 wraps to -2 at
    // either width, so it needs no second value.
    const char *expected32 = nullptr;  // where it differs with 32-bit integers
};

// Follows the integer type the library was configured with, not the pointer size of the platform.
constexpr bool kInt64 = sizeof(SQInteger) == 8;

void PrintTo(const OpCase &c, std::ostream *os) { *os << c.expr; }

// The case's place in the table and its expression in letters, digits and underscores.
std::string opCaseName(const ::testing::TestParamInfo<OpCase> &i) {
    char name[48];
    int n = std::snprintf(name, sizeof name, "%02zu", i.index);
    bool gap = true;
    for (const char *p = i.param.expr; *p && n < 40; ++p) {
        const bool word = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
        if (word && gap) name[n++] = '_';
        if (word) name[n++] = *p;
        gap = !word;
    }
    name[n] = '\0';
    return name;
}

class VmOperators : public ScriptTest, public ::testing::WithParamInterface<OpCase> {};

// The lowest integer is written as the negated maximum minus 1, because its magnitude is one more
// than the largest positive literal. t.z holds the same zero as z but is read from a table slot,
// so a fault is also checked when the operand is not a plain local.
TEST_P(VmOperators, Evaluates) {
    // operands come from locals so nothing can be folded at compile time
    std::string src = std::string(kInt64 ? "local mn = -0x7FFFFFFFFFFFFFFF - 1, mx = 0x7FFFFFFFFFFFFFFF;\n"
                                         : "local mn = -0x7FFFFFFF - 1, mx = 0x7FFFFFFF;\n") +
                      "local m1 = -1, z = 0, t = { z = 0 };\n"
                      "print(" + GetParam().expr + ");";
    const char *want = (!kInt64 && GetParam().expected32) ? GetParam().expected32 : GetParam().expected;
    EXPECT_EQ(run(src), want) << GetParam().expr;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VmOperators,
    ::testing::Values(
        OpCase{"mn / m1", "-9223372036854775808", "-2147483648"},
        OpCase{"mn % m1", "0"},
        OpCase{"mx + 1", "-9223372036854775808", "-2147483648"},
        OpCase{"mn - 1", "9223372036854775807", "2147483647"},
        OpCase{"mx * 2", "-2"},
        OpCase{"-mn", "-9223372036854775808", "-2147483648"},
        OpCase{"7 / z", "error: division by zero"},
        OpCase{"7 % z", "error: modulo by zero"},
        OpCase{"7 % t.z", "error: modulo by zero"},
        OpCase{"-7 / 2", "-3"},
        OpCase{"-7 % 2", "-1"},
        OpCase{"7 % -2", "1"},
        OpCase{"1.0 / z", "inf"},
        OpCase{"(1.0 % z).tostring().len() > 0", "true"},
        OpCase{"1 / 2.0", "0.5"},
        OpCase{"0.1 + 0.2 == 0.3", "true"},
        OpCase{"16777217.0 == 16777216.0", "true"},
        OpCase{"1.5 & 1", "error: bitwise op between 'float' and 'integer'"},
        OpCase{"1 | true", "error: bitwise op between 'integer' and 'bool'"},
        // 32-bit integers are the ARM build's: shifts by the width or more give 0 (or -1)
        OpCase{"1 << 63", "-9223372036854775808", "0"},
        OpCase{"m1 >> 70", "-1"},
        OpCase{"m1 >>> 60", "15", "0"},
        OpCase{"~z", "-1"},
        OpCase{"1 + null", "error: arith op + on between 'integer' and 'null'"},
        OpCase{"\"a\" + 1 + 2.5", "a12.5"},
        OpCase{"1 + 2 + \"a\"", "3a"},
        OpCase{"-\"s\"", "error: attempt to negate a string"},
        OpCase{"1 < {}", "error: comparison between '1' and 'table'"},
        OpCase{"null < 0", "true"},
        OpCase{"1 == 1.0", "true"},
        OpCase{"1 == true", "false"},
        OpCase{"(1 <=> 2) + \" \" + (2.5 <=> 2)", "-1 1"},
        OpCase{"5 instanceof {}", "error: cannot apply instanceof between a table and a integer"},
        // an integer literal on the right is compiled into the instruction: the same rules apply
        OpCase{"mn / -1", "-9223372036854775808", "-2147483648"},
        OpCase{"mn % -1", "0"},
        OpCase{"mx / 0", "error: division by zero"},
        OpCase{"mx % 0", "error: modulo by zero"},
        OpCase{"(z + 0.5) * 2 + \" \" + ((z + 0.5) - 2) + \" \" + ((z + 0.5) / 2) + \" \" + ((z + 2.5) % 2)",
               "1 -1.5 0.25 0.5"},
        OpCase{"\"s\" + z + 1", "s01"},
        OpCase{"(t.z ? 1 : null) + 1", "error: arith op + on between 'null' and 'integer'"},
        OpCase{"((t.z ? 1 : null) == 0) + \" \" + ((z + 1.0) == 1) + \" \" + ((z + 1.0) != 1) + \" \" + (m1 == -1)",
               "false true false true"},
        OpCase{"((z + 0.5) < 1) + \" \" + ((z + 0.5) <= 0)", "true false"},
        OpCase{"t < 1", "error: comparison between 'table' and '1'"},
        OpCase{"\"b\" >= 1", "error: comparison between 'b' and '1'"}),
    opCaseName);

// Integer literals as right operands of arithmetic and of loop and if conditions: metamethods,
// non-integer operands and errors behave as with the operand in a register.
TEST_F(ScriptTest, IntegerLiteralOperandsInStatements) {
    struct Case { const char *src; const char *expected; };
    // Results are chosen so that a wrong operand or branch changes the text. The metamethods
    // return their operator sign plus the literal, so the output shows which one ran and with
    // what. In the i % 3 and i % 4 loop only 1 and 5 fail both conditions, leaving 8 of 10. With
    // the integer on the left, 1 - v is an error although V has _sub, since the left operand is no
    // instance. The last loop starts at 27 and needs 111 steps to reach 1.
    const Case cases[] = {
        {"class V { function _add(o) { return \"+\" + o; } function _sub(o) { return \"-\" + o; }\n"
         "  function _mul(o) { return \"*\" + o; } function _div(o) { return \"/\" + o; }\n"
         "  function _modulo(o) { return \"%\" + o; } }\n"
         "local v = V(); print((v + 1) + (v - 2) + (v * 3) + (v / 4) + (v % 5));",
         "+1-2*3/4%5"},
        {"local n = 0; for (local x = 0.5; x < 3; x += 1) n++; print(n);", "3"},
        {"local s = \"x\"; while (s < 1) {}", "error: comparison between 'x' and '1'"},
        {"local c = 0; for (local i = 0; i < 10; i++) if (i % 3 == 0 || i % 4 != 1) c++; print(c);", "8"},
        {"local i = 10, c = 0; while (i >= -2) { i -= 3; c++; } print(c + \" \" + i);", "5 -5"},
        // the integer on the left
        {"local x = 5, f = 0.25, s = \"a\", n = null; class V { function _sub(o) { return \"V\"; } } local v = V();\n"
         "print((3 * x + 1) + \" \" + (1 - x) + \" \" + (10 + x) + \" \" + (2 - f) + \" \" + (4 * f) + \" \" + (1 + s) + \" \");\n"
         "try { print(1 - v); } catch (e) print(e + \"|\"); try { print(1 + n); } catch (e) print(e + \"|\");\n"
         "try { print(2 * s); } catch (e) print(e);",
         "16 -4 15 1.75 1 1a arith op - on between 'integer' and 'instance'|"
         "arith op + on between 'integer' and 'null'|arith op * on between 'integer' and 'string'"},
        {"local s = \"\"; foreach (v in [1, 1.0, \"1\", null, 2, true]) {\n"
         "  if (v == 1) s += \"e\"; else s += \"n\"; if (v != 1) s += \"N\"; else s += \"E\"; }\n"
         "local x = 27, c = 0; while (x != 1) { if (x % 2 == 0) x = x / 2; else x = 3 * x + 1; c++; } print(s + \" \" + c);",
         "eEeEnNnNnNnN 111"},
    };
    // The cases share one VM, but run() clears the captured text first, so each comparison sees
    // only its own script's output.
    for (const Case &c : cases) EXPECT_EQ(run(c.src), c.expected) << c.src;
}

}  // namespace

// Floats compare by value wherever two values are compared for equality (the product's rule,
// not the reference's bits): 0.0 and -0.0 are equal, NaN equals nothing, itself included. In
// values, in jumps on two registers and on a literal, in find, switch and table keys.
TEST_F(ScriptTest, FloatEqualityIsByValueInEveryForm) {
    struct Case { const char *src; const char *expected; };
    const Case cases[] = {
        {"local z = 0.0, nz = -0.0; print((z == nz) + \" \" + (z != nz) + \" \" + (nz == 0) + \" \" + (nz != 0));",
         "true false true false"},
        {"local n = 0.0 / 0.0; print((n == n) + \" \" + (n != n) + \" \" + (n == 1.0) + \" \" + (n != 1));",
         "false true false true"},
        {"local z = 0.0, nz = -0.0, n = 0.0 / 0.0, s = \"\";\n"
         "if (z == nz) s += \"a\"; if (z != nz) s += \"b\"; if (n == n) s += \"c\"; if (n != n) s += \"d\";\n"
         "if (nz == 0.0) s += \"e\"; if (nz != 0.0) s += \"f\"; if (n == 0.0) s += \"g\"; if (n != 0.0) s += \"h\";\n"
         "if (nz == 0) s += \"i\"; if (n != 0) s += \"j\"; print(s);",
         "adehij"},
        {"local n = 0.0 / 0.0; print([0.0, 1.5].find(-0.0) + \" \" + ([n].find(n) == null));", "0 true"},
        {"switch (-0.0) { case 0.0: print(\"zero\"); break; default: print(\"other\"); }", "zero"},
        {"local t = {}; t[0.0] <- 1; t[-0.0] <- 2; print(t.len() + \" \" + t[0.0]);", "1 2"},
        {"print((-0.0 <=> 0.0) + \" \" + (-0.0 < 0.0) + \" \" + (-0.0 >= 0.0));", "0 false true"},
    };
    for (const Case &c : cases) EXPECT_EQ(run(c.src), c.expected) << c.src;
}
