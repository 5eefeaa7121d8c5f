// VM life cycle, foreign pointers and release hooks, compiling, calls, errors and suspension.
#include "api_fixture.h"

#include <cstring>
#include <vector>

namespace {

using ApiVm = ApiTest;

// The two vectors run in parallel: the entries at one index come from the same hook call.
struct Released {
    std::vector<SQUserPointer> pointers;
    std::vector<SQInteger> sizes;
};
// Global because a release hook is a plain function pointer and cannot carry captured state.
Released g_released;
// Serves as both the thread's hook and the group's, so the order of the entries shows which one
// ran first.
SQInteger recordRelease(SQUserPointer p, SQInteger size) {
    g_released.pointers.push_back(p);
    g_released.sizes.push_back(size);
    return 1;
}

TEST_F(ApiVm, ForeignPointersAndReleaseHooksOfVmsAndTheirGroup) {
    // Only the addresses matter. They are static so that they stay valid and distinct whenever a
    // hook runs.
    static int own, threadown, shared;
    g_released = {};
    sq_setforeignptr(v, &own);
    sq_setsharedforeignptr(v, &shared);
    EXPECT_EQ(sq_getforeignptr(v), &own);
    EXPECT_EQ(sq_getsharedforeignptr(v), &shared);
    HSQUIRRELVM th = sq_newthread(v, 64);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(sq_getforeignptr(th), nullptr);          // a thread's own pointer starts empty
    EXPECT_EQ(sq_getsharedforeignptr(th), &shared);    // the group's is shared
    sq_setforeignptr(th, &threadown);
    sq_setvmreleasehook(th, recordRelease);
    EXPECT_EQ(sq_getvmreleasehook(th), recordRelease);
    EXPECT_EQ(sq_getvmreleasehook(v), nullptr);
    sq_setsharedreleasehook(v, recordRelease);
    EXPECT_EQ(sq_getsharedreleasehook(th), recordRelease);
    sq_pop(v, 1);  // the thread object: the thread is freed
    ASSERT_EQ(g_released.pointers.size(), 1u);
    EXPECT_EQ(g_released.pointers[0], &threadown);
    // The main VM has no hook of its own, so closing it adds just one entry, the group's, and the
    // total goes from 1 to 2.
    sq_close(v);
    // The handle dangles once sq_close has freed the VM.
    v = nullptr;
    ASSERT_EQ(g_released.pointers.size(), 2u);  // the group's hook, once
    EXPECT_EQ(g_released.pointers[1], &shared);
}

TEST_F(ApiVm, PrintFunctionsVersionAndState) {
    EXPECT_EQ(sq_getprintfunc(v), &ApiTest::collect);
    EXPECT_EQ(sq_geterrorfunc(v), &ApiTest::collect);
    // Without a print function a script's print is a silent no-op, not an error.
    sq_setprintfunc(v, nullptr, nullptr);
    EXPECT_EQ(sq_getprintfunc(v), nullptr);
    EXPECT_EQ(run("print(\"silent\");"), "");
    // Restored before the next run, which needs the collector. Output and errors share it, so both
    // texts arrive in one string in call order.
    sq_setprintfunc(v, collect, collect);
    EXPECT_EQ(run("print(\"x\"); error(\"y\");"), "xy");
    EXPECT_EQ(sq_getversion(), SQUIRREL_VERSION_NUMBER);
    EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
}

TEST_F(ApiVm, CompilingFromBuffersAndReaders) {
    // Static so that the handler, a lambda without captures, can reach it. It outlives the test
    // and is therefore cleared first.
    static std::string report;
    report.clear();
    sq_setcompilererrorhandler(v, [](HSQUIRRELVM, const SQChar *desc, const SQChar *src, SQInteger line, SQInteger col) {
        report = std::string(src) + ":" + std::to_string(line) + ":" + std::to_string(col) + " " + desc;
    });
    const char *bad = "local a = 1;\nlocal = 2;";
    EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, bad, (SQInteger)std::strlen(bad), "bad.nut", SQFalse)));
    EXPECT_EQ(report, "");  // no report unless asked
    EXPECT_EQ(sq_gettop(v), 0);  // nothing pushed
    EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, bad, (SQInteger)std::strlen(bad), "bad.nut", SQTrue)));
    EXPECT_EQ(report.rfind("bad.nut:2:", 0), 0u) << report;
    EXPECT_FALSE(LastError().empty());

    // a reader feeding one character a call, 0 at the end
    struct Feed { const char *p; } feed{"return 6 * 7;"};
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compile(v, [](SQUserPointer up) -> SQInteger {
        Feed *f = static_cast<Feed *>(up);
        // The cast keeps characters above 127 from turning negative. At the terminator the pointer
        // does not advance, so further calls keep returning 0.
        return *f->p ? (SQInteger)(unsigned char)*f->p++ : 0;
    }, &feed, "reader", SQTrue)));
    EXPECT_EQ(sq_gettype(v, -1), OT_CLOSURE);
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
    EXPECT_EQ(IntAt(-1), 42);
    EXPECT_EQ(sq_gettop(v), 2);  // the closure stays, the result on top
    sq_enabledebuginfo(v, SQTrue);
    sq_enabledebuginfo(v, SQFalse);
}

TEST_F(ApiVm, ErrorsThrownCaughtAndReported) {
    // sq_throwerror returns SQ_ERROR itself, so a native can pass its result straight back, as the
    // fail function below does.
    EXPECT_EQ(sq_throwerror(v, "boom"), SQ_ERROR);
    EXPECT_EQ(LastError(), "boom");
    sq_reseterror(v);
    EXPECT_EQ(LastError(), "(null)");
    sq_pushinteger(v, 5);
    EXPECT_EQ(sq_throwobject(v), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 0);  // popped
    sq_getlasterror(v);
    EXPECT_EQ(IntAt(-1), 5);
    sq_pop(v, 1);

    // a native's SQ_ERROR is a script error; the handler set with sq_seterrorhandler sees it
    Register("fail", [](HSQUIRRELVM vm) -> SQInteger { return sq_throwerror(vm, "native failed"); });
    EXPECT_EQ(run("try { fail(); } catch (e) { print(e); }"), "native failed");
    static std::string handled;
    handled.clear();
    // In the handler slot 1 is 'this' and slot 2 the error value; a value that is not a string
    // leaves the "?". Appending instead of assigning would expose a handler called twice.
    sq_newclosure(v, [](HSQUIRRELVM vm) -> SQInteger {
        const SQChar *s = "?";
        sq_getstring(vm, 2, &s);
        handled += s;
        return 0;
    }, 0);
    sq_seterrorhandler(v);
    EXPECT_EQ(sq_gettop(v), 0);
    const char *src = "fail();";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)std::strlen(src), "t", SQFalse)));
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_EQ(handled, "");  // raiseerror false: no handler
    // The first call consumed its 'this' but left the closure, so only the root table has to be
    // pushed again.
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
    EXPECT_EQ(handled, "native failed");
    sq_settop(v, 0);
    handled.clear();
    sq_notifyallexceptions(v, SQTrue);
    EXPECT_EQ(run("try { throw \"inner\"; } catch (e) {}"), "");
    EXPECT_EQ(handled, "inner");  // caught, and reported all the same
    sq_notifyallexceptions(v, SQFalse);
}

TEST_F(ApiVm, SuspendFromANativeAndWakeUp) {
    // Returning the result of sq_suspendvm from the native is what halts the script inside the
    // pause() call.
    Register("pause", [](HSQUIRRELVM vm) -> SQInteger { return sq_suspendvm(vm); });
    const char *src = "local got = pause(); print(\"woke with \" + got); return got * 2;";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)std::strlen(src), "t", SQFalse)));
    sq_pushroottable(v);
    // Suspension counts as success for the caller, although the script has not reached its print
    // yet.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
    EXPECT_EQ(printed, "");
    // The first flag of sq_wakeupvm says that a value is waiting on the stack. It becomes the
    // result of pause(), so got is 21; the second flag asks for the script's own result, 21 * 2 =
    // 42.
    sq_pushinteger(v, 21);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(v, SQTrue, SQTrue, SQFalse, SQFalse)));
    EXPECT_EQ(printed, "woke with 21");
    EXPECT_EQ(IntAt(-1), 42);
    EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
    EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(v, SQFalse, SQFalse, SQFalse, SQFalse)));  // nothing to wake
    // suspending outside a script call is refused
    EXPECT_TRUE(SQ_FAILED(sq_suspendvm(v)));
}

TEST_F(ApiVm, GeneratorsResumedFromTheHost) {
    // Calling gen only creates the generator; its body starts at the first resume.
    ASSERT_EQ(run("function gen() { yield 1; yield 2; return 3; } ::g <- gen();"), "");
    GetGlobal("g");
    std::vector<SQInteger> got;
    for (int i = 0; i < 3; i++) {
        // The third resume delivers the value of the return statement, after which the generator
        // is dead. Popping each result leaves the generator on top for the next round.
        ASSERT_TRUE(SQ_SUCCEEDED(sq_resume(v, SQTrue, SQFalse))) << i;
        got.push_back(IntAt(-1));
        sq_pop(v, 1);
    }
    EXPECT_EQ(got, (std::vector<SQInteger>{1, 2, 3}));
    EXPECT_TRUE(SQ_FAILED(sq_resume(v, SQTrue, SQFalse)));  // a dead generator: an error, not a crash
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_resume(v, SQFalse, SQFalse)));
}

TEST_F(ApiVm, CollectorAndUnreachableObjects) {
    // The two tables refer to each other, so their reference counts stay above zero after the
    // script ends, although nothing can reach them.
    EXPECT_EQ(run("local a = {}; local b = { a = a }; a.b <- b;"), "");
    ASSERT_TRUE(SQ_SUCCEEDED(sq_resurrectunreachable(v)));
    ASSERT_EQ(sq_gettype(v, -1), OT_ARRAY);
    EXPECT_EQ(sq_getsize(v, -1), 2);
    // Releasing the array drops its references, but the cycle still holds itself, so the tables
    // remain for the collector.
    sq_pop(v, 1);
    EXPECT_EQ(run("local a = {}; a.self <- a;"), "");
    EXPECT_GE(sq_collectgarbage(v), 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_resurrectunreachable(v)));
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);  // nothing left
}

TEST_F(ApiVm, MemoryFunctionsAndRootTables) {
    void *p = sq_malloc(16);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 16);
    // The allocator functions take sizes from the caller: the old and new size here, and the
    // current size, 64, when freeing.
    p = sq_realloc(p, 16, 64);
    ASSERT_NE(p, nullptr);
    sq_free(p, 64);

    sq_newtable(v);
    sq_pushstring(v, "answer", -1);
    sq_pushinteger(v, 42);
    sq_newslot(v, -3, SQFalse);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setconsttable(v)));
    // The name resolves through the constant table; the root table has no such slot.
    EXPECT_EQ(run("print(answer);"), "42");
    sq_pushconsttable(v);
    EXPECT_EQ(sq_getsize(v, -1), 1);
    sq_pop(v, 1);
    sq_pushregistrytable(v);
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);
    sq_newtable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setroottable(v)));
    // The new root table is empty, so the library functions are gone with the old one, while
    // creating a slot still works.
    EXPECT_EQ(run("x <- 1; print(x);"), "error: the index 'print' does not exist");
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_setroottable(v)));
    EXPECT_TRUE(SQ_FAILED(sq_setconsttable(v)));
}

TEST_F(ApiVm, InstructionBudgetStopsEndlessScripts) {
    sq_setinstructionbudget(v, 100000);
    EXPECT_EQ(run("while (true) {}"), "error: instruction budget exceeded");
    sq_setinstructionbudget(v, 0);  // removed: a long script runs to its end
    // The loop runs 200000 rounds, more than the 100000 instructions allowed before, so it could
    // not finish if the old budget still applied.
    EXPECT_EQ(run("local n = 0; for (local i = 0; i < 200000; i++) n++; print(n);"), "200000");
}

TEST_F(ApiVm, NativesChargeTheirWorkToTheBudget) {
    EXPECT_TRUE(SQ_SUCCEEDED(sq_chargeinstructionbudget(v, 1000000)));  // no budget: nothing charged
    sq_pushroottable(v);
    sq_pushstring(v, "work", -1);
    sq_newclosure(v, [](HSQUIRRELVM vm) -> SQInteger {
        SQInteger n = 0;
        sq_getinteger(vm, 2, &n);
        // A failed charge has to be returned as SQ_ERROR, otherwise the script would carry on past
        // its budget.
        return SQ_FAILED(sq_chargeinstructionbudget(vm, n)) ? SQ_ERROR : 0;
    }, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    sq_setinstructionbudget(v, 100000);
    EXPECT_EQ(run("work(1000); work(1000); print(\"ok\");"), "ok");
    // 50000 + 60000 is over the limit of 100000, so the second call fails and the print is not
    // reached.
    EXPECT_EQ(run("work(50000); work(60000); print(\"not reached\");"), "error: instruction budget exceeded");
    // Setting the budget again gives a fresh allowance after the last run used it up. Here many
    // small charges add up to the limit together with the loop's own instructions.
    sq_setinstructionbudget(v, 100000);
    EXPECT_EQ(run("while (true) work(10);"), "error: instruction budget exceeded");
    sq_setinstructionbudget(v, 0);
}

TEST_F(ApiVm, BytecodeIsRefusedWithAnError) {
    const char *src = "return 1;";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)std::strlen(src), "t", SQFalse)));
    // The read callback delivers no bytes, so the stream ends before its header and sq_readclosure
    // reports failure.
    EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, [](SQUserPointer, SQUserPointer, SQInteger) -> SQInteger { return 0; }, nullptr)));
}

}  // namespace
