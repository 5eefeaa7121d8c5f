// Call depth: deep script recursion, runaway recursion, nesting through natives and
// metamethods, tail calls.
#include "script_fixture.h"

namespace {

using VmCalls = ScriptTest;

// The addition after the inner call keeps each frame alive until that call returns, so a million
// frames exist at once. Written as a plain return of the call, it would be a tail call and test no
// depth. The printed sum counts the levels.
TEST_F(VmCalls, RecursionAMillionDeepWorks) {
    EXPECT_EQ(run("function depth(n) { if (n == 0) return 0; return 1 + depth(n - 1); }\n"
                  "print(depth(1000000));"),
              "1000000");
}

// The doubling runs after the deeper calls have returned, so each closure must still share its
// variable with the frame, wherever the stack has moved. For n = 7 the closure gives 14; one cut
// off from its frame would give 7.
TEST_F(VmCalls, DeepRecursionKeepsFreeVariablesAcrossStackGrowth) {
    // closures capture locals of frames that move when the stack grows
    EXPECT_EQ(run("local fns = [];\n"
                  "function rec(n) { local v = n; fns.push(function() { return v; });\n"
                  "  if (n < 200000) rec(n + 1); v = v * 2; }\n"
                  "rec(0);\n"
                  "print(fns[0]() + \" \" + fns[7]() + \" \" + fns[200000]());"),
              "0 14 400000");
}

// As above, the addition rules out a tail call. The second run uses the same VM, so it fails if
// the caught overflow left call state behind.
TEST_F(VmCalls, EndlessRecursionIsAScriptError) {
    EXPECT_EQ(run("function f(n) { return 1 + f(n + 1); }\n"
                  "try { f(0); } catch (e) print(\"caught: \" + e);"),
              "caught: stack overflow");
    // the VM is usable afterwards
    EXPECT_EQ(run("function g(n) { return n == 0 ? 0 : 1 + g(n - 1); } print(g(1000));"), "1000");
}

// Each step moves one from n to acc, so the result equals the starting n. Five million calls is
// five times the depth tested above.
TEST_F(VmCalls, TailCallsRunInConstantSpace) {
    EXPECT_EQ(run("function loop(n, acc) { if (n == 0) return acc; return loop(n - 1, acc + 1); }\n"
                  "print(loop(5000000, 0));"),
              "5000000");
}

// The name becomes part of the gtest test name, so it must be unique within its suite and hold
// only letters, digits and underscores.
struct NestCase {
    const char *name;
    const char *script;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of NestCase.
void PrintTo(const NestCase &c, std::ostream *os) { *os << c.name; }

class VmNativeNesting : public ScriptTest, public ::testing::WithParamInterface<NestCase> {};

TEST_P(VmNativeNesting, EndsInAnError) {
    std::string out = run(GetParam().script);
    // rfind with position 0 is a prefix test. The message itself is left open here, but a script
    // that does not compile fails, since run() then returns "compile error", and so does one that
    // prints before it raises.
    EXPECT_EQ(out.rfind("error: ", 0), 0u) << out;
}

// Each script re-enters itself by another route: a native call, a sort comparator, or a
// metamethod. None has an end condition, so a missing limit shows up as a crash or a hang.
INSTANTIATE_TEST_SUITE_P(
    Runaway, VmNativeNesting,
    ::testing::Values(
        NestCase{"call", "function f() { return f.call(this); } f();"},
        NestCase{"sort", "function f() { [2, 1].sort(function(a, b) { f(); return 0; }); } f();"},
        NestCase{"get", "local t = {}.setdelegate({ _get = function(k) { return this[k]; } }); t.x;"},
        NestCase{"tostring", "class C { function _tostring() { return tostring(); } } C().tostring();"},
        NestCase{"cmp", "class C { function _cmp(o) { return this <=> o; } } C() < C();"}),
    [](const ::testing::TestParamInfo<NestCase> &i) { return std::string(i.param.name); });

// Every thread counts its own native calls; these cross a new thread at each level, so only
// the C stack the threads share bounds them.
class VmThreadNesting : public ScriptTest, public ::testing::WithParamInterface<NestCase> {};

TEST_P(VmThreadNesting, EndsInAStackOverflowErrorAndTheVmGoesOn) {
    std::string out = run(GetParam().script);
    EXPECT_EQ(out.rfind("error: ", 0), 0u) << out;
    // "Native stack overflow" contains this text too, so either wording passes.
    EXPECT_NE(out.find("stack overflow"), std::string::npos) << out;
    EXPECT_EQ(run("local t = newthread(function(n) { return n * 2; }); print(t.call(21));"), "42");
}

// The recursion is finite here. If all 100000 levels succeeded, nothing would be printed and the
// prefix check would fail.
INSTANTIATE_TEST_SUITE_P(
    AcrossThreads, VmThreadNesting,
    ::testing::Values(
        NestCase{"call", "function nest(n) { if (n == 0) return 0; return 1 + newthread(nest).call(n - 1); }\n"
                         "nest(100000);"},
        NestCase{"wakeup", "function nest(n) { if (n == 0) return 0;\n"
                           "  local t = newthread(function(m) { suspend(0); return nest(m); });\n"
                           "  t.call(n - 1); return 1 + t.wakeup(); }\n"
                           "nest(100000);"},
        NestCase{"pcall", "function nest(n) { if (n == 0) return 0;\n"
                          "  return 1 + newthread(function(m) { return nest.pcall(this, m); }).call(n - 1); }\n"
                          "nest(100000);"},
        NestCase{"sort", "function nest(n) { if (n == 0) return 0; local r = 0;\n"
                         "  [2, 1].sort(function(a, b) { r = newthread(nest).call(n - 1); return 0; });\n"
                         "  return r + 1; }\n"
                         "nest(100000);"},
        NestCase{"metamethod", "class C { n = 0; constructor(k) { n = k; }\n"
                               "  function _get(k) { return n == 0 ? 0 : newthread(function(m) { return C(m).x; }).call(n - 1); } }\n"
                               "C(100000).x;"},
        NestCase{"generator", "function nest(n) { if (n == 0) return 0;\n"
                              "  local g = (function() { yield newthread(nest).call(n - 1); })();\n"
                              "  return 1 + resume g; }\n"
                              "nest(100000);"}),
    [](const ::testing::TestParamInfo<NestCase> &i) { return std::string(i.param.name); });

// depth goes up on entry, before the native call, so it counts the entries into f, the first
// direct one included.
TEST_F(VmCalls, NestingThroughNativesIsLimitedNearFifty) {
    std::string out = run("local depth = 0;\n"
                          "function f() { depth++; f.call(this); }\n"
                          "try { f(); } catch (e) print(e + \" at \" + depth);");
    ASSERT_EQ(out.rfind("Native stack overflow at ", 0), 0u) << out;
    // The prefix checked above is 25 characters long, so the number starts at index 25. That check
    // must be an ASSERT, because substr or stoi would throw on a shorter or different text.
    int depth = std::stoi(out.substr(25));
    EXPECT_GE(depth, 40);
    EXPECT_LE(depth, 60);
}

TEST_F(VmCalls, InstructionBudgetEndsEndlessLoops) {
    sq_setinstructionbudget(v_, 100000);
    EXPECT_EQ(run("while (true) {}"), "error: instruction budget exceeded");
    // The budget is set again before each run because the previous script used it up.
    sq_setinstructionbudget(v_, 100000);
    // catching the error does not buy more time
    EXPECT_EQ(run("for (;;) { try { for (;;) {} } catch (e) {} }"), "error: instruction budget exceeded");
    sq_setinstructionbudget(v_, 100000);
    // Tail calls do not deepen the stack, so no overflow can end this one and the budget has to.
    EXPECT_EQ(run("function f() { return f(); } f();"), "error: instruction budget exceeded");
    // Zero switches the limit off: 200000 rounds would not fit in the 100000 used above.
    sq_setinstructionbudget(v_, 0);
    EXPECT_EQ(run("local n = 0; for (local i = 0; i < 200000; i++) n++; print(n);"), "200000");
}

// A counted for loop costs the budget about what the same while loop costs: the smallest
// budget that runs each is close.
TEST_F(VmCalls, InstructionBudgetOfCountedLoops) {
    // Binary search for the smallest sufficient budget, assuming that 1000000 is enough and that a
    // larger budget never does worse. mid rounds down and stays below hi, so both branches shrink
    // the range. Any output other than the budget error counts as success, so the scripts must be
    // valid.
    auto least = [this](const std::string &src) {
        SQInteger lo = 1, hi = 1000000;
        while (lo < hi) {
            const SQInteger mid = (lo + hi) / 2;
            sq_setinstructionbudget(v_, mid);
            if (run(src) == "error: instruction budget exceeded") lo = mid + 1;
            else hi = mid;
        }
        sq_setinstructionbudget(v_, 0);
        return lo;
    };
    const std::pair<const char *, const char *> pairs[] = {
        {"for (local i = 0; i < 1000; i++) {}", "local i = 0; while (i < 1000) i++;"},
        {"local n = 700; for (local i = 0; i <= n; ++i) {}", "local n = 700; local i = 0; while (i <= n) ++i;"},
        {"for (local i = 2000; i > 0; i -= 3) {}", "local i = 2000; while (i > 0) i -= 3;"},
        {"local n = 600.5; for (local i = 0; i < n; i++) {}", "local n = 600.5; local i = 0; while (i < n) i++;"},
        {"for (local i = 0.0; i < 900; i++) {}", "local i = 0.0; while (i < 900) i++;"},
    };
    // a round is charged the instructions the loop spans: the counted loop's one more (its
    // fused step, which does nothing while the budget counts) at most
    for (const auto &[loop, same] : pairs) {
        SCOPED_TRACE(loop);
        const SQInteger a = least(loop), b = least(same);
        EXPECT_GE(a, b);
        EXPECT_LE(a, b * 3 / 2);
        // The shortest pair runs 601 rounds, so this shows that rounds are really charged;
        // otherwise two tiny budgets could satisfy the ratio. With b = 3001, a may reach 4501.
        EXPECT_GT(b, 900);
    }
}

// Loops of few instructions that do ever more work, or that hand the work to new threads,
// still end soon: the budget is shared by the threads and charged for the work natives and
// allocations do.
TEST_F(VmCalls, InstructionBudgetBoundsWorkBesidesInstructions) {
    // turns is a root table slot, not a local, so a later script can read it after the error.
    const char *const loops[] = {
        "turns <- 0; local s = \"\"; while (true) { s += \"abcdefgh\"; turns++; }",
        "turns <- 0; local a = array(20000, 1); while (true) { a.sort(); a.reverse(); turns++; }",
        "turns <- 0; local a = []; while (true) { a.resize(a.len() + 1000); turns++; }",
        "turns <- 0; while (true) { try { newthread(function() { while (true) {} }).call(); } catch (e) {} turns++; }",
        // each collection walks the whole heap, which grows at every turn
        ("turns <- 0; local v = 0; while (true) { collectgarbage();"
         " v = [newthread(function(p, ...) { v = 0; yield v; }), v, v, v]; turns++; }"),
        "turns <- 0; local l = null; while (true) { l = {n = l}; resurrectunreachable(); turns++; }",
    };
    for (const char *loop : loops) {
        sq_setinstructionbudget(v_, 200000);
        EXPECT_EQ(run(loop), "error: instruction budget exceeded") << loop;
        // Lifted first, or the script that reads turns would run on a spent budget.
        sq_setinstructionbudget(v_, 0);
        std::string turns = run("print(turns);");
        // Fewer than 3000 turns from 200000 means a turn costs over 66 on average, more than the
        // few instructions of the loop alone.
        EXPECT_LT(std::stoi(turns), 3000) << loop;
    }
}

// Omitted arguments take their defaults from the right: f(1, 10) is 1 + 10 + 3 = 14. Too few and
// too many arguments raise the same message.
TEST_F(VmCalls, ArgumentCountAndDefaults) {
    EXPECT_EQ(run("function f(a, b = 2, c = 3) { return a + b + c; }\n"
                  "print(f(1) + \" \" + f(1, 10) + \" \" + f(1, 10, 100));\n"
                  "try { f(); } catch (e) print(\" \" + e);\n"
                  "try { f(1, 2, 3, 4); } catch (e) print(\" \" + e);"),
              "6 14 111 wrong number of parameters wrong number of parameters");
    // vargv holds just the arguments after the named ones, so v(1, 2, 3) counts 2 and v(1) gets an
    // empty array.
    EXPECT_EQ(run("function v(a, ...) { return a + \":\" + vargv.len(); }\n"
                  "print(v(1) + \" \" + v(1, 2, 3));"),
              "1:0 1:2");
}

}  // namespace
