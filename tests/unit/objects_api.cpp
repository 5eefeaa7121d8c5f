// The object half of the C API driven as a host would: slots, iteration, host references and
// the collector, classes with handles and user data, natives with free variables.
#include <gtest/gtest.h>

#include <squirrel.h>

#include <cstring>
#include <new>
#include <set>
#include <string>

namespace {

// Drives the C API as a host does, with a fresh VM for each test. Arguments and results travel
// over the VM's stack, where negative indexes count from the top, so an index is right only for
// what the calls before it pushed and popped. Many tests save the height first and restore it at
// the end. The last test turns to scripts, which RunScript compiles and calls.
class ObjectsApi : public ::testing::Test {
protected:
    HSQUIRRELVM v = nullptr;
    void SetUp() override { v = sq_open(1024); }
    void TearDown() override { sq_close(v); }

    // The text is copied before the pop, because s points into the string object on the stack. The
    // stack ends at the height it had on entry.
    std::string LastError() {
        sq_getlasterror(v);
        const SQChar *s = "";
        sq_getstring(v, -1, &s);
        std::string r = s;
        sq_pop(v, 1);
        return r;
    }
    // A value that is not an integer is recorded as a failure, but the test goes on.
    SQInteger IntAt(SQInteger idx) {
        SQInteger i = -1;
        EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, idx, &i)));
        return i;
    }
    // Leaves the key below the value, so a table that was on top is at -3 afterwards. The length
    // -1 means the key ends at its zero byte.
    void PushKV(const char *k, SQInteger val) { sq_pushstring(v, k, -1); sq_pushinteger(v, val); }
};

TEST_F(ObjectsApi, TableSlotsAndTheirErrors) {
    SQInteger top = sq_gettop(v);
    sq_newtable(v);
    PushKV("a", 1);
    // Takes the key and the value off the stack, which puts the table back on top for the next
    // step.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    PushKV("a", 2);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_set(v, -3)));
    sq_pushstring(v, "a", -1);
    // The value replaces the key, so a single pop is enough afterwards.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    EXPECT_EQ(IntAt(-1), 2);
    sq_pop(v, 1);
    EXPECT_EQ(sq_getsize(v, -1), 1);

    // Each op starts with the table on top and returns the result of the call that should fail.
    // The lambdas capture nothing, so they convert to plain function pointers. The cycle case
    // pushes the table again and tries to make it its own delegate.
    struct { const char *what; SQRESULT (*op)(HSQUIRRELVM); const char *error; } failures[] = {
        {"rawget of a missing key", [](HSQUIRRELVM v) { sq_pushstring(v, "nope", -1); return sq_rawget(v, -2); },
         "the index doesn't exist"},
        {"rawset with a null key", [](HSQUIRRELVM v) { sq_pushnull(v); sq_pushinteger(v, 1); return sq_rawset(v, -3); },
         "null key"},
        {"newslot with a null key", [](HSQUIRRELVM v) { sq_pushnull(v); sq_pushinteger(v, 1); SQRESULT r = sq_newslot(v, -3, SQFalse); sq_pop(v, 2); return r; },
         "null is not a valid key"},
        {"delegate cycle", [](HSQUIRRELVM v) { sq_push(v, -1); return sq_setdelegate(v, -2); }, "delagate cycle"},
    };
    for (auto &f : failures) {
        SQInteger before = sq_gettop(v);
        EXPECT_TRUE(SQ_FAILED(f.op(v))) << f.what;
        // The ops leave different numbers of values behind when they fail, so the height is
        // restored before the next one relies on the table being on top.
        sq_settop(v, before);
        EXPECT_EQ(LastError(), f.error) << f.what;
    }

    sq_pushstring(v, "a", -1);
    // SQTrue asks for the removed value to be pushed. It is 2 because the sq_set above replaced
    // the 1.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawdeleteslot(v, -2, SQTrue)));
    EXPECT_EQ(IntAt(-1), 2);  // the removed value
    sq_pop(v, 1);
    EXPECT_EQ(sq_getsize(v, -1), 0);
    sq_settop(v, top);
}

TEST_F(ObjectsApi, NextVisitsEverySlotOnce) {
    sq_newtable(v);
    for (int i = 0; i < 100; i++) {
        sq_pushinteger(v, i);
        sq_pushinteger(v, i * 10);
        sq_newslot(v, -3, SQFalse);
    }
    std::set<SQInteger> seen;
    // Null is the starting position. sq_next updates it in place and pushes the key and the value,
    // so each round must pop exactly those two to bring the position back to the top.
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        SQInteger k = IntAt(-2);
        EXPECT_EQ(IntAt(-1), k * 10);
        // insert reports false for a key met before; together with the final size of 100 this
        // proves one visit per slot.
        EXPECT_TRUE(seen.insert(k).second);
        sq_pop(v, 2);
    }
    sq_pop(v, 2);
    EXPECT_EQ(seen.size(), 100u);

    sq_newarray(v, 0);
    for (int i = 0; i < 5; i++) { sq_pushinteger(v, i); sq_arrayappend(v, -2); }
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayreverse(v, -1)));
    SQInteger expect = 4;
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        EXPECT_EQ(IntAt(-1), expect--);
        sq_pop(v, 2);
    }
    sq_pop(v, 2);
    // Counts down from 4 once for each element, so -1 means five visits.
    EXPECT_EQ(expect, -1);
}

// sq_addref keeps an otherwise unreachable cycle alive through collections; the last
// sq_release lets the collector free it (the handle is left as it was).
TEST_F(ObjectsApi, HostReferencesAreCollectorRoots) {
    sq_newtable(v);
    sq_pushstring(v, "self", -1);
    sq_push(v, -2);
    // The table now holds itself, so its own reference count cannot reach zero when the host lets
    // go.
    sq_newslot(v, -3, SQFalse);
    HSQOBJECT h;
    sq_resetobject(&h);
    sq_getstackobj(v, -1, &h);
    sq_addref(v, &h);
    // Referenced twice, so that the first release can be told apart from the last.
    sq_addref(v, &h);
    sq_weakref(v, -1);
    HSQOBJECT weak;
    sq_getstackobj(v, -1, &weak);
    // The weak reference is an object too and needs its own host reference to outlive the pop
    // below.
    sq_addref(v, &weak);
    sq_pop(v, 2);

    sq_collectgarbage(v);
    sq_pushobject(v, weak);
    sq_getweakrefval(v, -1);
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 2);
    // Counts the two sq_addref calls and not the table's reference to itself.
    EXPECT_EQ(sq_getrefcount(v, &h), 2u);

    EXPECT_FALSE(sq_release(v, &h));
    EXPECT_TRUE(sq_release(v, &h));
    EXPECT_EQ(h._type, OT_TABLE);
    // With the host references gone nothing outside reaches the cycle, so this collection must
    // free at least the table.
    EXPECT_GE(sq_collectgarbage(v), 1);
    sq_pushobject(v, weak);
    sq_getweakrefval(v, -1);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    sq_pop(v, 2);
    sq_release(v, &weak);
}

TEST_F(ObjectsApi, ClassesInstancesAndMemberHandles) {
    // The address serves as the tag and the value is not used. Being static gives it an address
    // that outlasts the VM.
    static int tag;
    SQInteger top = sq_gettop(v);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, &tag);
    PushKV("x", 5);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setclassudsize(v, -1, 64)));
    sq_newclass(v, SQTrue);  // derived from the class on top, which it pops
    ASSERT_EQ(sq_gettype(v, -1), OT_CLASS);
    sq_pushstring(v, "x", -1);
    HSQMEMBERHANDLE hx;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getmemberhandle(v, -2, &hx)));
    EXPECT_FALSE(hx._static);

    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));  // [derived, instance]
    EXPECT_EQ(sq_getsize(v, -1), 64);
    SQUserPointer up = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, &tag)));  // the base's tag counts
    EXPECT_NE(up, nullptr);  // points into the instance's own block
    static int othertag;
    // The derived class has neither this tag nor a base that carries it, so the lookup is refused.
    EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &up, &othertag)));

    sq_pushinteger(v, 42);
    // The pushed value moved the instance from -1 to -2; the call takes the value off again.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setbyhandle(v, -2, &hx)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getbyhandle(v, -1, &hx)));
    EXPECT_EQ(IntAt(-1), 42);
    sq_pop(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getbyhandle(v, -2, &hx)));
    EXPECT_EQ(IntAt(-1), 5);  // the class default is untouched
    sq_pop(v, 1);

    sq_push(v, -2);
    sq_push(v, -2);  // [derived, instance, derived, instance]: the class below the instance
    EXPECT_EQ(sq_instanceof(v), SQTrue);
    sq_pop(v, 2);

    // The instance locked its class (and the base): fields can no longer be added.
    PushKV("y", 1);
    // The stack is [derived, instance, "y", 1], which puts the derived class at -4.
    EXPECT_TRUE(SQ_FAILED(sq_newslot(v, -4, SQFalse)));
    EXPECT_EQ(LastError(), "trying to modify a class that has already been instantiated");
    EXPECT_TRUE(SQ_FAILED(sq_setclassudsize(v, -2, 8)));
    sq_settop(v, top);
}

TEST_F(ObjectsApi, NativeClosuresFreeVariablesAndParamChecks) {
    SQInteger top = sq_gettop(v);
    sq_pushinteger(v, 1);
    sq_pushinteger(v, 2);
    sq_newclosure(v, [](HSQUIRRELVM) -> SQInteger { return 0; }, 2);
    // The closure took both values off the stack as its free variables and left only itself.
    EXPECT_EQ(sq_gettop(v), top + 1);
    // The variables of a native closure have no names, so a fixed text stands in. The value is
    // pushed as well and has to be popped.
    EXPECT_STREQ(sq_getfreevariable(v, -1, 0), "@NATIVE");
    EXPECT_EQ(IntAt(-1), 2);  // the value that was on top
    sq_pop(v, 1);
    // Index 2 is past the two variables. Nothing is pushed, so the closure is still on top for the
    // next call.
    EXPECT_EQ(sq_getfreevariable(v, -1, 2), nullptr);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(v, SQ_MATCHTYPEMASKSTRING, "t s|n .")));
    SQUnsignedInteger np = 0, nf = 0;
    sq_getclosureinfo(v, -1, &np, &nf);
    // The count comes from the mask, which describes three parameters: a table, a string or null,
    // and anything.
    EXPECT_EQ(np, 3u);
    EXPECT_EQ(nf, 2u);
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 2, "tq")));
    sq_newtable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_bindenv(v, -2)));  // pops the table, pushes a bound copy
    EXPECT_EQ(sq_gettype(v, -1), OT_NATIVECLOSURE);
    sq_settop(v, top);
}

TEST_F(ObjectsApi, UserdataMemoryTagsAndReleaseHook) {
    static int released;
    // The hook captures nothing and can report only through a static, which must be cleared
    // because it outlives a repeated run of the test.
    released = 0;
    static int tag;
    SQUserPointer p = sq_newuserdata(v, 32);
    std::memset(p, 0xAB, 32);
    sq_settypetag(v, -1, &tag);
    sq_setreleasehook(v, -1, [](SQUserPointer, SQInteger size) -> SQInteger { released += (int)size; return 1; });
    SQUserPointer got = nullptr, gottag = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getuserdata(v, -1, &got, &gottag)));
    EXPECT_EQ(got, p);
    EXPECT_EQ(gottag, &tag);
    EXPECT_EQ(sq_getsize(v, -1), 32);
    sq_pop(v, 1);
    // The stack held the last reference, so the pop frees the block at once and the hook receives
    // its size.
    EXPECT_EQ(released, 32);
}

TEST_F(ObjectsApi, AbsurdSizesAreErrorsNotCrashes) {
    sq_newarray(v, 2);
    EXPECT_TRUE(SQ_FAILED(sq_arrayresize(v, -1, -1)));
    // All bits but the sign bit are set, which is the largest positive SQInteger.
    EXPECT_TRUE(SQ_FAILED(sq_arrayresize(v, -1, (SQInteger)(~SQUnsignedInteger(0) >> 1))));
    EXPECT_EQ(LastError(), "out of memory");
    EXPECT_TRUE(SQ_FAILED(sq_arrayremove(v, -1, 5)));
    sq_pushinteger(v, 0);
    EXPECT_TRUE(SQ_FAILED(sq_arrayinsert(v, -2, 3)));
    // The refused insert still took its value off the stack, so the array is on top again with its
    // two elements.
    EXPECT_EQ(sq_getsize(v, -1), 2);
    sq_pop(v, 1);
    // void and pointer results: null pushed in place of the value, the error recorded
    SQInteger top = sq_gettop(v);
    sq_newarray(v, -1);
    EXPECT_EQ(sq_gettop(v), top + 1);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    EXPECT_EQ(LastError(), "out of memory");
    EXPECT_EQ(sq_newuserdata(v, ~SQUnsignedInteger(0)), nullptr);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    sq_settop(v, top);
}

// Scripts that build a deep structure (far beyond what recursive freeing survives) and drop it, or leave cycles for collectgarbage().
// Runs the source as a function and returns its integer result (-1 on error).
static SQInteger RunScript(HSQUIRRELVM v, const char *src) {
    SQInteger top = sq_gettop(v);
    SQInteger result = -1;
    if (SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)std::strlen(src), "objects", SQFalse))) {
        // The root table is the call's one argument and becomes 'this'.
        sq_pushroottable(v);
        if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse))) sq_getinteger(v, -1, &result);
    }
    sq_settop(v, top);
    return result;
}

TEST_F(ObjectsApi, ScriptsFreeDeepStructuresAndCollectCycles) {
    // Dropping the last reference to a long chain must not recurse once per level. In the ring
    // case scrub runs after mk to overwrite the stack slots mk used, since a reference left there
    // could keep the ring alive through the collection.
    struct { const char *what; const char *src; SQInteger expect; } cases[] = {
        {"nested tables", "local t = {}; for (local i = 0; i < 300000; i++) t = { n = t }; t = null; return 1;", 1},
        {"nested arrays", "local a = []; for (local i = 0; i < 300000; i++) a = [a]; a = null; return 1;", 1},
        {"chained closures",
         "local f = function() { return 0; }; for (local i = 0; i < 200000; i++) { local g = f; f = function() { return g(); }; } f = null; return 1;", 1},
        {"a ring freed by the collector",
         "function mk() { local h = {}; local c = h; for (local i = 0; i < 100000; i++) { local n = {}; c.n <- n; c = n; } c.n <- h; return h.weakref(); }"
         "function scrub(n) { local a = 0, b = 0, c = 0, d = 0, e = 0, f = 0; if (n > 0) scrub(n - 1); }"
         "local w = mk(); scrub(3); local freed = collectgarbage(); return (w.ref() == null && freed >= 1) ? 1 : 0;", 1},
    };
    for (auto &c : cases) EXPECT_EQ(RunScript(v, c.src), c.expect) << c.what;
}

}  // namespace
