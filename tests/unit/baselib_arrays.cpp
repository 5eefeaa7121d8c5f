// Array methods under hostile input: inconsistent or mutating comparators, absurd sizes.
#include "script_fixture.h"

namespace {

using BaselibArrays = ScriptTest;

// 300 distinct values in scrambled order; after sorting with `cmp` the array must still hold
// exactly them (checked by sorting a copy naturally).
std::string sort_with(const char *cmp) {
    return std::string(
               "local a = []; for (local i = 0; i < 300; i++) a.push((i * 7919) % 300);\n"
               "local seed = 17;\n"
               "function rnd() { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; }\n"
               "a.sort(") +
           cmp +
           ");\n"
           "local b = clone a; b.sort();\n"
           "local ok = true; foreach (i, x in b) if (x != i) ok = false;\n"
           "print(a.len() + \" \" + ok);\n";
}

TEST_F(BaselibArrays, SortSurvivesInconsistentComparators) {
    const char *comparators[] = {
        "@(x, y) 1",
        "@(x, y) -1",
        "@(x, y) rnd() % 3 - 1",
        "@(x, y) (x + y) % 3 - 1",
        "@(x, y) x > 150 ? y <=> x : x <=> y",
        "@(x, y) 0.5",
    };
    for (const char *cmp : comparators) EXPECT_EQ(run(sort_with(cmp)), "300 true") << cmp;
}

TEST_F(BaselibArrays, SortWithComparatorThatChangesTheArray) {
    const char *comparators[] = {
        "function(x, y) { a.clear(); return x <=> y; }",
        "function(x, y) { a.push(x); return x <=> y; }",
        "function(x, y) { if (a.len()) a.remove(0); return x <=> y; }",
        "function(x, y) { a.resize(1000, -1); return x <=> y; }",
    };
    for (const char *cmp : comparators) EXPECT_EQ(run(sort_with(cmp)), "300 true") << cmp;
}

TEST_F(BaselibArrays, SortIsStable) {
    EXPECT_EQ(run("local r = []; for (local i = 0; i < 200; i++) r.push([(i * 13) % 5, i]);\n"
                  "r.sort(@(x, y) x[0] <=> y[0]);\n"
                  "local ok = true;\n"
                  "for (local i = 1; i < r.len(); i++)\n"
                  "  if (r[i-1][0] > r[i][0] || (r[i-1][0] == r[i][0] && r[i-1][1] > r[i][1])) ok = false;\n"
                  "print(ok);"),
              "true");
}

TEST_F(BaselibArrays, FailedSortLeavesTheArrayAsItWas) {
    EXPECT_EQ(run("local a = []; for (local i = 0; i < 100; i++) a.push(99 - i);\n"
                  "local n = 0;\n"
                  "try { a.sort(function(x, y) { if (++n == 150) throw \"stop\"; return x <=> y; }); }\n"
                  "catch (e) print(e + \" \");\n"
                  "local ok = true; foreach (i, x in a) if (x != 99 - i) ok = false;\n"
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
        {"local a = [1, 2, 3]; print(a.reduce(function(p, c) { if (a.len() < 5) a.push(1); return p + c; }));",
         "8"},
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
