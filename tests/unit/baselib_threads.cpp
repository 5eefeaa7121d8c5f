// Threads used in ways the happy path never does: re-entered, woken while running, woken with
// an error that nobody catches, dropped while suspended, inspected from outside.
#include "script_fixture.h"

namespace {

using BaselibThreads = ScriptTest;

// Runs a table of short scripts, each building its own threads, and compares what a script prints
// with the expected text. Errors take the same path: the script catches what a misused call raises
// and prints the message or its type, so a changed message fails a row just as a changed result
// does.
TEST_F(BaselibThreads, MisuseIsAScriptErrorNotACrash) {
    struct Case {
        const char *name;
        const char *src;
        const char *expected;
    };
    // In the restart row call(1) suspends, the injected error ends the body and is printed, then
    // call(5) starts the body afresh and suspends with 5, and wakeup() lets it return 5 * 2,
    // giving "inject 5 10". The row before it passes false, which keeps the error from the caller,
    // so wakeupthrow yields null instead of raising.
    const Case cases[] = {
        {"call from inside itself",
         "local th; th = newthread(function() { try { th.call(); } catch (e) { return \"busy \" + typeof e; } });\n"
         "print(th.call());",
         "busy null"},
        {"wakeup from inside itself",
         "local th; th = newthread(function() { try { th.wakeup(); } catch (e) { return e; } });\n"
         "print(th.call());",
         "cannot wakeup a running thread"},
        {"wakeupthrow on an idle thread",
         "local th = newthread(function() {});\n"
         "try { th.wakeupthrow(\"x\"); } catch (e) print(e);",
         "cannot wakeup a idle thread"},
        {"uncaught wakeupthrow without propagation",
         "local th = newthread(function() { suspend(1); return 2; });\n"
         "th.call();\n"
         "local r = th.wakeupthrow(\"inject\", false);\n"
         "print(typeof r + \" \" + th.getstatus());",
         "null idle"},
        {"restart after an uncaught wakeupthrow",
         "local th = newthread(function(a) { suspend(a); return a * 2; });\n"
         "th.call(1);\n"
         "try { th.wakeupthrow(\"inject\"); } catch (e) print(e + \" \");\n"
         "print(th.call(5) + \" \" + th.wakeup());",
         "inject 5 10"},
        {"suspended thread dropped",
         "local th = newthread(function() { local big = array(100, {}); suspend(big); });\n"
         "th.call(); th = null; collectgarbage();\n"
         "print(\"ok\");",
         "ok"},
        {"thread inside a thread",
         "local outer = newthread(function() {\n"
         "  local inner = newthread(function() { suspend(\"in\"); return \"in done\"; });\n"
         "  suspend(inner.call()); return inner.wakeup();\n"
         "});\n"
         "print(outer.call() + \"/\" + outer.wakeup() + \"/\" + outer.getstatus());",
         "in/in done/idle"},
        {"stack of an idle and of a suspended thread",
         "function body() { suspend(); }\n"
         "local th = newthread(body);\n"
         "print((th.getstackinfos(0) == null) + \" \");\n"
         "th.call();\n"
         "local si = th.getstackinfos(0);\n"
         "print(si.func + \" \" + (th.getstackinfos(5) == null));",
         "true body true"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the name is what tells the failing rows
    // apart.
    for (const Case &c : cases) EXPECT_EQ(run(c.src), c.expected) << c.name;
}

}  // namespace
