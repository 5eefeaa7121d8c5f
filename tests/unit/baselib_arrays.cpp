// Array methods under hostile input: inconsistent or mutating comparators, absurd sizes.
#include "script_fixture.h"

namespace {

using BaselibArrays = ScriptTest;

// 300 distinct values in scrambled order, sorted with `cmp`; prints the error (if any), the length
// and whether the array still holds exactly them (checked by sorting a copy naturally).
std::string sort_with(const char *cmp) {
    return std::string(
               "local a = []; for (local i = 0; i < 300; i++) a.push((i * 7919) % 300);\n"
               "local seed = 17;\n"
               "function rnd() { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; }\n"
               "try { a.sort(") +
           cmp +
           "); } catch (e) print(e + \" \");\n"
           "local b = clone a; b.sort();\n"
           "local ok = true; foreach (i, x in b) if (x != i) ok = false;\n"
           "print(a.len() + \" \" + ok);\n";
}

// The sort only swaps elements: whatever the comparator answers, they all stay.
TEST_F(BaselibArrays, SortSurvivesInconsistentComparators) {
    struct Case { const char *cmp, *expected; };
    const Case cases[] = {
        {"@(x, y) 1", "300 true"},
        {"@(x, y) -1", "inconsistent compare function 300 true"},
        {"@(x, y) rnd() % 3 - 1", "inconsistent compare function 300 true"},
        {"@(x, y) (x + y) % 3 - 1", "inconsistent compare function 300 true"},
        {"@(x, y) x > 150 ? y <=> x : x <=> y", "300 true"},
        {"@(x, y) 0.5", "300 true"},
    };
    for (const Case &c : cases) EXPECT_EQ(run(sort_with(c.cmp)), c.expected) << c.cmp;
}

// Growth leaves the sorted part in place; a shrink ends the sort with an error.
TEST_F(BaselibArrays, SortWithComparatorThatChangesTheArray) {
    struct Case { const char *cmp, *expected; };
    const Case cases[] = {
        {"function(x, y) { a.clear(); return x <=> y; }", "array resized during sort 0 true"},
        {"function(x, y) { a.push(x); return x <=> y; }", "4942 false"},
        {"function(x, y) { if (a.len()) a.remove(0); return x <=> y; }", "array resized during sort 299 false"},
        {"function(x, y) { a.resize(1000, -1); return x <=> y; }", "1000 false"},
    };
    for (const Case &c : cases) EXPECT_EQ(run(sort_with(c.cmp)), c.expected) << c.cmp;
}

TEST_F(BaselibArrays, FailedSortKeepsEveryElement) {
    EXPECT_EQ(run("local a = []; for (local i = 0; i < 100; i++) a.push(99 - i);\n"
                  "local n = 0;\n"
                  "try { a.sort(function(x, y) { if (++n == 150) throw \"stop\"; return x <=> y; }); }\n"
                  "catch (e) print(e + \" \");\n"
                  "local b = clone a; b.sort();\n"
                  "local ok = true; foreach (i, x in b) if (x != i) ok = false;\n"
                  "print(ok);"),
              "stop true");
}

// Callbacks that shrink or grow the array they walk: every step re-reads the length.
TEST_F(BaselibArrays, CallbacksThatChangeTheArray) {
    struct Case {
        const char *src;
        const char *expected;
    };
    const Case cases[] = {
        {"local a = [1, 2, 3]; local m = a.map(function(x) { a.clear(); return x * 10; });\n"
         "print(m.len() + \" \" + m[0] + \" \" + typeof m[2]);",
         "3 10 null"},
        {"local a = [1, 2, 3, 4]; a.apply(function(x) { a.pop(); return x * 10; }); print(a.len() + \" \" + a[0]);",
         "2 10"},
        {"local a = [1, 2, 3]; print(a.filter(function(i, x) { a.clear(); return true; }).len());", "1"},
        // what a callback appends is not walked (the reference prints 6)
        {"local a = [1, 2, 3]; print(a.reduce(function(p, c) { if (a.len() < 5) a.push(1); return p + c; }));",
         "6"},
        {"local a = [1, 2]; a.extend(a); a.extend(a); print(a.len());", "8"},
    };
    for (const Case &c : cases) EXPECT_EQ(run(c.src), c.expected) << c.src;
}

TEST_F(BaselibArrays, AbsurdSizesRaiseErrors) {
    struct Case {
        const char *src;
        const char *expected;  // nullptr: any error
    };
    const Case cases[] = {
        {"array(-1)", nullptr},
        {"array(BIG)", "error: out of memory"},
        {"array(BIG, 0)", "error: out of memory"},
        {"[1].resize(-1)", nullptr},
        {"[1].resize(BIG)", "error: out of memory"},
        {"local a = [1, 2]; a.resize(-5, 0)", nullptr},
    };
    for (const Case &c : cases) {
        // Beyond the array size limit for either integer width.
        std::string got = run(std::string("local BIG = _intsize_ == 8 ? (1 << 40) : 0x7fffffff;\n") + c.src);
        if (c.expected) {
            EXPECT_EQ(got, c.expected) << c.src;
        } else {
            EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.src << " gave: " << got;
        }
    }
    // The VM is still usable afterwards.
    EXPECT_EQ(run("local a = array(3, 1); a.resize(5); print(a.len());"), "5");
}

}  // namespace
