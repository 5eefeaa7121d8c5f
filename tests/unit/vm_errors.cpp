// Errors: out of memory, unwinding through traps and frames, generators and threads
// driven through the C API.
#include <cstring>

#include "script_fixture.h"

namespace {

using VmErrors = ScriptTest;

TEST_F(VmErrors, AbsurdAllocationsAreScriptErrors) {
    // beyond the array size limit with either integer width
    const std::string huge = sizeof(SQInteger) == 8 ? "(1 << 40)" : "0x7FFFFFFF";
    // huge is pasted in as source text, so the script itself evaluates the shift or the literal.
    EXPECT_EQ(run("try { local a = array(" + huge + "); print(\"allocated\"); } catch (e) print(e);"),
              "out of memory");
    // The length is read after the failed resize and must still be 1, which shows that the array
    // was left unchanged.
    EXPECT_EQ(run("local a = [1]; try { a.resize(" + huge + "); } catch (e) print(e + \" \" + a.len());"),
              "out of memory 1");
    // still fully usable
    EXPECT_EQ(run("local a = array(3, 7); print(a[2]);"), "7");
}

// The throw unwinds 51 frames of inner, for n from 50 down to 0, before mid's handler reads its
// own x. Calling mid twice shows that the first catch left no trap behind. In the loop, turn 1
// logs "E1" between the plain "0" and "2", which gives "0E12".
TEST_F(VmErrors, TrapsRestoreTheFrameThatPushedThem) {
    EXPECT_EQ(run("function inner(n) { local big = [n]; if (n == 0) throw \"deep\"; return inner(n - 1) + 1; }\n"
                  "function mid() { local x = 5; try { inner(50); } catch (e) { return x + \":\" + e; } }\n"
                  "local r = mid(); print(r + \" \" + mid());"),
              "5:deep 5:deep");
    EXPECT_EQ(run("local log = \"\";\n"
                  "for (local i = 0; i < 3; i++) { try { if (i == 1) throw i; log += i; } catch (e) log += \"E\" + e; }\n"
                  "print(log);"),
              "0E12");
}

TEST_F(VmErrors, ThrownValuesKeepTheirType) {
    EXPECT_EQ(run("foreach (v in [1, \"s\", null, [2], {a = 1}]) { try throw v; catch (e) print(typeof e + \" \"); }"),
              "integer string null array table ");
}

// The first resume stops at the yield, so the error is raised by the second one and reaches the
// code that resumed the generator.
TEST_F(VmErrors, GeneratorKilledByItsError) {
    EXPECT_EQ(run("function g() { yield 1; throw \"boom\"; }\n"
                  "local x = g(); resume x;\n"
                  "try { resume x; } catch (e) print(e + \" \" + x.getstatus());"),
              "boom dead");
}

// The yield leaves the generator's frame while its try block is still open. The throw after the
// second resume is caught only if that trap comes back with the frame.
TEST_F(VmErrors, GeneratorKeepsTrapsAcrossYields) {
    EXPECT_EQ(run("function g() { try { yield 1; throw \"in gen\"; } catch (e) { yield \"caught \" + e; } }\n"
                  "local x = g(); print(resume x); print(\" \" + resume x);"),
              "1 caught in gen");
}

// The key counts the yields from 0. The value given to return ends the loop and is not passed to
// its body.
TEST_F(VmErrors, ForeachOverGeneratorStopsAtItsEnd) {
    EXPECT_EQ(run("function g(n) { for (local i = 0; i < n; i++) yield i * 10; return \"ignored\"; }\n"
                  "local s = \"\"; foreach (k, v in g(3)) s += k + \"=\" + v + \" \"; print(s);"),
              "0=0 1=10 2=20 ");
}

// A native that suspends the thread it runs on, handing out its argument.
SQInteger native_suspend(HSQUIRRELVM v) { return sq_suspendvm(v); }

TEST_F(VmErrors, ThreadSuspendAndWakeUpThroughTheApi) {
    sq_pushroottable(v_);
    sq_pushstring(v_, "nsuspend", -1);
    sq_newclosure(v_, native_suspend, 0);
    // The table is at -3 with the key and the closure above it; the call consumes those two,
    // leaving the root table for the next pop.
    sq_newslot(v_, -3, SQFalse);
    sq_pop(v_, 1);
    const char *src = "return function(a) { local b = nsuspend(a * 2); return a + b; }";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v_, src, (SQInteger)strlen(src), "t", SQTrue)));
    sq_pushroottable(v_);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v_, 1, SQTrue, SQFalse)));  // the function
    HSQUIRRELVM th = sq_newthread(v_, 64);
    // sq_newthread pushed the thread object onto v_, so the function now sits at -2. Leaving the
    // thread object on that stack also keeps th alive while the test uses it.
    sq_move(th, v_, -2);
    sq_pushroottable(th);
    sq_pushinteger(th, 5);
    // The two arguments are the root table as 'this' and a = 5. The call succeeds although the
    // function has not finished: nsuspend stops the thread and hands out 5 * 2.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(th, 2, SQTrue, SQFalse)));
    EXPECT_EQ(sq_getvmstate(th), SQ_VMSTATE_SUSPENDED);
    SQInteger got = 0;
    sq_getinteger(th, -1, &got);
    EXPECT_EQ(got, 10);
    sq_pop(th, 1);
    sq_pushinteger(th, 100);
    // The first SQTrue takes the 100 on top of the stack as the result of nsuspend, so b is 100
    // and the function returns 5 + 100.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(th, SQTrue, SQTrue, SQFalse, SQFalse)));
    sq_getinteger(th, -1, &got);
    EXPECT_EQ(got, 105);
    EXPECT_EQ(sq_getvmstate(th), SQ_VMSTATE_IDLE);
}

// Nothing in the function is left to run after suspend, so the value passed to wakeup must become
// the result of the whole thread, which then is idle.
TEST_F(VmErrors, SuspendInTailPositionReturnsTheWakeUpValue) {
    EXPECT_EQ(run("local th = newthread(function(x) { return suspend(x * 2); });\n"
                  "local a = th.call(4); local b = th.wakeup(9);\n"
                  "print(a + \" \" + b + \" \" + th.getstatus());"),
              "8 9 idle");
    // and suspending from a generator that runs inside the thread
    EXPECT_EQ(run("function g() { yield suspend(\"in gen\"); }\n"
                  "local th = newthread(function() { local it = g(); return resume it; });\n"
                  "print(th.call() + \" \" + th.wakeup(\"woken\"));"),
              "in gen woken");
}

TEST_F(VmErrors, GeneratorResumedThroughTheApi) {
    const char *src = "return (function() { yield 1; yield 2; return 3; })();";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v_, src, (SQInteger)strlen(src), "g", SQFalse)));
    sq_pushroottable(v_);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v_, 1, SQTrue, SQFalse)));
    ASSERT_EQ(sq_gettype(v_, -1), OT_GENERATOR);
    SQInteger got[3] = {0, 0, 0};
    // sq_resume works on the generator at the top of the stack and pushes its value above it.
    // Popping that value puts the generator back on top for the next turn. The third turn receives
    // the returned 3 just like a yielded value.
    for (SQInteger &g : got) {
        ASSERT_TRUE(SQ_SUCCEEDED(sq_resume(v_, SQTrue, SQFalse)));
        sq_getinteger(v_, -1, &g);
        sq_pop(v_, 1);
    }
    EXPECT_EQ(got[0] * 100 + got[1] * 10 + got[2], 123);
    EXPECT_TRUE(SQ_FAILED(sq_resume(v_, SQTrue, SQFalse)));  // dead now
    sq_pop(v_, 2);
}

// Userdata made by the script's tracked(): their release hook counts them out again.
int g_tracked_made = 0, g_tracked_alive = 0;
// Returning 1 hands the userdata on top of the stack to the script, and no other reference to it
// is kept here.
SQInteger native_tracked(HSQUIRRELVM v) {
    sq_newuserdata(v, 8);
    sq_setreleasehook(v, -1, [](SQUserPointer, SQInteger) -> SQInteger { g_tracked_alive--; return 1; });
    g_tracked_made++;
    g_tracked_alive++;
    return 1;
}

TEST_F(VmErrors, ResumeOverACallersDeadRegistersReleasesWhatTheyHeld) {
    // A frame smaller than its caller resumes a generator: the generator's registers go above
    // that frame's top, over the caller's registers that still hold the arguments of an earlier
    // call. Whatever those held must be released by the time the VM is closed.
    const std::string prelude =
        "function gen() { local a = 1, b = 2, c = 3, d = 4; yield a; yield b; }\n"
        "function many(a, b, c, d, e, f) {}\n";
    // tracked() is the last of six arguments to many, so its userdata lies in the highest argument
    // register, where a smaller frame called next does not overwrite it by itself.
    const struct {
        const char *what, *script;
    } cases[] = {
        {"resume, generator left suspended",
         "function start(g) { resume g; }\n"
         "local g = gen(); many(1, 2, 3, 4, 5, tracked()); start(g);"},
        {"foreach over the generator",
         "function loop(g) { foreach (v in g) break; }\n"
         "local g = gen(); many(1, 2, 3, 4, 5, tracked()); loop(g);"},
        {"resume, then an uncaught error",
         "function start(g) { return resume g; }\n"
         "local g = gen(); many(1, 2, 3, 4, 5, tracked()); start(g); print(1, 2);"},
    };
    for (const auto &c : cases) {
        g_tracked_made = g_tracked_alive = 0;
        sq_pushroottable(v_);
        sq_pushstring(v_, "tracked", -1);
        sq_newclosure(v_, native_tracked, 0);
        sq_newslot(v_, -3, SQFalse);
        sq_pop(v_, 1);
        run(prelude + c.script);
        // Without this check, a script that never reached tracked() would pass the release check
        // with a count of zero.
        EXPECT_EQ(g_tracked_made, 1) << c.what;
        // Closing comes before the count is read, since objects may live until the VM goes away. A
        // new VM is then opened for the next case and for TearDown, which closes v_ again.
        sq_close(v_);
        EXPECT_EQ(g_tracked_alive, 0) << c.what;
        v_ = sq_open(1024);
        sq_setprintfunc(v_, collect, collect);
    }
}

TEST_F(VmErrors, HandlerStillRunsAfterAStackOverflow) {
    // The handler belongs to the VM and stays set after this script ends. The failing script is
    // called directly below because run_script passes SQFalse for raising errors, which would
    // leave the handler uncalled.
    run("seterrorhandler(function(e) { print(\"handled: \" + e); });");
    out_.clear();
    const char *src = "function f(n) { return 1 + f(n + 1); } f(0);";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v_, src, (SQInteger)strlen(src), "t", SQFalse)));
    sq_pushroottable(v_);
    EXPECT_TRUE(SQ_FAILED(sq_call(v_, 1, SQFalse, SQTrue)));
    EXPECT_EQ(out_, "handled: stack overflow");
    sq_pop(v_, 1);
}

TEST_F(VmErrors, MainVmRunsAgainAfterATopLevelSuspend) {
    // A suspend at top level makes sq_call return without an error, so run() gives just "a".
    EXPECT_EQ(run("print(\"a\"); suspend(1); print(\"not reached\");"), "a");
    EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_SUSPENDED);
    // The same VM must accept a new script while still marked suspended. The thread hands out 2,
    // then adds 1 to the 4 it is woken with, so the text is "b", "2" and "5".
    EXPECT_EQ(run("local t = newthread(function() { return suspend(2) + 1; });\n"
                  "print(\"b\" + t.call() + t.wakeup(4));"),
              "b25");
    EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
}

TEST_F(VmErrors, LocalsOfAFrameInReportOrder) {
    // free variables first, then live locals newest first, parameters reversed, this
    static std::string seen;
    seen.clear();
    struct Probe {
        static SQInteger dump(HSQUIRRELVM v) {
            const SQChar *name;
            // Level 0 is the running native, so level 1 is f, which called it. sq_getlocal pushes
            // the value along with returning the name, hence the pop on each turn, and a null name
            // ends the list.
            for (SQUnsignedInteger i = 0; (name = sq_getlocal(v, 1, i)); i++) {
                seen += name;
                seen += " ";
                sq_pop(v, 1);
            }
            return 0;
        }
    };
    sq_pushroottable(v_);
    sq_pushstring(v_, "probe", -1);
    sq_newclosure(v_, Probe::dump, 0);
    sq_newslot(v_, -3, SQFalse);
    sq_pop(v_, 1);
    run("local up = 1;\n"
        "function f(p, q) { local a = 1; { local gone = 2; } local b = up; probe(); }\n"
        "f(1, 2);");
    // gone is missing because its block has closed before probe() runs, while up is listed since f
    // captures it from main.
    EXPECT_EQ(seen, "up b a q p this ");
}

}  // namespace
