// A VM for tests that run scripts: run() returns what the script printed, followed by
// "error: <message>" when it raised.
#pragma once

#include <gtest/gtest.h>

#include <squirrel.h>

#include "print_capture.h"
#include "run_script.h"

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

    std::string run(const std::string &src) { return run_script(v_, src).value_or("compile error"); }

    HSQUIRRELVM v_ = nullptr;
};
