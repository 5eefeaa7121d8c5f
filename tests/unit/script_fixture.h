// A VM for tests that run scripts: run() returns what the script printed, followed by
// "error: <message>" when it raised.
#pragma once

#include <gtest/gtest.h>

#include <squirrel.h>

#include "print_capture.h"

#include <string>

class ScriptTest : public ::testing::Test {
protected:
    static inline std::string &out_ = PrintCapture::text;
    static constexpr auto collect = PrintCapture::collect;

    void SetUp() override {
        v_ = sq_open(1024);
        sq_setprintfunc(v_, collect, collect);
    }
    void TearDown() override { sq_close(v_); }

    std::string run(const std::string &src) {
        out_.clear();
        SQInteger top = sq_gettop(v_);
        if (SQ_FAILED(sq_compilebuffer(v_, src.c_str(), (SQInteger)src.size(), "test", SQFalse))) {
            sq_settop(v_, top);
            return "compile error";
        }
        sq_pushroottable(v_);
        if (SQ_FAILED(sq_call(v_, 1, SQFalse, SQFalse))) {
            sq_getlasterror(v_);
            const SQChar *msg = "(not a string)";
            sq_getstring(v_, -1, &msg);
            out_ += std::string("error: ") + msg;
        }
        sq_settop(v_, top);
        return out_;
    }

    HSQUIRRELVM v_ = nullptr;
};
