// What bindings written for the reference library rely on: user pointers, iteration through
// _nexti, release hooks of classes, returns through errors, what failed calls leave on the
// stack, and the reference's error texts.
#include "api_fixture.h"

#include <cstring>
#include <vector>

namespace {

using ApiReference = ApiTest;

// A native declared with the library's form of SQ_UNUSED_ARG.
SQInteger answer(HSQUIRRELVM SQ_UNUSED_ARG(vm)) { return 0; }

// A native that returns 0 has no result, and the script sees null in its place.
TEST_F(ApiReference, UnusedArgMarksAParameterInItsDeclaration) {
    Register("answer", answer);
    EXPECT_EQ(run("print(answer() == null);"), "true");
}

// On a tag mismatch the pointer is written although the call fails; on a value that is no instance
// it is left alone. A caller must therefore go by the result and not by whether the pointer
// changed.
TEST_F(ApiReference, InstanceUserPointerIsStoredEvenWhenTheTagDoesNotMatch) {
    static int tag, other, data;
    sq_newclass(v, SQFalse);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_settypetag(v, -1, &tag)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setinstanceup(v, -1, &data)));
    SQUserPointer up = nullptr;
    EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &up, &other)));
    EXPECT_EQ(up, &data);  // stored before the tag was checked
    EXPECT_EQ(LastError(), "invalid type tag");
    up = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, &tag)));
    EXPECT_EQ(up, &data);
    sq_pushinteger(v, 1);
    // A known non-null value, so that its survival shows the failed call wrote nothing.
    up = &other;
    EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &up, nullptr)));  // not an instance
    EXPECT_EQ(up, &other);
}

// Walks the value on top with sq_next: "key=value " for each step, then "end" or the error.
std::string walk(HSQUIRRELVM v) {
    std::string out;
    // Restoring this top at the end drops the iterator and whatever a failed step may have left
    // above the walked value.
    SQInteger top = sq_gettop(v);
    sq_pushnull(v);
    // The limit keeps a faulty _nexti from looping for ever; the longest walk expected here takes
    // four steps.
    for (int guard = 0; guard < 100; guard++) {
        if (SQ_FAILED(sq_next(v, -2))) {
            // sq_next fails in the same way at the end and on an error, so the last error decides:
            // a string means an error, anything else the end.
            sq_getlasterror(v);
            const SQChar *e = nullptr;
            bool iserror = sq_gettype(v, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, -1, &e));
            sq_pop(v, 1);
            out += iserror ? std::string("error: ") + e : "end";
            break;
        }
        // Each call pushes a new string. The first converts the key at -2, giving [key, value, key
        // text]; that moves the value to -2, so the same index converts it next.
        sq_tostring(v, -2);
        sq_tostring(v, -2);
        const SQChar *k = "", *val = "";
        sq_getstring(v, -2, &k);
        sq_getstring(v, -1, &val);
        out += std::string(k) + "=" + val + " ";
        sq_pop(v, 4);  // the two texts, key and value; the iterator stays
    }
    sq_settop(v, top);
    return out;
}

TEST_F(ApiReference, NextIteratesWhatForeachIterates) {
    // Range turns null into index 0 and i into i + 1 until n is reached, so Range(3) yields 0, 1,
    // 2 and then null to stop, with _get supplying 0, 10 and 20. The function showloop runs a
    // script's foreach over the same objects for comparison.
    ASSERT_EQ(run("class Range {\n"
                  "  n = 0;\n"
                  "  constructor(n) { this.n = n; }\n"
                  "  function _nexti(prev) { local i = prev == null ? 0 : prev + 1; return i < n ? i : null; }\n"
                  "  function _get(i) { return i * 10; }\n"
                  "}\n"
                  "::range <- Range(3);\n"
                  "::bare <- (class { x = 1 })();\n"
                  "::badkey <- (class { function _nexti(p) { return \"nokey\"; } })();\n"
                  "::udelegate <- { function _nexti(p) { local i = p == null ? 1 : p * 2; return i < 9 ? i : null; },\n"
                  "                 function _get(k) { return \"v\" + k; } };\n"
                  "::showloop <- function(o) { local s = \"\"; foreach (k, v in o) s += k + \"=\" + v + \" \"; return s; };"),
              "");
    GetGlobal("range");
    EXPECT_EQ(walk(v), "0=0 1=10 2=20 end");
    sq_pop(v, 1);
    EXPECT_EQ(run("print(showloop(range));"), "0=0 1=10 2=20 ");

    // a userdata iterates through its delegate's _nexti and _get, in a script's foreach too
    sq_newuserdata(v, 8);
    GetGlobal("udelegate");
    // The delegate is consumed, which leaves the userdata on top. Its _nexti starts at 1 and
    // doubles: after 8 comes 16, which is not below 9, so null ends the walk.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setdelegate(v, -2)));
    EXPECT_EQ(walk(v), "1=v1 2=v2 4=v4 8=v8 end");
    SetGlobal("ud");
    EXPECT_EQ(run("print(showloop(ud));"), "1=v1 2=v2 4=v4 8=v8 ");

    GetGlobal("bare");
    // The instance's class defines no _nexti at all. The next one, badkey, has it, but returns a
    // key that names no member and has no _get to answer for it.
    EXPECT_EQ(walk(v), "error: _nexti failed");
    sq_pop(v, 1);
    GetGlobal("badkey");
    EXPECT_EQ(walk(v), "error: _nexti returned an invalid idx");
    sq_pop(v, 1);
    sq_newuserdata(v, 8);
    // Without a delegate there is nowhere to find _nexti, so the same type that iterated above is
    // refused by type name.
    EXPECT_EQ(walk(v), "error: cannot iterate userdata");
    SetGlobal("plainud");
    EXPECT_EQ(run("print(showloop(plainud));"), "error: cannot iterate userdata");
    sq_pushinteger(v, 5);
    EXPECT_EQ(walk(v), "error: cannot iterate integer");
    sq_pop(v, 1);
    sq_pushnull(v);
    EXPECT_EQ(walk(v), "error: cannot iterate null");
    sq_pop(v, 1);
    EXPECT_EQ(sq_gettop(v), 0);
}

// Written by classHook, which as a plain function has no other place for its results. The counter
// runs from its last reset, while tag and size keep the values of the latest call.
SQUserPointer g_hooktag;
SQInteger g_hooksize, g_hookcalls;
SQInteger classHook(SQUserPointer p, SQInteger size) {
    g_hooktag = p;
    g_hooksize = size;
    g_hookcalls++;
    return 1;
}

// A class can end by reference count, through the collector or with the VM, and the hook has to
// run exactly once in each case.
TEST_F(ApiReference, ClassReleaseHookGetsTheTypeTagAndSizeZero) {
    static int tag;
    g_hooktag = nullptr;
    g_hooksize = -1;
    g_hookcalls = 0;
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, &tag);
    // These bytes belong to the instances; the class's own hook is still given 0.
    sq_setclassudsize(v, -1, 32);
    sq_setreleasehook(v, -1, classHook);
    EXPECT_EQ(sq_getreleasehook(v, -1), classHook);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
    sq_remove(v, -2);  // the instance keeps its class
    EXPECT_EQ(g_hookcalls, 0);
    // Freeing the instance drops the last reference to its class, so the class goes too and its
    // hook runs without a collection.
    sq_pop(v, 1);
    EXPECT_EQ(g_hookcalls, 1);
    EXPECT_EQ(g_hooktag, &tag);
    EXPECT_EQ(g_hooksize, 0);

    // a class in a cycle: freed once, by the collector
    g_hookcalls = 0;
    sq_pushroottable(v);
    sq_pushstring(v, "Cyclic", -1);
    sq_newclass(v, SQFalse);
    sq_setreleasehook(v, -1, classHook);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    sq_pop(v, 1);
    // The class refers to itself through its member self, so deleting the global does not bring
    // its count to zero and the hook stays quiet until a collection.
    ASSERT_EQ(run("Cyclic.self <- Cyclic; delete ::Cyclic;"), "");
    EXPECT_EQ(g_hookcalls, 0);
    sq_collectgarbage(v);
    EXPECT_EQ(g_hookcalls, 1);
    // The first part left &tag here, so null shows that this call delivered its own value.
    EXPECT_EQ(g_hooktag, nullptr);  // no tag set
    sq_collectgarbage(v);
    EXPECT_EQ(g_hookcalls, 1);

    // still alive when the VM closes
    g_hookcalls = 0;
    sq_newclass(v, SQFalse);
    sq_setreleasehook(v, -1, classHook);
    // The class is deliberately left on the stack, so closing the VM is what releases it.
    sq_close(v);
    // The VM is gone and the pointer would otherwise dangle.
    v = nullptr;
    EXPECT_EQ(g_hookcalls, 1);
}

std::string g_events;
void record(HSQUIRRELVM, SQInteger type, const SQChar *, SQInteger line, const SQChar *fn) {
    g_events += (char)type + std::to_string(line) + ":" + (fn ? fn : "?") + " ";
}

TEST_F(ApiReference, DebugHookSeesReturnsThroughErrors) {
    const char *src = "function thrower() {\n"
                      "  throw \"boom\";\n"
                      "}\n"
                      "function mid() {\n"
                      "  thrower();\n"
                      "}\n"
                      "try { mid(); } catch (e) {}\n"
                      "mid();\n";
    sqstd_seterrorhandlers(v);
    g_events.clear();
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)std::strlen(src), "hooked", SQFalse)));
    // The hook is set after compiling and taken off right after the call, so the log holds this
    // one run.
    sq_setnativedebughook(v, record);
    sq_pushroottable(v);
    // The last argument lets the error handler run for the uncaught throw, which prints the report
    // searched for below.
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
    sq_setnativedebughook(v, nullptr);
    // caught: thrower and mid return, main (which holds the try) goes on; uncaught: the report
    // is printed first, then every frame returns, main too
    EXPECT_EQ(g_events, "c1:main c4:mid c1:thrower r2:thrower r5:mid c4:mid c1:thrower r2:thrower r5:mid r8:main ");
    EXPECT_NE(printed.find("AN ERROR HAS OCCURED [boom]"), std::string::npos);
}

SQInteger pushNullPointer(HSQUIRRELVM vm) {
    sq_pushuserpointer(vm, nullptr);
    return 1;
}
SQInteger pushSomePointer(HSQUIRRELVM vm) {
    static int x;
    sq_pushuserpointer(vm, &x);
    return 1;
}

TEST_F(ApiReference, NullUserPointerIsFalse) {
    // Each check starts with b holding the opposite of the expected answer, so a call that wrote
    // nothing would be noticed.
    SQBool b = SQTrue;
    sq_pushuserpointer(v, nullptr);
    sq_tobool(v, -1, &b);
    EXPECT_EQ(b, SQFalse);
    sq_pop(v, 1);
    static int x;
    sq_pushuserpointer(v, &x);
    sq_tobool(v, -1, &b);
    EXPECT_EQ(b, SQTrue);
    sq_pop(v, 1);

    Register("nullp", pushNullPointer);
    Register("somep", pushSomePointer);
    // The output in order: the conditionals give 0 and 1, the negations true and false. The
    // operators && and || yield an operand and not a bool, hence three comparisons that are true.
    // The if prints false, the while prints nothing, and filter keeps one of three. The assert on
    // s passes silently and the one on n ends the script.
    EXPECT_EQ(run("local n = nullp(), s = somep();\n"
                  "print((n ? 1 : 0) + \" \" + (s ? 1 : 0) + \" \" + (!n) + \" \" + (!s) + \" \");\n"
                  "print(((n && 1) == n) + \" \" + ((s || 2) == s) + \" \" + ((n || 3) == 3) + \" \");\n"
                  "if (n) print(\"wrong \"); else print(\"false \");\n"
                  "while (n) { print(\"loop \"); break; }\n"
                  "print([n, s, n].filter(@(i, p) p).len() + \" \");\n"
                  "assert(s);\n"
                  "assert(n);"),
              "0 1 true false true true true false 1 error: assertion failed");
}

TEST_F(ApiReference, BindEnvTakesAnArray) {
    ASSERT_EQ(run("::size <- function() { return this.len(); };"), "");
    GetGlobal("size");
    sq_newarray(v, 0);
    sq_pushinteger(v, 7);
    sq_arrayappend(v, -2);
    sq_pushinteger(v, 8);
    sq_arrayappend(v, -2);
    sq_push(v, -1);  // the closure holds its environment weakly
    // The copy goes into a global that keeps the array alive, leaving [size, array] with the
    // original to be consumed as the environment.
    SetGlobal("env");
    ASSERT_TRUE(SQ_SUCCEEDED(sq_bindenv(v, -2)));  // [size, bound]
    SetGlobal("bound");
    sq_pop(v, 1);
    // The array has two elements, so 2 shows that it became this. The empty table given to call
    // would have led to 0, but the bound environment wins.
    EXPECT_EQ(run("print(bound() + \" \" + bound.call({}));"), "2 2");
    EXPECT_EQ(run("print(size.bindenv(env)());"),  // a script's bindenv refuses it, as the reference's does
              "error: parameter 1 has an invalid type 'array' ; expected: 'table|class|instance'");
    GetGlobal("size");
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_bindenv(v, -2)));
    EXPECT_EQ(LastError(), "invalid environment");
}

TEST_F(ApiReference, FailedSetsAndDeletesLeaveTheirArguments) {
    ASSERT_EQ(run("class Fixed { a = 1; }\n"
                  "::inst <- Fixed();\n"
                  "::guarded <- {}.setdelegate({ function _set(k, v) { throw \"refused \" + k; } });"),
              "");
    // the target at 1, then the arguments; after the failure the stack is unchanged
    auto check = [&](const char *what, SQRESULT r, SQInteger expecttop, const char *error) {
        // The tested call is passed as an argument, so it has finished before this body runs, and
        // the stack and last error read here are the ones it left.
        EXPECT_TRUE(SQ_FAILED(r)) << what;
        EXPECT_EQ(sq_gettop(v), expecttop) << what;
        EXPECT_EQ(LastError(), error) << what;
    };

    sq_newtable(v);  // 1
    sq_pushstring(v, "k", -1);
    sq_pushinteger(v, 5);
    // Index 1 counts from the bottom and names the target however much lies above it. Target, key
    // and value make the expected top of 3; a delete has no value and expects 2.
    check("sq_set of a missing key", sq_set(v, 1), 3, "the index 'k' does not exist");
    EXPECT_EQ(StrAt(2), "k");
    EXPECT_EQ(IntAt(3), 5);
    sq_settop(v, 1);
    sq_pushstring(v, "k", -1);
    check("sq_deleteslot of a missing key", sq_deleteslot(v, 1, SQTrue), 2, "the index 'k' does not exist");
    EXPECT_EQ(StrAt(2), "k");
    sq_settop(v, 1);
    sq_pushnull(v);
    sq_pushinteger(v, 5);
    check("sq_rawset with a null key", sq_rawset(v, 1), 3, "null key");
    sq_settop(v, 0);

    GetGlobal("guarded");
    sq_pushstring(v, "k", -1);
    sq_pushinteger(v, 5);
    // The table lacks k, so the set goes to the delegate's _set. The text thrown there arrives as
    // the last error with the key appended.
    check("sq_set refused by _set", sq_set(v, 1), 3, "refused k");
    sq_settop(v, 0);

    GetGlobal("inst");
    sq_pushstring(v, "nope", -1);
    sq_pushinteger(v, 5);
    check("sq_rawset of an instance's missing field", sq_rawset(v, 1), 3, "the index doesn't exist");
    EXPECT_EQ(StrAt(2), "nope");
    sq_settop(v, 0);

    sq_newarray(v, 1);
    sq_pushinteger(v, 4);
    sq_pushinteger(v, 5);
    // The array has a single element, so index 4 is out of range: a raw set does not grow an
    // array.
    check("sq_rawset out of an array's range", sq_rawset(v, 1), 3, "index out of range");
    sq_settop(v, 1);
    sq_pushstring(v, "s", -1);
    sq_pushinteger(v, 5);
    check("sq_rawset of an array with a string index", sq_rawset(v, 1), 3, "invalid index type for an array");
    sq_settop(v, 0);

    sq_pushinteger(v, 1);
    sq_pushstring(v, "k", -1);
    sq_pushinteger(v, 5);
    check("sq_rawset of an integer", sq_rawset(v, 1), 3, "rawset works only on array/table/class and instance");
    sq_settop(v, 0);

    // a success still takes them
    sq_newtable(v);
    sq_pushstring(v, "k", -1);
    sq_pushinteger(v, 5);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawset(v, 1)));
    sq_pushstring(v, "k", -1);
    sq_pushinteger(v, 6);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_set(v, 1)));
    sq_pushstring(v, "k", -1);
    // The two successful sets took key and value, leaving the table alone. The delete swaps the
    // key for the removed value, 6, so the top ends at 2.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_deleteslot(v, 1, SQTrue)));
    EXPECT_EQ(IntAt(-1), 6);
    EXPECT_EQ(sq_gettop(v), 2);
}

// A handle is a plain copy of type and reference that sq_release leaves unchanged. It can be used
// after the last release only while something else holds the object, here the stack.
TEST_F(ApiReference, ReleasedHandleStillCountsALiveObject) {
    sq_newtable(v);
    HSQOBJECT o;
    sq_resetobject(&o);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstackobj(v, -1, &o)));
    SQUnsignedInteger before = sq_getvmrefcount(v, &o);
    EXPECT_GE(before, 1u);
    sq_addref(v, &o);
    sq_addref(v, &o);
    EXPECT_EQ(sq_release(v, &o), SQFalse);
    EXPECT_EQ(sq_release(v, &o), SQTrue);
    EXPECT_EQ(sq_getrefcount(v, &o), 0u);
    EXPECT_EQ(sq_getvmrefcount(v, &o), before);  // the stack still holds it
    EXPECT_EQ(o._type, OT_TABLE);
    sq_pushobject(v, o);
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    // The pushed copy is a second stack slot, which adds one.
    EXPECT_EQ(sq_getvmrefcount(v, &o), before + 1);
    // With the host's count already at 0, the extra release answers SQTrue and takes nothing from
    // the object's own count, so both stack slots keep their references.
    EXPECT_EQ(sq_release(v, &o), SQTrue);  // no reference left to release
    EXPECT_EQ(sq_getvmrefcount(v, &o), before + 1);
}

TEST_F(ApiReference, StackInfosAndFunctionInfoOfAnonymousFunctions) {
    // Static, so that the lambdas can reach it without a capture, as a native function must be a
    // plain function pointer.
    static std::string seen;
    seen.clear();
    Register("inspect", [](HSQUIRRELVM vm) -> SQInteger {
        SQStackInfos si;
        // Level 0 is inspect itself, level 1 its caller and level 2 main; a level past the last
        // frame fails and ends the loop early. An anonymous script function has a null name, which
        // must not be turned into a std::string, hence the substitute text.
        for (SQInteger level = 0; level < 3 && SQ_SUCCEEDED(sq_stackinfos(vm, level, &si)); level++)
            seen += std::string(si.funcname ? si.funcname : "(null)") + " ";
        SQFunctionInfo fi;
        if (SQ_SUCCEEDED(sq_getfunctioninfo(vm, 1, &fi))) seen += "line " + std::to_string(fi.line);
        seen += "; ";
        return 0;
    });
    sq_newclosure(v, [](HSQUIRRELVM vm) -> SQInteger {
        SQStackInfos si;
        // A native closure that was never given a name reports the text "unknown", unlike an
        // anonymous script function, whose name is null.
        if (SQ_SUCCEEDED(sq_stackinfos(vm, 0, &si))) seen += std::string(si.funcname ? si.funcname : "(null)") + "; ";
        return 0;
    }, 0);
    SetGlobal("nameless");
    sqstd_seterrorhandlers(v);
    const char *src = "local anon = function(a,\n"
                      "  b)\n"
                      "{\n"
                      "\n"
                      "  inspect();\n"
                      "};\n"
                      "function named() {\n"
                      "  local x = 1;\n"
                      "  inspect();\n"
                      "}\n"
                      "anon(1, 2);\n"
                      "named();\n"
                      "nameless();\n"
                      "(function() { throw \"out\"; })();\n";
    for (bool debuginfo : {false, true}) {
        seen.clear();
        printed.clear();
        // Debug information is produced by the compiler, so the setting has to precede
        // sq_compilebuffer, and the source is compiled anew for each mode.
        sq_enabledebuginfo(v, debuginfo);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)std::strlen(src), "anon.nut", SQFalse)));
        sq_pushroottable(v);
        // The throw on the last source line escapes main, so failure is expected; the three calls
        // that fill the log have been made by then.
        EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
        sq_settop(v, 0);
        // without debug information the line is the header's (where the body's brace is), the
        // line the call reports to the debug hook; with it, the first statement's
        if (debuginfo)
            EXPECT_EQ(seen, "inspect (null) main line 5; inspect named main line 8; unknown; ");
        else
            EXPECT_EQ(seen, "inspect (null) main line 3; inspect named main line 7; unknown; ");
        // the error report still names an anonymous function "unknown"
        EXPECT_NE(printed.find("*FUNCTION [unknown()] anon.nut line [14]"), std::string::npos) << printed;
    }
    // The setting would otherwise stay on after the loop.
    sq_enabledebuginfo(v, SQFalse);
}

TEST_F(ApiReference, ErrorTextsOfWronglyTypedArguments) {
    // The operands are pushed apart from the tested call, so that the stack can be measured
    // between the two.
    struct Case {
        const char *what;
        void (*push)(HSQUIRRELVM);
        SQRESULT (*op)(HSQUIRRELVM);
        const char *error;
    };
    const Case cases[] = {
        {"sq_arrayappend on a table", [](HSQUIRRELVM v) { sq_newtable(v); sq_pushinteger(v, 1); },
         [](HSQUIRRELVM v) { return sq_arrayappend(v, -2); }, "wrong argument type, expected 'array' got 'table'"},
        {"sq_arraypop on a string", [](HSQUIRRELVM v) { sq_pushstring(v, "s", -1); },
         [](HSQUIRRELVM v) { return sq_arraypop(v, -1, SQFalse); }, "wrong argument type, expected 'array' got 'string'"},
        {"sq_getstring of an integer", [](HSQUIRRELVM v) { sq_pushinteger(v, 5); },
         [](HSQUIRRELVM v) { const SQChar *s; return sq_getstring(v, -1, &s); },
         "wrong argument type, expected 'string' got 'integer'"},
        {"sq_getbool of null", [](HSQUIRRELVM v) { sq_pushnull(v); },
         [](HSQUIRRELVM v) { SQBool b; return sq_getbool(v, -1, &b); }, "wrong argument type, expected 'bool' got 'null'"},
        {"sq_getclass of a table", [](HSQUIRRELVM v) { sq_newtable(v); },
         [](HSQUIRRELVM v) { return sq_getclass(v, -1); }, "wrong argument type, expected 'instance' got 'table'"},
        {"sq_createinstance of an array", [](HSQUIRRELVM v) { sq_newarray(v, 0); },
         [](HSQUIRRELVM v) { return sq_createinstance(v, -1); }, "wrong argument type, expected 'class' got 'array'"},
        {"sq_getuserdata of a float", [](HSQUIRRELVM v) { sq_pushfloat(v, 1.5f); },
         [](HSQUIRRELVM v) { SQUserPointer p; return sq_getuserdata(v, -1, &p, nullptr); },
         "wrong argument type, expected 'userdata' got 'float'"},
        {"sq_next of an integer", [](HSQUIRRELVM v) { sq_pushinteger(v, 3); sq_pushnull(v); },
         [](HSQUIRRELVM v) { return sq_next(v, -2); }, "cannot iterate integer"},
    };
    for (const Case &c : cases) {
        // Clears what the previous case left, as the failed calls keep their operands.
        sq_settop(v, 0);
        c.push(v);
        // A refusal on type has to leave the operands where they are, the iterator of sq_next
        // included, so the top must be the same after the call.
        SQInteger top = sq_gettop(v);
        EXPECT_TRUE(SQ_FAILED(c.op(v))) << c.what;
        EXPECT_EQ(sq_gettop(v), top) << c.what;
        EXPECT_EQ(LastError(), c.error) << c.what;
    }
    sq_settop(v, 0);
}

}  // namespace
