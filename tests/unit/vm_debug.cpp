// Debug interface: hook events and call stack information.
#include "script_fixture.h"

namespace {

using VmDebug = ScriptTest;

std::string g_events;

void record(HSQUIRRELVM, SQInteger type, const SQChar *, SQInteger line, const SQChar *fn) {
    g_events += (char)type + std::to_string(line) + ":" + (fn ? fn : "?") + " ";
}

TEST_F(VmDebug, NativeHookSeesCallsLinesAndReturns) {
    g_events.clear();
    sq_enabledebuginfo(v_, SQTrue);  // line events need line information
    sq_setnativedebughook(v_, record);
    run("function f(x) {\n"
        "  local y = x + 1;\n"
        "  return y;\n"
        "}\n"
        "f(1);");
    sq_setnativedebughook(v_, nullptr);
    // the end of main is a line event of its own, also on the line of the last statement
    EXPECT_NE(g_events.find("c2:f l2:f l3:f r3:f l5:main r5:main"), std::string::npos) << g_events;
    // no events once the hook is removed
    g_events.clear();
    run("local a = 1;");
    EXPECT_EQ(g_events, "");
}

TEST_F(VmDebug, HookRunsWithoutReportingItself) {
    sq_enabledebuginfo(v_, SQTrue);
    EXPECT_EQ(run("local n = 0;\n"
                  "setdebughook(function(t, s, l, f) { n++; });\n"
                  "local a = 1;\n"
                  "setdebughook(null);\n"
                  "print(n > 0 && n < 10);"),
              "true");
}

TEST_F(VmDebug, StackInfosNameLevelsAndLines) {
    EXPECT_EQ(run("function inner() { local s = getstackinfos(1); return s.func + \"@\" + s.line; }\n"
                  "local anon = function() {\n"
                  "  return inner() + \" \" + getstackinfos(1).func + \" \" + getstackinfos(2).func;\n"
                  "};\n"
                  "print(anon());"),
              "inner@1 unknown main");
}

}  // namespace
