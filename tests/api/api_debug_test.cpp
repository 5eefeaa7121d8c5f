// The debug interface: hook events, call stack information, locals.
#include "api_fixture.h"

#include <cstring>

namespace {

using ApiDebug = ApiTest;

std::string g_events;
void record(HSQUIRRELVM, SQInteger type, const SQChar *, SQInteger line, const SQChar *fn) {
    g_events += (char)type + std::to_string(line) + ":" + (fn ? fn : "?") + " ";
}

// Compiles src (with line information when debuginfo) and runs it with the native hook set.
std::string hookEvents(HSQUIRRELVM v, const char *src, bool debuginfo) {
    g_events.clear();
    sq_enabledebuginfo(v, debuginfo);
    SQInteger top = sq_gettop(v);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)std::strlen(src), "hooked", SQFalse)));
    sq_setnativedebughook(v, record);
    sq_pushroottable(v);
    sq_call(v, 1, SQFalse, SQFalse);
    sq_setnativedebughook(v, nullptr);
    sq_settop(v, top);
    return g_events;
}

TEST_F(ApiDebug, HookSeesCallsReturnsAndLines) {
    const char *src = "function f(x) {\n"
                      "  local y = x + 1;\n"
                      "  return y;\n"
                      "}\n"
                      "f(1);\n";
    // lines with line information: none on the '}' that closes the declaration; the implicit
    // return of main sits at the end of the text
    EXPECT_EQ(hookEvents(v, src, true), "c1:main l1:main l5:main c2:f l2:f l3:f r3:f l6:main r6:main ");
    // without: calls (on the line of the body's brace) and returns only
    EXPECT_EQ(hookEvents(v, src, false), "c1:main c1:f r3:f r6:main ");
}

TEST_F(ApiDebug, MainReturnsAfterATopLevelReturnOfACall) {
    const char *src = "function f() {\n"
                      "  return 1;\n"
                      "}\n"
                      "return f();\n";
    std::string ev = hookEvents(v, src, false);
    EXPECT_EQ(ev.rfind("c1:main c1:f r2:f r", 0), 0u) << ev;
    // main's return is reported too, also when the call is a tail call folded into its frame
    size_t returns = 0;
    for (size_t p = ev.find(" r"); p != std::string::npos; p = ev.find(" r", p + 1)) returns++;
    EXPECT_EQ(returns, 2u) << ev;
}

TEST_F(ApiDebug, StackInfosLocalsAndFunctionInfoFromANative) {
    static std::string seen;
    seen.clear();
    Register("inspect", [](HSQUIRRELVM vm) -> SQInteger {
        SQStackInfos si;
        for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(vm, level, &si)); level++)
            seen += std::string(si.funcname) + "@" + si.source + ":" + std::to_string(si.line) + " ";
        SQFunctionInfo fi;
        EXPECT_TRUE(SQ_FAILED(sq_getfunctioninfo(vm, 0, &fi)));  // level 0 is the native
        if (SQ_SUCCEEDED(sq_getfunctioninfo(vm, 1, &fi))) seen += std::string("| ") + fi.name + " in " + fi.source;
        seen += " |";
        const SQChar *name;
        for (SQUnsignedInteger i = 0; (name = sq_getlocal(vm, 1, i)) != nullptr; i++) {
            seen += std::string(" ") + name;
            sq_pop(vm, 1);
        }
        return 0;
    });
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, "function outer(a) {\n local b = a;\n inspect();\n}\nouter(1);", -1 + (SQInteger)sizeof("function outer(a) {\n local b = a;\n inspect();\n}\nouter(1);"), "src.nut", SQFalse)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_EQ(seen, "inspect@NATIVE:-1 outer@src.nut:3 main@src.nut:5 | outer in src.nut | b a this") << seen;
    EXPECT_EQ(sq_getlocal(v, 0, 0), nullptr);  // no call in progress
    SQStackInfos si;
    EXPECT_TRUE(SQ_FAILED(sq_stackinfos(v, 0, &si)));
}

TEST_F(ApiDebug, ScriptHookSetFromTheHost) {
    ASSERT_EQ(run("::events <- \"\";\n"
                  "::hook <- function(t, s, l, f) { ::events += t.tochar(); };"), "");
    sq_enabledebuginfo(v, SQTrue);
    GetGlobal("hook");
    sq_setdebughook(v);
    EXPECT_EQ(sq_gettop(v), 0);
    EXPECT_EQ(run("function f() { return 1; } f();"), "");
    sq_pushnull(v);
    sq_setdebughook(v);
    sq_enabledebuginfo(v, SQFalse);
    EXPECT_EQ(run("print(events.find(\"c\") != null && events.find(\"r\") != null && events.find(\"l\") != null);"), "true");
}

}  // namespace
