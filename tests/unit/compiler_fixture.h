// A VM for the compiler tests: compiles sources, reports compile errors with their position,
// runs scripts and collects what they print, and hands out compiled prototypes.
#pragma once

#include <gtest/gtest.h>

#include <squirrel.h>

#include "print_capture.h"
#include "run_script.h"

#include "compiler/compiler.h"
#include "vm/vm.h"

#include <string>

class CompilerTest : public ::testing::Test {
protected:
    struct CompileError {
        std::string message;
        SQInteger line;
        SQInteger column;
    };

    static inline std::string &out_ = PrintCapture::text;
    static constexpr auto collect = PrintCapture::collect;
    static inline CompileError err_{"", 0, 0};

    static void onerror(HSQUIRRELVM, const SQChar *desc, const SQChar *, SQInteger line, SQInteger column) {
        err_ = CompileError{desc, line, column};
    }

    void SetUp() override {
        v_ = sq_open(1024);
        sq_setprintfunc(v_, collect, collect);
        sq_setcompilererrorhandler(v_, onerror);
    }
    void TearDown() override { sq_close(v_); }

    // Compiles src; on failure returns false and fills err_.
    bool compiles(const std::string &src) {
        err_ = CompileError{"", 0, 0};
        SQInteger top = sq_gettop(v_);
        bool ok = SQ_SUCCEEDED(sq_compilebuffer(v_, src.data(), (SQInteger)src.size(), "test", SQTrue));
        sq_settop(v_, top);
        return ok;
    }

    // Runs src with the root table as 'this'; returns what it printed, then "error: <message>"
    // when it raised, or "compile error: <message>".
    std::string run(const std::string &src) {
        std::optional<std::string> out = run_script(v_, src);
        return out ? *out : "compile error: " + err_.message;
    }

    // The main function's prototype (kept alive by the returned pointer).
    SQObjectPtr proto(const std::string &src) {
        struct Reader { const std::string *s; size_t p; } r{&src, 0};
        auto read = [](SQUserPointer up) -> SQInteger {
            Reader *rd = (Reader *)up;
            return rd->p < rd->s->size() ? (SQInteger)(unsigned char)(*rd->s)[rd->p++] : 0;
        };
        SQObjectPtr out;
        SQCompileFailure err;
        if (!sq_compile_source(v_->_sharedstate, read, &r, "test", out, err))
            ADD_FAILURE() << "does not compile: " << src;
        return out;
    }

    HSQUIRRELVM v_ = nullptr;
};
