// sq_interrupt: a stop request ends loops and calls, and no trap catches it until it is withdrawn.
#include <string>
#include <utility>

#include "script_fixture.h"

namespace {

// stop() requests the stop, as a signal handler would while the script runs.
SQInteger native_stop(HSQUIRRELVM v) {
    sq_interrupt(v);
    return 0;
}

class VmInterrupt : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        sq_pushroottable(v_);
        sq_pushstring(v_, "stop", -1);
        sq_newclosure(v_, native_stop, 0);
        sq_newslot(v_, -3, SQFalse);
        sq_pop(v_, 1);
    }
    void TearDown() override {
        sq_resetinterrupt(v_);
        ScriptTest::TearDown();
    }
};

TEST_F(VmInterrupt, EveryKindOfLoopAndCallStops) {
    // what each prints before its loop turns or its call is made
    const std::pair<const char *, const char *> scripts[] = {
        {"stop(); while (true) {}", ""},
        {"stop(); for (;;) {}", ""},
        {"stop(); do {} while (true);", ""},
        {"for (local i = 0; i < 100; i++) { if (i == 3) stop(); print(i); }", "0123"},  // counted loops
        {"local n = 100; for (local i = n; i > 0; i -= 2) { print(i); stop(); }", "100"},
        {"for (local i = 0; i < 100; i++) { print(i); if (i == 1) { stop(); continue; } }", "01"},
        {"stop(); foreach (i in [1, 2, 3]) print(i);", "1"},
        {"stop(); local i = 0; while (i < 10) { i++; if (i > 0) continue; }", ""},
        {"function f(n) { return f(n + 1); } stop(); f(0);", ""},         // tail calls
        {"function t(n) { if (n == 3) stop(); return t(n + 1); } t(0);", ""},  // a tail call after it
        {"function g(n) { return 1 + g(n + 1); } stop(); g(0);", ""},     // plain calls
        {"function h() { yield 1; } stop(); foreach (x in h()) {}", ""},  // generator
        {"stop(); [3, 1, 2].sort(function(a, b) { return a <=> b; });", ""},  // from a native
    };
    for (const auto &[s, before] : scripts) {
        EXPECT_EQ(run(s), std::string(before) + "error: interrupted") << s;
        sq_resetinterrupt(v_);
    }
}

TEST_F(VmInterrupt, NoTrapCatchesIt) {
    EXPECT_EQ(run("try { stop(); while (true) {} } catch (e) { print(\"caught \" + e); }"), "error: interrupted");
    sq_resetinterrupt(v_);
    EXPECT_EQ(run("while (true) { try { stop(); while (true) {} } catch (e) {} }"), "error: interrupted");
    sq_resetinterrupt(v_);
    EXPECT_EQ(run("function f() { try { stop(); while (true) {} } catch (e) { return \"swallowed\"; } }\n"
                  "print(f());"),
              "error: interrupted");
    sq_resetinterrupt(v_);
    // a thread's error passes through the call that resumed it
    EXPECT_EQ(run("local t = newthread(function() { stop(); while (true) {} });\n"
                  "try { t.call(); } catch (e) { print(\"caught\"); }"),
              "error: interrupted");
}

TEST_F(VmInterrupt, AScriptsOwnErrorHandlerCannotRunEither) {
    const std::string src = "seterrorhandler(function(e) { print(\"handler \" + e); });\n"
                            "stop(); while (true) {}";
    out_.clear();
    const SQInteger top = sq_gettop(v_);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v_, src.c_str(), (SQInteger)src.size(), "test", SQFalse)));
    sq_pushroottable(v_);
    EXPECT_TRUE(SQ_FAILED(sq_call(v_, 1, SQFalse, SQTrue)));  // errors go to the handler
    sq_settop(v_, top);
    EXPECT_EQ(out_, "");
}

TEST_F(VmInterrupt, CodeRunsOnToTheNextJumpAndWhatItLeftStays) {
    EXPECT_EQ(run("::left <- 1; stop(); ::left = 2; print(\"x\"); while (true) ::left++;"), "xerror: interrupted");
    sq_resetinterrupt(v_);
    EXPECT_EQ(run("print(::left);"), "3");
}

TEST_F(VmInterrupt, WithdrawnRequestLeavesLaterRunsAlone) {
    sq_interrupt(v_);
    EXPECT_EQ(run("print(\"not even started\");"), "error: interrupted");
    sq_resetinterrupt(v_);
    EXPECT_EQ(run("local s = 0; for (local i = 0; i < 3; i++) try { throw i; } catch (e) s += e; print(s);"), "3");
}

}  // namespace
