// Compiled code does what the source says: each snippet runs and prints a known result.
#include "compiler_fixture.h"

namespace {

// Runs a table of short scripts and compares all that each prints with a known text, so the
// compiler and the VM are tested together by results and not by the code emitted. One test walks
// the table in order and hands each source to the fixture's run(), which also turns a compile
// error or an uncaught script error into text. The rows share one VM and its root table, so a
// global that one row creates is still there for the rows after it; a row should therefore set the
// globals it relies on, as the present ones do.
struct ProgramCase {
    // Shown when a row fails. It states the language rule at stake, which the source alone often
    // does not make plain.
    const char *name;
    // A zero-terminated string, so the source cannot hold a raw zero byte: the escapes row writes
    // "\\0", which reaches the compiler as a backslash and a digit and becomes a zero only in the
    // script's string. Newlines count where the row depends on lines: in the __LINE__ row two of
    // them come before print, which gives 3. Top-level locals end with their script, while names
    // made with <-, or by function and class statements at top level, go into the shared root
    // table.
    const char *src;
    // The whole output with no separators added, so adjacent values run together. In the const and
    // enum row K + NK is 3 - 2 = 1, then come "s", E.a = 0, E.b = 10 and E.c = 1, which gives
    // "1s0101"; c is 1 and not 11 because a given value does not move the count for the members
    // without one. In the generators row the tail "01" is two resumes, 0 and 1, after "0,1,4,9,".
    const char *out;
};

// Some rows pin down less obvious rules. In the foreach row whose body changes the array, pop
// leaves [1, 2, 3] at index 0 and insert makes it [9, 1, 2, 3] at index 1, so index 2 reads 2
// again: the loop reads the live array by index. In the row on fresh locals each closure keeps its
// own j, giving 012, while all share the one i, which is 3 after the loop, giving 333. In the base
// row base.m() keeps the B instance as this, but base.t.get() runs with the table t, hence "BBT".
const ProgramCase kPrograms[] = {
    // literals
    {"integer forms", "print(0x1F + \" \" + 017 + \" \" + 'a' + \" \" + 08 + \" \" + 089 + \" \" + '\\n')",
     "31 15 97 8 89 10"},
    {"decimal beyond 64 bits wraps", "print(18446744073709551617)", "1"},
    {"floats", "print(1.5 + \" \" + 1.e2 + \" \" + 2.5e-1 + \" \" + 1e3)", "1.5 100 0.25 1000"},
    {"escapes", "local s = \"\\t\\a\\b\\n\\r\\v\\f\\\\\\\"\\'\\0\\x41\"; foreach (c in s) print(c + \",\")",
     "9,7,8,10,13,11,12,92,34,39,0,65,"},
    {"verbatim", "print(@\"a\"\"b\nc\\n\")", "a\"b\nc\\n"},
    {"comments", "print(1) # a\nprint(2) // b\n/* c\n */ print(3)", "123"},
    {"__LINE__ and __FILE__", "\n\nprint(__LINE__ + __FILE__)", "3test"},
    // operators
    {"precedence", "print(1 + 2 * 3 - 8 / 4 % 3 + \" \" + (1 << 2 + 1) + \" \" + (6 & 3 | 8 ^ 1))", "5 8 11"},
    {"in and instanceof bind like <", "local t = {a = 1}; print((\"a\" in t == true) + \" \" + (\"b\" in t))",
     "true false"},
    {"comparison values", "print((1 < 2) + \" \" + (2 <= 1) + \" \" + (3 > 2) + \" \" + (1 >= 1) + \" \" + (1 <=> 2))",
     "true false true true -1"},
    {"constant left operand", "local x = 2; print(\"v\" + (1 < x) + (10 - x) + (\"s\" + x))", "vtrue8s2"},
    {"logical values", "print((null || 5) + \" \" + (0 && 1) + \" \" + (2 && 3) + \" \" + (!0) + \" \" + (!\"\"))",
     "5 0 3 true false"},
    {"ternary", "local a = 0; print((a ? \"t\" : \"f\") + (1 ? 2 ? \"x\" : \"y\" : \"z\"))", "fx"},
    {"comma", "local k; local a = (k = 1, k + 2); print(a + \" \" + k)", "3 1"},
    {"unary", "local x = 5; print(-x + \" \" + ~x + \" \" + -(-x) + \" \" + typeof x + \" \" + - -3)", "-5 -6 5 integer 3"},
    {"shifts", "print((-16 >> 2) + \" \" + (1 << 4) + \" \" + ((-16 >>> 28) & 15))", "-4 16 15"},
    {"negative literal folds", "print(-2147483647 - 1)", "-2147483648"},
    // assignment forms
    {"compound on locals, outers, slots and globals",
     "local a = 10; a += 5; a -= 3; a *= 2; a /= 4; a %= 4;\n"
     "local t = {v = 1}; t.v += 10; t[\"v\"] *= 3;\n"
     "g <- 7; g -= 2;\n"
     "local o = 1; local f = function() { o += 41; return o; };\n"
     "print(a + \" \" + t.v + \" \" + g + \" \" + f() + \" \" + o)",
     "2 33 5 42 42"},
    {"assignment value", "local a, b; local t = {x = 0}; a = b = 3; t.x = a = 4; print(a + \" \" + b + \" \" + t.x + \" \" + (t.y <- 9))",
     "4 3 4 9"},
    {"increments", "local i = 1; local t = {n = 5}; g2 <- 0;\n"
     "local a = i++, b = ++i, c = t.n--, d = --t.n, e = g2++, f = ++g2;\n"
     "local o = 0; local inc = function() { return o++ + ++o; };\n"
     "print(a + \" \" + b + \" \" + c + \" \" + d + \" \" + e + \" \" + f + \" \" + i + \" \" + t.n + \" \" + inc() + \" \" + o)",
     "1 3 5 3 0 2 3 3 2 2"},
    {"newslot and delete", "local t = {}; t.a <- 1; t[\"b\"] <- 2; local d = delete t.a; print(d + \" \" + (\"a\" in t) + \" \" + t.b)",
     "1 false 2"},
    {"globals from a method whose this is not the root",
     "g3 <- 1; local o = { f = function() { g3++; ++g3; g3 += 1; g3 = g3 * 2; return g3; } }; print(o.f() + \" \" + g3)",
     "8 8"},
    {"globals and root", "x <- 1; function f() { x = 5; return ::x; } print(f() + \" \" + x)", "5 5"},
    // control flow
    {"if else chain", "foreach (v in [1, 2, 3]) { if (v == 1) print(\"a\"); else if (v == 2) print(\"b\"); else print(\"c\"); }",
     "abc"},
    {"while do for", "local i = 0; while (i < 3) i++; local j = 0; do j += 2\n while (j < 5)\n"
     "local s = 0; for (local k = 0; k < 4; k++) s += k; for (;;) { break; } print(i + \" \" + j + \" \" + s)",
     "3 6 6"},
    {"negated conditions", "local s = \"\"; foreach (v in [0, 1, null, \"\"]) { if (!v) s += \"f\"; else s += \"t\"; }\n"
     "local a = 1, b = 0; if (!(a && b)) s += \"!\"; while (!(a > 3)) a++; print(s + a)",
     "ftft!4"},
    {"break and continue", "local out = \"\";\nfor (local i = 0; i < 4; i++) { if (i == 1) continue; local j = 0;\n"
     "  while (true) { if (j++ == 2) break; out += i; } if (i == 3) break; }\nprint(out)",
     "002233"},
    {"foreach over an array changed by the body, weak references read through",
     "local a = [1, 2, 3, 4]; foreach (i, v in a) { if (i == 0) a.pop(); if (i == 1) a.insert(0, 9); print(i + \":\" + v + \" \"); }\n"
     "local t = {}; foreach (v in [t.weakref(), 5.5]) print(typeof v + \" \"); foreach (v in []) print(\"never\");",
     "0:1 1:2 2:2 3:3 table float "},
    {"foreach over generators: finished, throwing, left by break, nested",
     "function g(n) { for (local i = 0; i < n; i++) { if (i == 2 && n == 9) throw \"boom \" + i; yield i; } }\n"
     "local s = \"\"; local d = g(2); foreach (v in d) s += v; foreach (v in d) s += \"again\";\n"
     "try { foreach (i, v in g(9)) s += i + \"=\" + v + \",\"; } catch (e) s += e;\n"
     "foreach (v in g(5)) { if (v == 3) break; s += v; }\n"
     "foreach (a in g(3)) foreach (b in g(2)) s += a + \"\" + b + \" \";\n"
     "print(s + d.getstatus());",
     "010=0,1=1,boom 201200 01 10 11 20 21 dead"},
    {"foreach forms", "local s = \"\"; foreach (k, v in [\"a\", \"b\"]) s += k + v; foreach (c in \"xy\") s += c.tochar(); print(s)",
     "0a1bxy"},
    {"switch", "function sw(x) { local r = \"\"; switch (x) { case 1: r += \"one\"; case 2: r += \"two\"; break; case \"s\": r += \"str\"; break; default: r += \"def\"; } return r; }\n"
     "print(sw(1) + \",\" + sw(2) + \",\" + sw(\"s\") + \",\" + sw(9))",
     "onetwo,two,str,def"},
    {"switch evaluates cases in order until one matches",
     "local log = \"\"; function c(v) { log += v; return v; } switch (2) { case c(1): break; case c(2): break; case c(3): break; } print(log)",
     "12"},
    {"continue inside switch continues the loop",
     "local s = \"\"; for (local i = 0; i < 3; i++) { switch (i) { case 1: continue; } s += i; } print(s)", "02"},
    {"try catch throw", "try { throw \"boom\"; } catch (e) { print(e); } try { local t = {}; t.x; } catch (e) { print(\" \" + e); }",
     "boom the index 'x' does not exist"},
    {"break out of try inside a loop", "for (local i = 0; i < 3; i++) { try { if (i == 1) break; print(i); } catch (e) {} }\n"
     "try { throw 1 } catch (e) { print(\"after\") }",
     "0after"},
    {"return inside try", "function f() { try { return 1; } catch (e) {} return 2; } print(f()); try { throw 5; } catch (e) print(e)",
     "15"},
    // functions
    {"default and variable parameters", "function f(a, b = 2, c = \"c\") { return a + b + c; }\n"
     "function g(a, ...) { local s = a; foreach (v in vargv) s += v; return s + vargv.len(); }\n"
     "print(f(1) + \" \" + f(1, 5) + \" \" + g(1, 2, 3) + \" \" + g(0))",
     "3c 6c 8 0"},
    {"defaults are evaluated when the function is made", "local n = 1; local f = function(x = n) { return x; }; n = 2; print(f())",
     "1"},
    {"lambdas", "local add = @(a, b) a + b; local arr = [3, 1, 2]; arr.sort(@(a, b) b <=> a); print(add(2, 3) + \" \" + arr[0])",
     "5 3"},
    {"local function cannot see itself", "fact <- @(n) \"global\"; local function fact(n) { return n <= 1 ? 1 : fact(n - 1); } print(fact(3))",
     "global"},
    {"function t::m", "T <- {}; function T::m(x) { return x * 2; } local T = null; function T::k() { return 1; } print(::T.m(4) + ::T.k())",
     "9"},
    {"this and method calls", "local o = { v = 3, get = function() { return this.v + v; } }; print(o.get())", "6"},
    {"free variables are shared", "function mk() { local n = 0; return [function() { return ++n; }, function() { return n; }]; }\n"
     "local p = mk(); p[0](); p[0](); print(p[1]())",
     "2"},
    {"nested free variables", "function a() { local x = 1; return function() { return function() { return x++; }; }; } local f = a()()(); print(f)",
     "1"},
    {"fresh locals per iteration, one binding for the for variable",
     "local fs = [], gs = [];\nfor (local i = 0; i < 3; i++) { local j = i; fs.append(@() j); gs.append(@() i); }\n"
     "local s = \"\"; foreach (f in fs) s += f(); foreach (g in gs) s += g(); print(s)",
     "012333"},
    {"foreach variables are one binding", "local fs = []; foreach (k, v in [\"a\", \"b\"]) fs.append(@() k + v); print(fs[0]() + fs[1]())",
     "1b1b"},
    {"register reuse after a captured block local",
     "local f; { local x = \"kept\"; f = @() x; } local y = \"other\"; print(f() + y)", "keptother"},
    {"continue closes captured locals", "local fs = []; for (local i = 0; i < 3; i++) { local j = i * 10; fs.append(@() j); if (i < 2) continue; }\n"
     "print(fs[0]() + fs[1]() + fs[2]())",
     "30"},
    {"deep tail recursion", "function loop(n, acc) { if (n == 0) return acc; return loop(n - 1, acc + 1); } print(loop(200000, 0))",
     "200000"},
    {"generators", "function gen(n) { for (local i = 0; i < n; i++) yield i * i; return null; } local s = \"\"; foreach (v in gen(4)) s += v + \",\";\n"
     "local g = gen(2); print(s + resume g + resume g)",
     "0,1,4,9,01"},
    {"generator tail call stays a call", "function id(x) { return x; } function gen() { yield 1; return id(2); } local g = gen(); resume g; print(resume g)",
     "2"},
    // declarations
    {"const and enum", "const K = 3; const NK = -2; const S = \"s\"; enum E { a, b = 10, c } print(K + NK + S + E.a + E.b + E.c)",
     "1s0101"},
    {"local beats const", "const Q = 1; local Q = 2; print(Q)", "2"},
    {"tables", "local t = { a = 1, [\"b\"] = 2, \"c\": 3, function d() { return 4; } e = 5 }; print(t.a + t.b + t.c + t.d() + t.e)",
     "15"},
    {"arrays", "local a = [1, [2, 3], \"x\" 4]; print(a.len() + \" \" + a[1][1] + a[2] + a[3])", "4 3x4"},
    {"classes", "class A { x = 1; static s = \"st\"; constructor(v) { x = v; } function get() { return x; } }\n"
     "class B extends A { function get() { return base.get() * 10; } }\n"
     "print(B(4).get() + \" \" + A.s + \" \" + (B(1) instanceof A))",
     "40 st true"},
    {"base members keep this; members of members do not",
     "class A { v = \"A\"; t = { w = \"T\", get = function() { return w; } }; function m() { return v; } }\n"
     "class B extends A { v = \"B\"; function m() { return base.m() + base[\"m\"]() + base.t.get(); } }\n"
     "print(B().m())",
     "BBT"},
    {"class attributes", "class C </ tag = \"cls\" /> { </ doc = \"field\" /> f = 1; </ doc = \"m\" /> function m() {} }\n"
     "print(C.getattributes(null).tag + C.getattributes(\"f\").doc + C.getattributes(\"m\").doc)",
     "clsfieldm"},
    {"class names with dots", "ns <- { inner = {} }; class ns.inner.K { v = 7 } print(ns.inner.K().v)", "7"},
    {"class expression", "local C = class { v = 2; }; print(C().v)", "2"},
    {"function statement in a function makes a slot in this",
     "function outer() { function inner() { return 1; } return inner(); } print(outer() + (\"inner\" in getroottable() ? \" root\" : \"\"))",
     "1 root"},
};

}  // namespace

// No row needs a check of its own for errors. A source that does not compile yields "compile
// error: " and the message, and an uncaught throw adds "error: " and its message after whatever
// was printed, so both differ from the expected text. Rows about exceptions catch them in the
// script and print them as ordinary output.
TEST_F(CompilerTest, ProgramsPrintExpectedOutput) {
    // The order of the table is the order of execution on the shared VM. The compound assignment
    // row leaves g as an integer, for example, and the later generator row replaces it with a
    // function g before calling it. A row that is moved or added must not count on a global being
    // absent.
    for (const ProgramCase &c : kPrograms) {
        // The trace is tied to this pass of the loop, so a failure carries the name of its own
        // row.
        SCOPED_TRACE(c.name);
        // run() returns a std::string, so this compares characters and not pointers. A mismatch
        // does not stop the loop: the remaining rows still run, on a VM where the failed script
        // may have stopped halfway, so with several failures the first is the one to look at
        // first. The source is added to the message because the name does not show the code.
        EXPECT_EQ(run(c.src), c.out) << c.src;
    }
}
