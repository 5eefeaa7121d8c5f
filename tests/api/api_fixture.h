// A VM driven through the public headers only, as any program embedding the library would.
#pragma once

#include <gtest/gtest.h>

#include <squirrel.h>
#include <sqstdaux.h>
#include <sqstdio.h>

#include <cstdarg>
#include <cstdio>
#include <string>

// Gives each test a fresh VM and helpers that run scripts, capture their output and move values
// between the stack and the root table. Printed text and error output both go through collect into
// one string, which run() empties before a script and returns afterwards. The helpers keep the
// stack balanced, so tests can count on fixed negative indexes around them.
class ApiTest : public ::testing::Test {
protected:
    // Static because the print callback is a plain function with no pointer to the fixture.
    static inline std::string printed;

    static void collect(HSQUIRRELVM, const SQChar *fmt, ...) {
        char buf[4096];
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        // vsnprintf returns the full length wanted, so output of 4096 characters or more is cut to
        // the 4095 that fit.
        if (n > 0) printed.append(buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
    }

    void SetUp() override {
        v = sq_open(1024);
        ASSERT_NE(v, nullptr);
        sq_setprintfunc(v, collect, collect);
        printed.clear();
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when v may be null.
        if (v) sq_close(v);
    }

    // Compiles and runs src with the root table as 'this'; what it printed, then
    // "error: MESSAGE" if it raised.
    std::string run(const std::string &src) {
        printed.clear();
        SQInteger top = sq_gettop(v);
        if (SQ_FAILED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), "test", SQFalse))) {
            sq_settop(v, top);
            return "compile error: " + LastError();
        }
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) printed += "error: " + LastError();
        // Drops the compiled closure, which sq_call leaves on the stack.
        sq_settop(v, top);
        return printed;
    }

    std::string LastError() {
        sq_getlasterror(v);
        const SQChar *s = "(not a string)";
        if (sq_gettype(v, -1) == OT_NULL) s = "(null)";
        else sq_getstring(v, -1, &s);
        // Copied before the pop, which may free the string that s points into.
        std::string r = s;
        sq_pop(v, 1);
        return r;
    }
    SQInteger IntAt(SQInteger idx) {
        SQInteger i = -12345;
        EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, idx, &i)));
        return i;
    }
    std::string StrAt(SQInteger idx) {
        const SQChar *s = nullptr;
        if (SQ_FAILED(sq_getstring(v, idx, &s))) return "(not a string)";
        return s;
    }
    // Sets root[name] = the value on top (popped).
    void SetGlobal(const char *name) {
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        // The value was on top; with the root table and the key above it, it is now at -3.
        sq_push(v, -3);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
        sq_pop(v, 2);
    }
    // Pushes root[name].
    void GetGlobal(const char *name) {
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        // Takes the root table out from under the value, leaving one new item.
        sq_remove(v, -2);
    }
    void Register(const char *name, SQFUNCTION f) {
        sq_newclosure(v, f, 0);
        sq_setnativeclosurename(v, -1, name);
        SetGlobal(name);
    }

    HSQUIRRELVM v = nullptr;
};
