// The value stack: indexing, pushing and reading back every type, comparing, converting.
#include "api_fixture.h"

#include <cstring>

namespace {

using ApiStack = ApiTest;

// Each assertion depends on the pushes and pops before it, so adding a step here means working out
// the later indices again. Positive indices count up from 1 at the base, negative ones down from
// -1 at the top.
TEST_F(ApiStack, IndexingPushPopRemoveSettop) {
    EXPECT_EQ(sq_gettop(v), 0);
    // Leaves [10 20 30 40]. With four values, index i and index i - 5 name the same slot, which is
    // why 1 and -4 both read 10.
    for (SQInteger i = 1; i <= 4; i++) sq_pushinteger(v, i * 10);
    EXPECT_EQ(sq_gettop(v), 4);
    EXPECT_EQ(IntAt(1), 10);   // the base
    EXPECT_EQ(IntAt(-1), 40);  // the top
    EXPECT_EQ(IntAt(-4), 10);
    sq_push(v, 2);
    EXPECT_EQ(IntAt(-1), 20);
    // Removing a value below the top shifts the ones above it down by one, so index 1 now reads
    // 20, the old second value.
    sq_remove(v, 1);  // [20 30 40 20]
    EXPECT_EQ(IntAt(1), 20);
    sq_remove(v, -2);  // [20 30 20]
    EXPECT_EQ(IntAt(-2), 30);
    // One value goes here and one on the next line, so [20 30 20] shrinks to [20].
    sq_poptop(v);
    sq_pop(v, 1);
    EXPECT_EQ(sq_gettop(v), 1);
    sq_settop(v, 3);  // grows with nulls
    EXPECT_EQ(sq_gettype(v, 2), OT_NULL);
    EXPECT_EQ(sq_gettype(v, 3), OT_NULL);
    sq_settop(v, 0);
    EXPECT_EQ(sq_gettop(v), 0);
    // Reserving changes the room available and not the top, hence the check for 0 at the end; a
    // negative size is reported as a failure.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_reservestack(v, 5000)));
    EXPECT_TRUE(SQ_FAILED(sq_reservestack(v, -1)));
    EXPECT_EQ(sq_gettop(v), 0);
}

// The eight pushes fix the indices 1 to 8 that the later reads use. Nothing is popped in between,
// so a new value belongs after the eighth, with a matching entry in types.
TEST_F(ApiStack, EveryTypeReadsBackOnlyAsItself) {
    static int marker;
    sq_pushnull(v);                        // 1
    sq_pushinteger(v, -7);                 // 2
    sq_pushfloat(v, 2.5f);                 // 3
    sq_pushbool(v, SQTrue);                // 4
    sq_pushstring(v, "hello world", 5);    // 5: the first 5 characters
    sq_pushstring(v, "whole", -1);         // 6: up to the NUL
    sq_pushuserpointer(v, &marker);        // 7
    sq_pushthread(v, v);                   // 8
    const SQObjectType types[] = {OT_NULL, OT_INTEGER, OT_FLOAT, OT_BOOL, OT_STRING, OT_STRING, OT_USERPOINTER,
                                  OT_THREAD};
    // The stack counts from 1 and the array from 0, so slot i pairs with types[i - 1]. The
    // streamed i names the slot when a check fails.
    for (SQInteger i = 1; i <= 8; i++) EXPECT_EQ(sq_gettype(v, i), types[i - 1]) << i;

    SQInteger n = 0;
    SQFloat f = 0;
    SQBool b = SQFalse;
    const SQChar *s = nullptr;
    SQUserPointer p = nullptr;
    HSQUIRRELVM th = nullptr;
    // The && tests the status first, so a failed read cannot pass on a value left in n by an
    // earlier one.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, 2, &n)) && n == -7);
    // The fraction is dropped: 2.5 reads as 2. The integer -7 widens to -7.0 in the same way
    // below.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, 3, &n)) && n == 2);  // numbers convert
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(v, 2, &f)) && f == -7.0f);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(v, 3, &f)) && f == 2.5f);
    EXPECT_TRUE(SQ_FAILED(sq_getinteger(v, 4, &n)));  // a bool is not an integer
    EXPECT_TRUE(SQ_FAILED(sq_getfloat(v, 4, &f)));
    EXPECT_TRUE(SQ_FAILED(sq_getinteger(v, 1, &n)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getbool(v, 4, &b)) && b == SQTrue);
    EXPECT_TRUE(SQ_FAILED(sq_getbool(v, 2, &b)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getstring(v, 5, &s)));
    EXPECT_STREQ(s, "hello");
    // The size is the length given at the push, 5, and not the 11 characters of the literal.
    EXPECT_EQ(sq_getsize(v, 5), 5);
    EXPECT_EQ(StrAt(6), "whole");
    EXPECT_TRUE(SQ_FAILED(sq_getstring(v, 2, &s)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getuserpointer(v, 7, &p)) && p == &marker);
    EXPECT_TRUE(SQ_FAILED(sq_getuserpointer(v, 2, &p)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getthread(v, 8, &th)) && th == v);
    EXPECT_TRUE(SQ_FAILED(sq_getthread(v, 2, &th)));
    EXPECT_EQ(sq_getsize(v, 2), -1);  // no size for an integer

    // sq_tobool follows the language's truth rules
    struct { SQInteger idx; SQBool truth; } truths[] = {{1, SQFalse}, {2, SQTrue}, {3, SQTrue}, {4, SQTrue}, {5, SQTrue}};
    // Of these five only the null is false; -7 counts as true because it is not zero, and the
    // integer 0 is tried separately after the loop.
    for (auto &t : truths) {
        sq_tobool(v, t.idx, &b);
        EXPECT_EQ(b, t.truth) << t.idx;
    }
    sq_pushinteger(v, 0);
    sq_tobool(v, -1, &b);
    EXPECT_EQ(b, SQFalse);
}

// sq_cmp: the value on top against the one below it, like strcmp.
TEST_F(ApiStack, CmpComparesTheTopAgainstTheValueBelow) {
    // The sign is that of top minus below: 1 then 2 gives 1, while 2 then 1 gives -1.
    struct { SQInteger below, top; int sign; } cases[] = {{1, 2, 1}, {2, 1, -1}, {3, 3, 0}, {-5, 5, 1}};
    for (auto &c : cases) {
        sq_pushinteger(v, c.below);
        sq_pushinteger(v, c.top);
        SQInteger r = sq_cmp(v);
        // Reduces the result to -1, 0 or 1, so the test relies on the sign and not on the size of
        // what sq_cmp returns.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.below << " then " << c.top;
        // sq_cmp leaves both operands in place, so each round has to clear its own pair; otherwise
        // the count of 2 at the end would not hold.
        sq_pop(v, 2);
    }
    sq_pushstring(v, "a", -1);
    sq_pushstring(v, "b", -1);
    EXPECT_GT(sq_cmp(v), 0);
    EXPECT_EQ(sq_gettop(v), 2);  // nothing popped
}

TEST_F(ApiStack, TypeNamesAndStringForms) {
    static int marker;
    // The lambdas capture nothing, which lets them convert to plain function pointers. They can
    // still use marker because it is static.
    struct { void (*push)(HSQUIRRELVM); const char *name; } cases[] = {
        {[](HSQUIRRELVM v) { sq_pushnull(v); }, "null"},
        {[](HSQUIRRELVM v) { sq_pushinteger(v, 1); }, "integer"},
        {[](HSQUIRRELVM v) { sq_pushfloat(v, 1); }, "float"},
        {[](HSQUIRRELVM v) { sq_pushbool(v, 1); }, "bool"},
        {[](HSQUIRRELVM v) { sq_pushstring(v, "", 0); }, "string"},
        {[](HSQUIRRELVM v) { sq_newtable(v); }, "table"},
        {[](HSQUIRRELVM v) { sq_newarray(v, 0); }, "array"},
        {[](HSQUIRRELVM v) { sq_newuserdata(v, 4); }, "userdata"},
        {[](HSQUIRRELVM v) { sq_pushuserpointer(v, &marker); }, "userdata"},  // as the stock library names it
        {[](HSQUIRRELVM v) { sq_newclosure(v, [](HSQUIRRELVM) -> SQInteger { return 0; }, 0); }, "function"},
        {[](HSQUIRRELVM v) { sq_newclass(v, SQFalse); }, "class"},
        {[](HSQUIRRELVM v) { sq_pushthread(v, v); }, "thread"},
    };
    for (auto &c : cases) {
        c.push(v);
        // A fatal check, since after a failure the top would be the pushed value itself and not
        // its type name.
        ASSERT_TRUE(SQ_SUCCEEDED(sq_typeof(v, -1)));
        EXPECT_EQ(StrAt(-1), c.name);
        // Two values go: the type name and, under it, the value that was asked about.
        sq_pop(v, 2);
    }
    sq_pushuserpointer(v, &marker);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_tostring(v, -1)));
    // rfind with position 0 can match at the start only, so this is a prefix test. The digits
    // after 0x are an address and differ between runs.
    EXPECT_EQ(StrAt(-1).rfind("(userdata : 0x", 0), 0u) << StrAt(-1);
    sq_pop(v, 2);
    sq_pushinteger(v, 42);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_tostring(v, -1)));
    EXPECT_EQ(StrAt(-1), "42");
    sq_pop(v, 2);
    // _typeof and _tostring of an instance are honoured
    EXPECT_EQ(run("class P { function _typeof() { return \"point\"; } function _tostring() { return \"P!\"; } }\n"
                  "::p <- P();"), "");
    GetGlobal("p");
    ASSERT_TRUE(SQ_SUCCEEDED(sq_typeof(v, -1)));
    EXPECT_EQ(StrAt(-1), "point");
    // The type name now lies on top of the instance, so the instance has moved from -1 to -2.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_tostring(v, -2)));
    EXPECT_EQ(StrAt(-1), "P!");
}

TEST_F(ApiStack, HashOfNumbersIsTheirValue) {
    struct { SQInteger n; } ints[] = {{0}, {1}, {12345}, {-1}};
    for (auto &c : ints) {
        sq_pushinteger(v, c.n);
        // The expected hash is the integer converted to SQHash, so the -1 row covers a negative
        // input as well.
        EXPECT_EQ(sq_gethash(v, -1), (SQHash)c.n);
        sq_pop(v, 1);
    }
    sq_pushbool(v, SQTrue);
    EXPECT_EQ(sq_gethash(v, -1), (SQHash)1);
    sq_pushfloat(v, 7.75f);
    // A float hashes by its whole part: 7.75 gives 7.
    EXPECT_EQ(sq_gethash(v, -1), (SQHash)7);
    // The same text is pushed twice on its own, so equal hashes here come from equal contents. The
    // table below is pushed once and then repeated with sq_push, so there both slots refer to one
    // object.
    sq_pushstring(v, "key", -1);
    sq_pushstring(v, "key", -1);
    EXPECT_EQ(sq_gethash(v, -1), sq_gethash(v, -2));
    sq_newtable(v);
    sq_push(v, -1);
    EXPECT_EQ(sq_gethash(v, -1), sq_gethash(v, -2));  // the same object
}

TEST_F(ApiStack, MoveBetweenThreadsAndRawObjects) {
    // The new thread is also pushed on v's stack, and that slot keeps it alive while th is in use;
    // popping it early would leave th dangling.
    HSQUIRRELVM th = sq_newthread(v, 64);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(sq_gettype(v, -1), OT_THREAD);
    sq_pushstring(v, "carried", -1);
    // The value is copied to the other stack and not taken away: v still has "carried" on top when
    // sq_getstackobj reads it below.
    sq_move(th, v, -1);
    EXPECT_EQ(sq_gettop(th), 1);
    const SQChar *s = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(th, -1, &s)));
    EXPECT_STREQ(s, "carried");

    HSQOBJECT o;
    sq_resetobject(&o);
    EXPECT_TRUE(sq_isnull(o));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstackobj(v, -1, &o)));
    EXPECT_TRUE(sq_isstring(o));
    EXPECT_STREQ(sq_objtostring(&o), "carried");
    // Asking for the wrong type gives zero or null and no error, so a caller that must tell a real
    // 0 from a mismatch has to look at the type first.
    EXPECT_EQ(sq_objtointeger(&o), 0);
    EXPECT_EQ(sq_objtouserpointer(&o), nullptr);
    // o holds no reference of its own, as sq_addref is not called; the slot on v's stack keeps the
    // string alive until it is pushed again.
    sq_pushobject(v, o);
    EXPECT_EQ(StrAt(-1), "carried");
    sq_pushfloat(v, 3.75f);
    sq_getstackobj(v, -1, &o);
    // The integer form drops the fraction, so 3.75 gives 3, while the float form returns the value
    // unchanged.
    EXPECT_EQ(sq_objtointeger(&o), 3);
    EXPECT_EQ(sq_objtofloat(&o), 3.75f);
    EXPECT_EQ(sq_objtobool(&o), SQFalse);  // not a bool
    EXPECT_EQ(sq_objtostring(&o), nullptr);
    sq_pushbool(v, SQTrue);
    sq_getstackobj(v, -1, &o);
    EXPECT_EQ(sq_objtobool(&o), SQTrue);
}

}  // namespace

namespace {

// Null where a string is expected: a null value, a nameless closure, no check, a default name.
TEST_F(ApiStack, NullStringArgumentsAreSafe) {
    sq_pushstring(v, nullptr, -1);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    // The closure stays on top for the next two calls, which both address it as -1.
    sq_newclosure(v, [](HSQUIRRELVM) -> SQInteger { return 0; }, 0);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_setnativeclosurename(v, -1, nullptr)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(v, 2, nullptr)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, "return 1", 8, nullptr, SQFalse)));
    // The call returns SQ_ERROR even without a message, so a native can still pass the result
    // straight on as its own.
    EXPECT_EQ(sq_throwerror(v, nullptr), SQ_ERROR);
    EXPECT_TRUE(SQ_FAILED(sqstd_dofile(v, nullptr, SQFalse, SQFalse)));
    EXPECT_EQ(sqstd_fopen(nullptr, "r"), nullptr);
}

}  // namespace
