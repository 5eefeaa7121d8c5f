// Tables, arrays, classes, instances, user data, closures and references through the API.
#include "api_fixture.h"

#include <cstring>

namespace {

using ApiObjects = ApiTest;

// The table under test stays at the top between steps, so the relative indices read alike
// throughout: -3 reaches it beneath a key and value, -2 beneath a key alone. Each step has to pop
// what it fetched, or what a failed call left, before the next one begins.
TEST_F(ApiObjects, TableSlotsDelegatesAndIteration) {
    sq_newtable(v);
    sq_pushstring(v, "a", -1);
    sq_pushinteger(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    sq_pushstring(v, "b", -1);
    sq_pushinteger(v, 2);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createslot(v, -3)));  // the deprecated spelling
    sq_pushstring(v, "a", -1);
    sq_pushinteger(v, 10);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_set(v, -3)));
    sq_pushstring(v, "zz", -1);
    sq_pushinteger(v, 0);
    EXPECT_TRUE(SQ_FAILED(sq_set(v, -3)));  // set does not create
    sq_pop(v, 2);                           // and leaves key and value when it fails
    sq_pushstring(v, "c", -1);
    sq_pushinteger(v, 3);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawset(v, -3)));
    // Three slots, a, b and c: overwriting a with 10 added none, and the refused zz left none
    // behind.
    EXPECT_EQ(sq_getsize(v, -1), 3);
    sq_pushstring(v, "a", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    EXPECT_EQ(IntAt(-1), 10);
    sq_pop(v, 1);
    sq_pushstring(v, "missing", -1);
    // A failed lookup consumes its key, unlike the failed sq_set above, so nothing is popped here
    // and the null key pushed next lands directly on the table.
    EXPECT_TRUE(SQ_FAILED(sq_rawget(v, -2)));
    sq_pushnull(v);
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_newslot(v, -3, SQFalse)));  // null key
    sq_pop(v, 2);

    // iteration visits every slot once
    SQInteger sum = 0, visits = 0;
    // The null is the iterator's starting value. Each successful sq_next updates it in place and
    // pushes key and value above it, so popping two puts the iterator back on top with the table
    // at -2 for the next round.
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        sum += IntAt(-1);
        visits++;
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    EXPECT_EQ(visits, 3);
    // 10 + 2 + 3: a is visited with its overwritten value.
    EXPECT_EQ(sum, 15);

    sq_pushstring(v, "b", -1);
    // SQTrue asks for the deleted value, which takes the key's place on the stack. The raw delete
    // below passes SQFalse and so leaves just the table.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_deleteslot(v, -2, SQTrue)));
    EXPECT_EQ(IntAt(-1), 2);
    sq_pop(v, 1);
    sq_pushstring(v, "c", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawdeleteslot(v, -2, SQFalse)));
    EXPECT_EQ(sq_getsize(v, -1), 1);

    // a delegate answers what the table lacks
    sq_newtable(v);
    sq_pushstring(v, "inherited", -1);
    sq_pushinteger(v, 99);
    sq_newslot(v, -3, SQFalse);
    // The new table is popped as it becomes the delegate, which brings the first table back to the
    // top for the lookups that follow.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setdelegate(v, -2)));
    sq_pushstring(v, "inherited", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    EXPECT_EQ(IntAt(-1), 99);
    sq_pop(v, 1);
    sq_pushstring(v, "inherited", -1);
    EXPECT_TRUE(SQ_FAILED(sq_rawget(v, -2)));  // raw: no delegation
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getdelegate(v, -1)));
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);

    // The clone goes on top of the original, both with the one slot a that outlived the deletions.
    // Clearing the clone and then measuring both shows that they don't share storage.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_clone(v, -1)));
    EXPECT_EQ(sq_getsize(v, -1), 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_clear(v, -1)));
    EXPECT_EQ(sq_getsize(v, -1), 0);
    EXPECT_EQ(sq_getsize(v, -2), 1);  // the original keeps its slot
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_clear(v, -1)));
}

// Append and insert take their value from the top, so they name the array at -2. Remove, reverse,
// pop and resize take no operand from the stack and name it at -1.
TEST_F(ApiObjects, ArrayOperationsAndTheirBounds) {
    sq_newarray(v, 2);
    EXPECT_EQ(sq_getsize(v, -1), 2);
    for (SQInteger i = 1; i <= 3; i++) {
        sq_pushinteger(v, i);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayappend(v, -2)));
    }  // [null null 1 2 3]
    sq_pushinteger(v, 0);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayinsert(v, -2, 0)));  // [0 null null 1 2 3]
    // Removing index 1 twice takes out both nulls, because the second moves down into the place
    // the first has left.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayremove(v, -1, 1)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayremove(v, -1, 1)));  // [0 1 2 3]
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayreverse(v, -1)));     // [3 2 1 0]
    // SQTrue pushes the removed last element, here 0, and the array shrinks to [3 2 1].
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arraypop(v, -1, SQTrue)));
    EXPECT_EQ(IntAt(-1), 0);
    sq_pop(v, 1);
    sq_pushinteger(v, 0);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2)));
    EXPECT_EQ(IntAt(-1), 3);
    sq_pop(v, 1);
    sq_pushinteger(v, 1);
    sq_pushinteger(v, 20);
    // Index and value are consumed and the array becomes [3 20 1].
    ASSERT_TRUE(SQ_SUCCEEDED(sq_set(v, -3)));
    // Growing from 3 to 5 elements adds indices 3 and 4; the last of them is read below to show
    // that the new places hold null.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayresize(v, -1, 5)));
    EXPECT_EQ(sq_getsize(v, -1), 5);
    sq_pushinteger(v, 4);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    sq_pop(v, 1);

    // out of range and wrong types are errors, the array unchanged
    EXPECT_TRUE(SQ_FAILED(sq_arrayremove(v, -1, 5)));
    EXPECT_TRUE(SQ_FAILED(sq_arrayremove(v, -1, -1)));
    sq_pushinteger(v, 0);
    // The value is consumed even though the insert fails, so the array is at -1 again for the
    // resize and for the size check below.
    EXPECT_TRUE(SQ_FAILED(sq_arrayinsert(v, -2, 7)));
    EXPECT_TRUE(SQ_FAILED(sq_arrayresize(v, -1, -1)));
    sq_pushinteger(v, 9);
    EXPECT_TRUE(SQ_FAILED(sq_rawget(v, -2)));
    EXPECT_EQ(sq_getsize(v, -1), 5);
    sq_newarray(v, 0);
    // Popping from an empty array is an error and not a null result.
    EXPECT_TRUE(SQ_FAILED(sq_arraypop(v, -1, SQFalse)));
    sq_pushinteger(v, 1);
    sq_pushinteger(v, 2);
    // Index -2 names the integer 1 here; the empty array lies one place further down.
    EXPECT_TRUE(SQ_FAILED(sq_arrayappend(v, -2)));  // not an array
}

// A base class gets a field, a static member, attributes, a type tag and a user data size. A class
// derived from it is then instantiated, and the instance shows which of these it sees through its
// base.
TEST_F(ApiObjects, ClassesMembersAttributesAndHandles) {
    // A type tag is compared by address, so the variable's value doesn't matter. It must have an
    // address of its own that stays valid while the class may be asked for it.
    static int tag;
    sq_newclass(v, SQFalse);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_settypetag(v, -1, &tag)));
    sq_pushstring(v, "x", -1);
    sq_pushinteger(v, 5);
    sq_newtable(v);  // the member's attributes
    sq_pushstring(v, "doc", -1);
    sq_pushstring(v, "a field", -1);
    sq_newslot(v, -3, SQFalse);
    // The stack is now class, key, value, attributes, which is why the class is named at -4 in the
    // next call.
    SQInteger top = sq_gettop(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newmember(v, -4, SQFalse)));
    EXPECT_EQ(sq_gettop(v), top - 3);  // key, value and attributes popped
    sq_pushstring(v, "s", -1);
    sq_pushinteger(v, 7);
    sq_pushnull(v);
    // Three operands are taken in any case, so a member without attributes still needs a null
    // pushed for them. SQTrue makes s static.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawnewmember(v, -4, SQTrue)));

    sq_pushstring(v, "x", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getattributes(v, -2)));
    ASSERT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);
    sq_pushnull(v);  // the class's own attributes
    sq_pushstring(v, "class attrs", -1);
    // A null key selects the class itself instead of a member. Key and new value are consumed and
    // the former attributes pushed, so a single pop is enough afterwards.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setattributes(v, -3)));
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);  // the previous value
    sq_pop(v, 1);
    sq_pushnull(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getattributes(v, -2)));
    EXPECT_EQ(StrAt(-1), "class attrs");
    sq_pop(v, 1);
    sq_pushstring(v, "nope", -1);
    // On failure the key stays on the stack, hence the pop that follows; on success the attributes
    // would have replaced it.
    EXPECT_TRUE(SQ_FAILED(sq_getattributes(v, -2)));
    sq_pop(v, 1);

    // The size is set on the base before deriving. The derived class sets none, yet its instance
    // reports these 16 bytes.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setclassudsize(v, -1, 16)));
    sq_newclass(v, SQTrue);  // derived: pops the base
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getbase(v, -1)));
    EXPECT_EQ(sq_gettype(v, -1), OT_CLASS);
    sq_pop(v, 1);
    SQUserPointer t = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_gettypetag(v, -1, &t)));
    EXPECT_EQ(t, nullptr);  // the derived class has no tag of its own

    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));  // [derived, inst]
    // For an instance sq_getsize gives the user data size and not a number of members.
    EXPECT_EQ(sq_getsize(v, -1), 16);
    SQUserPointer up = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, &tag)));  // the base's tag counts
    // No pointer has been set on the instance yet, so a non-null one can only refer to its
    // reserved 16 bytes.
    EXPECT_NE(up, nullptr);
    static int other;
    // Neither the derived class nor its base carries this address, so no class in the chain
    // matches.
    EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &up, &other)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setinstanceup(v, -1, &other)));
    // A null tag turns the tag check off, which leaves just the replaced pointer to compare.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, nullptr)));
    EXPECT_EQ(up, &other);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getclass(v, -1)));
    EXPECT_EQ(sq_gettype(v, -1), OT_CLASS);
    sq_pop(v, 1);

    HSQMEMBERHANDLE hx, hs;
    sq_pushstring(v, "x", -1);
    // Above [derived, inst] lies the name, so -2 is the instance. The name is consumed, and with
    // the next one pushed -3 is the class: handles can be taken from either.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getmemberhandle(v, -2, &hx)));
    sq_pushstring(v, "s", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getmemberhandle(v, -3, &hs)));  // through the class
    sq_pushinteger(v, 42);
    // The 42 is popped, which puts the instance back at -1 for the reads. Since x was declared
    // with 5, reading 42 shows that the instance's field was written.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setbyhandle(v, -2, &hx)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getbyhandle(v, -1, &hx)));
    EXPECT_EQ(IntAt(-1), 42);
    sq_pop(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getbyhandle(v, -1, &hs)));
    // The static member has no place in the instance, yet its handle works through the instance
    // and gives the 7 stored with the class.
    EXPECT_EQ(IntAt(-1), 7);
    sq_pop(v, 1);
    sq_pushstring(v, "nope", -1);
    EXPECT_TRUE(SQ_FAILED(sq_getmemberhandle(v, -2, &hx)));

    // the class is locked once instantiated
    EXPECT_TRUE(SQ_FAILED(sq_setclassudsize(v, -2, 8)));
}

// The stock library's order: the class at -2, the instance on top; anything else is an error
// that still comes back as an SQBool.
TEST_F(ApiObjects, InstanceofTakesTheClassBelowTheInstance) {
    // The globals a and c hold classes while b holds an instance, so the pairs below give a match
    // through the base class, a mismatch and a reversed order.
    ASSERT_EQ(run("class A {} class B extends A {} class C {}\n"
                  "::a <- A; ::b <- B(); ::c <- C;"), "");
    GetGlobal("a");
    GetGlobal("b");
    EXPECT_EQ(sq_instanceof(v), SQTrue);
    EXPECT_EQ(sq_gettop(v), 2);  // nothing popped
    sq_settop(v, 0);
    GetGlobal("c");
    GetGlobal("b");
    EXPECT_EQ(sq_instanceof(v), SQFalse);
    sq_settop(v, 0);
    GetGlobal("b");
    GetGlobal("a");  // the documented order: refused
    // SQBool is unsigned, so SQ_ERROR (-1) is cast to compare as the same type. The result equals
    // neither SQTrue nor SQFalse but is non-zero: a plain truth test would take a refused call for
    // a match.
    EXPECT_EQ(sq_instanceof(v), (SQBool)SQ_ERROR);
    EXPECT_EQ(LastError(), "invalid param type");
    sq_settop(v, 0);
    sq_newtable(v);
    sq_newtable(v);
    EXPECT_EQ(sq_instanceof(v), (SQBool)SQ_ERROR);
}

// A release hook is a plain function pointer, so the lambdas capture nothing and report through
// static variables. These outlive the test body and are therefore set again on entry.
TEST_F(ApiObjects, ReleaseHooksAndTheSizesTheyGet) {
    static SQInteger udsize, instsize, calls;
    // -1 tells a hook that never ran apart from one that was given size 0.
    udsize = instsize = -1;
    calls = 0;
    SQRELEASEHOOK udhook = [](SQUserPointer, SQInteger size) -> SQInteger { udsize = size; calls++; return 1; };
    SQRELEASEHOOK insthook = [](SQUserPointer, SQInteger size) -> SQInteger { instsize = size; calls++; return 1; };
    SQUserPointer p = sq_newuserdata(v, 24);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, 24);
    sq_setreleasehook(v, -1, udhook);
    EXPECT_EQ(sq_getreleasehook(v, -1), udhook);
    // The tag starts out non-null, so the null expected below has to be written by the call.
    SQUserPointer got = nullptr, tag = &got;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getuserdata(v, -1, &got, &tag)));
    EXPECT_EQ(got, p);
    EXPECT_EQ(tag, nullptr);
    // The stack held the only reference, so this pop frees the userdata and runs its hook at once,
    // with no collection needed.
    sq_pop(v, 1);
    EXPECT_EQ(udsize, 24);

    sq_newclass(v, SQFalse);
    sq_setclassudsize(v, -1, 192);
    sq_createinstance(v, -1);
    sq_setreleasehook(v, -1, insthook);
    EXPECT_EQ(sq_getreleasehook(v, -1), insthook);
    // Instance and class both go, but only the instance has a hook, so the count rises from 1 to
    // 2.
    sq_pop(v, 2);
    EXPECT_EQ(instsize, 0);  // an instance's hook gets 0, whatever its user data size
    EXPECT_EQ(calls, 2);

    sq_newtable(v);
    EXPECT_EQ(sq_getreleasehook(v, -1), nullptr);
    sq_setreleasehook(v, -1, udhook);  // ignored on a table
    sq_pop(v, 1);
    EXPECT_EQ(calls, 2);
}

TEST_F(ApiObjects, NativeClosuresFreeVariablesParamChecksAndNames) {
    sq_pushinteger(v, 1);
    sq_pushstring(v, "two", -1);
    sq_newclosure(v, [](HSQUIRRELVM vm) -> SQInteger {
        sq_push(vm, -1);  // the free variable on top
        return 1;
    }, 2);
    EXPECT_EQ(sq_gettop(v), 1);  // the free variables were popped
    // The call returns a name and also pushes the value. Native free variables are unnamed, so a
    // fixed text is returned for them.
    EXPECT_STREQ(sq_getfreevariable(v, -1, 0), "@NATIVE");
    EXPECT_EQ(StrAt(-1), "two");  // the value that was on top is variable 0
    sq_pop(v, 1);
    // Variables 0 and 1 exist. Past the end nothing is pushed, so the closure is still on top
    // afterwards.
    EXPECT_EQ(sq_getfreevariable(v, -1, 2), nullptr);
    sq_pushinteger(v, 5);
    // Variable 1 held the integer 1, the first value pushed. It becomes 5, which the script call
    // below gets back.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setfreevariable(v, -2, 1)));
    EXPECT_TRUE(SQ_FAILED(sq_setfreevariable(v, -1, 9)));
    // The mask covers two parameters, a table as this and then a number or string. The special
    // count takes the number from the mask, hence np is 2 below.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(v, SQ_MATCHTYPEMASKSTRING, "t n|s")));
    // The refused mask leaves the earlier one in force, as the script call with a table argument
    // shows.
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 2, "tq")));  // q is no type
    SQUnsignedInteger np = 0, nf = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosureinfo(v, -1, &np, &nf)));
    EXPECT_EQ(np, 2u);
    EXPECT_EQ(nf, 2u);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosurename(v, -1)));
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);  // no name yet
    sq_pop(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setnativeclosurename(v, -1, "probe")));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosurename(v, -1)));
    EXPECT_EQ(StrAt(-1), "probe");
    sq_pop(v, 1);
    SetGlobal("probe");
    // During the call the stack is this, "x", "two", 5, and the native returns a copy of the top
    // value.
    EXPECT_EQ(run("print(probe(\"x\"));"), "5");  // free variables follow the arguments: variable 1 on top
    // Searching backwards from position 0 can only match at the start, so this compares a prefix.
    // Parameters count from 0 with this as 0, which makes the table parameter 1.
    EXPECT_EQ(run("print(probe({}));").rfind("error: parameter 1 has an invalid type", 0), 0u);
    EXPECT_EQ(run("probe();").rfind("error: wrong number of parameters", 0), 0u);
}

TEST_F(ApiObjects, ScriptClosuresInfoRootsAndEnvironments) {
    ASSERT_EQ(run("local k = 3; function named(a, b) { return this.tag + k; } ::f <- named;"), "");
    GetGlobal("f");
    SQUnsignedInteger np = 0, nf = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosureinfo(v, -1, &np, &nf)));
    EXPECT_EQ(np, 3u);  // this, a, b
    EXPECT_EQ(nf, 1u);  // k
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosurename(v, -1)));
    EXPECT_EQ(StrAt(-1), "named");
    sq_pop(v, 1);
    // A script closure reports the captured variable's own name and pushes its value, just as the
    // native form pushes one.
    EXPECT_STREQ(sq_getfreevariable(v, -1, 0), "k");
    EXPECT_EQ(IntAt(-1), 3);
    sq_pop(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosureroot(v, -1)));
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);
    sq_newtable(v);
    sq_pushstring(v, "tag", -1);
    sq_pushinteger(v, 10);
    sq_newslot(v, -3, SQFalse);
    sq_push(v, -1);  // the bound closure holds its environment weakly: keep the table
    // With the copy on top the stack is [f, env, env], so -3 is f. The copy is consumed and the
    // bound closure pushed.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_bindenv(v, -3)));  // [f, env, bound]
    sq_pushnull(v);  // 'this' is replaced by the bound environment
    sq_pushinteger(v, 0);
    sq_pushinteger(v, 0);
    // The count of 3 includes this: null, 0 and 0. The result is tag + k, 10 + 3 = 13.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 3, SQTrue, SQFalse)));
    EXPECT_EQ(IntAt(-1), 13);
    sq_settop(v, 1);
    sq_newtable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setclosureroot(v, -2)));
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_setclosureroot(v, -2)));  // a root must be a table
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_bindenv(v, -2)));  // an environment must be a table, class or instance
}

TEST_F(ApiObjects, CalleeOfANativeIsTheScriptThatCalledIt) {
    EXPECT_TRUE(SQ_FAILED(sq_getcallee(v)));  // no call in progress
    // Returning 1 hands the pushed callee to the script as the result, so the comparison with f is
    // one of identity.
    Register("callee", [](HSQUIRRELVM vm) -> SQInteger { return SQ_SUCCEEDED(sq_getcallee(vm)) ? 1 : SQ_ERROR; });
    EXPECT_EQ(run("function f() { return callee(); }\n"
                  "print(f() == f);"), "true");
}

TEST_F(ApiObjects, WeakReferencesAndDefaultDelegates) {
    sq_newtable(v);
    sq_weakref(v, -1);
    ASSERT_EQ(sq_gettype(v, -1), OT_WEAKREF);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getweakrefval(v, -1)));
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);
    // The weak reference does not keep its target alive, so the same query that gave the table now
    // gives null.
    sq_remove(v, -2);  // the table dies
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getweakrefval(v, -1)));
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    sq_pushinteger(v, 5);
    sq_weakref(v, -1);  // a value type: itself
    EXPECT_EQ(sq_gettype(v, -1), OT_INTEGER);
    EXPECT_TRUE(SQ_FAILED(sq_getweakrefval(v, -1)));

    // These types have a default delegate table that holds their built-in methods; user pointers
    // have none, so the last check fails.
    const SQObjectType delegated[] = {OT_TABLE, OT_ARRAY, OT_STRING, OT_INTEGER, OT_FLOAT, OT_GENERATOR,
                                      OT_CLOSURE, OT_NATIVECLOSURE, OT_THREAD, OT_CLASS, OT_INSTANCE, OT_WEAKREF};
    for (SQObjectType t : delegated) {
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getdefaultdelegate(v, t))) << t;
        EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
        sq_pop(v, 1);
    }
    EXPECT_TRUE(SQ_FAILED(sq_getdefaultdelegate(v, OT_USERPOINTER)));
}

TEST_F(ApiObjects, HostReferencesCountAndKeepObjectsAlive) {
    sq_newarray(v, 0);
    HSQOBJECT o;
    sq_resetobject(&o);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstackobj(v, -1, &o)));
    // The exact count is left open and serves as a baseline. Host references, which sq_getrefcount
    // reports, are counted apart from it but raise it too.
    SQUnsignedInteger base = sq_getvmrefcount(v, &o);
    EXPECT_GE(base, 1u);  // the stack slot
    EXPECT_EQ(sq_getrefcount(v, &o), 0u);
    sq_addref(v, &o);
    sq_addref(v, &o);
    EXPECT_EQ(sq_getrefcount(v, &o), 2u);
    EXPECT_GT(sq_getvmrefcount(v, &o), base);
    sq_pop(v, 1);
    // The host's two references are now the only holders. The collector must not reclaim the array
    // just because nothing inside the VM reaches it.
    sq_collectgarbage(v);
    sq_pushobject(v, o);  // still alive: the host holds it
    EXPECT_EQ(sq_gettype(v, -1), OT_ARRAY);
    sq_pop(v, 1);
    // Two sq_addref calls need two releases: SQFalse says that references remain, SQTrue that the
    // last one is gone.
    EXPECT_EQ(sq_release(v, &o), SQFalse);
    EXPECT_EQ(sq_release(v, &o), SQTrue);
    EXPECT_EQ(sq_type(o), OT_ARRAY);  // the handle is left as it was (the array is gone), as the reference leaves it
    HSQOBJECT i;
    sq_pushinteger(v, 3);
    sq_getstackobj(v, -1, &i);
    EXPECT_EQ(sq_getvmrefcount(v, &i), 0u);  // not counted
    sq_addref(v, &i);
    EXPECT_EQ(sq_release(v, &i), SQTrue);
}

// A tag can be read from a stack position or from a handle without a VM. Both ways have to agree,
// and both refuse a table, which carries no tag.
TEST_F(ApiObjects, TypeTagsOfRawObjects) {
    static int tag;
    SQUserPointer t = nullptr;
    sq_newuserdata(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_settypetag(v, -1, &tag)));
    HSQOBJECT o;
    sq_getstackobj(v, -1, &o);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getobjtypetag(&o, &t)));
    EXPECT_EQ(t, &tag);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_gettypetag(v, -1, &t)));
    EXPECT_EQ(t, &tag);
    sq_newtable(v);
    EXPECT_TRUE(SQ_FAILED(sq_settypetag(v, -1, &tag)));
    EXPECT_TRUE(SQ_FAILED(sq_gettypetag(v, -1, &t)));
    sq_getstackobj(v, -1, &o);
    EXPECT_TRUE(SQ_FAILED(sq_getobjtypetag(&o, &t)));
}

// Absurd sizes never throw out of the API: the call fails (or, returning void, pushes null in
// place of its result) with "out of memory" recorded, and the VM goes on.
TEST_F(ApiObjects, AbsurdSizesAreErrorsAndTheVmGoesOn) {
    // Shifting all ones right by one clears the sign bit and gives the largest SQInteger whatever
    // its width.
    const SQInteger huge = (SQInteger)(~SQUnsignedInteger(0) >> 1);
    struct { const char *what; void (*call)(HSQUIRRELVM, SQInteger); } pushers[] = {
        {"sq_newarray -1", [](HSQUIRRELVM vm, SQInteger) { sq_newarray(vm, -1); }},
        {"sq_newarray huge", [](HSQUIRRELVM vm, SQInteger n) { sq_newarray(vm, n); }},
        {"sq_newtableex -1", [](HSQUIRRELVM vm, SQInteger) { sq_newtableex(vm, -1); }},
        {"sq_newtableex huge", [](HSQUIRRELVM vm, SQInteger n) { sq_newtableex(vm, n); }},
        {"sq_newuserdata huge", [](HSQUIRRELVM vm, SQInteger) { EXPECT_EQ(sq_newuserdata(vm, ~SQUnsignedInteger(0)), nullptr); }},
    };
    for (auto &p : pushers) {
        // With the error cleared first, the text checked below must come from this case and not
        // from the one before.
        sq_reseterror(v);
        SQInteger top = sq_gettop(v);
        p.call(v, huge);
        EXPECT_EQ(sq_gettop(v), top + 1) << p.what;
        EXPECT_EQ(sq_gettype(v, -1), OT_NULL) << p.what;
        EXPECT_EQ(LastError(), "out of memory") << p.what;
        sq_settop(v, top);
    }
    sq_newarray(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_arrayresize(v, -1, huge)));
    EXPECT_EQ(LastError(), "out of memory");
    EXPECT_EQ(sq_getsize(v, -1), 1);
    EXPECT_TRUE(SQ_FAILED(sq_reservestack(v, huge)));
    EXPECT_EQ(sq_getscratchpad(v, huge), nullptr);
    // An ordinary request still works after the refused one.
    EXPECT_NE(sq_getscratchpad(v, 100), nullptr);
    sq_newclass(v, SQFalse);
    EXPECT_TRUE(SQ_FAILED(sq_setclassudsize(v, -1, huge)));
    sq_settop(v, 0);
    // counts beyond the stack change nothing but the last error
    sq_pushinteger(v, 1);
    sq_reseterror(v);
    // One value is there and two are asked for: the request is refused as a whole and the one
    // value stays.
    sq_pop(v, 2);
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_EQ(LastError(), "invalid number of values to pop");
    sq_settop(v, -3);
    EXPECT_EQ(sq_gettop(v), 1);
    // Five free variables are claimed with one value present. None is taken, and null is pushed
    // instead of a closure, so the top goes from 1 to 2.
    sq_newclosure(v, [](HSQUIRRELVM) -> SQInteger { return 0; }, 5);
    EXPECT_EQ(sq_gettop(v), 2);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    sq_settop(v, 0);
    EXPECT_EQ(run("local a = [1, 2, 3]; print(a.len());"), "3");
}

}  // namespace
