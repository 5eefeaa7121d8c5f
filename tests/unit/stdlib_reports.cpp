// The standard runtime-error report: how deep call stacks are listed.
#include <gtest/gtest.h>

#include <squirrel.h>
#include <sqstdaux.h>

#include <string>

#include "print_capture.h"

namespace {

// Reference to the string that collect appends to, so text from one report stays there until
// report() clears it.
std::string &out = PrintCapture::text;
constexpr auto collect = PrintCapture::collect;

// Runs src in a VM with the standard error handlers and returns everything printed.
std::string report(const std::string &src) {
    out.clear();
    HSQUIRRELVM v = sq_open(1024);
    sqstd_seterrorhandlers(v);
    sq_setprintfunc(v, collect, collect);
    if (SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), "t.nut", SQTrue))) {
        sq_pushroottable(v);
        // The last SQTrue makes a failing call invoke the installed error handler, which prints
        // the report through collect. The call's own result is ignored because the printed text is
        // what the tests compare.
        sq_call(v, 1, SQFalse, SQTrue);
    }
    sq_close(v);
    return out;
}

int count(const std::string &s, const std::string &what) {
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) n++;
    return n;
}

}  // namespace

TEST(StdlibReports, CallStackListsEveryFrame) {
    // depth d gives d frames of f plus main, as many as the reference lists
    for (int depth : {3, 99, 100, 500, 100000}) {
        std::string src = "function f(n) { if (n == 1) throw \"deep\"; f(n - 1); }\nf(" +
                          std::to_string(depth) + ");\n";
        std::string got = report(src);
        SCOPED_TRACE("depth " + std::to_string(depth));
        EXPECT_EQ(got.rfind("\nAN ERROR HAS OCCURED [deep]\n\nCALLSTACK\n*FUNCTION [f()] t.nut line [1]\n", 0), 0u);
        EXPECT_EQ(count(got, "*FUNCTION ["), depth + 1);
        EXPECT_NE(got.find("*FUNCTION [main()] t.nut line [2]\n\nLOCALS\n"), std::string::npos);
        EXPECT_EQ(got.find("more frames"), std::string::npos);
    }
}

TEST(StdlibReports, EndlessRecursionGivesAShortReport) {
    std::string got = report("function f(n) { return 1 + f(n + 1); }\nf(0);\n");
    EXPECT_EQ(got.rfind("\nAN ERROR HAS OCCURED [stack overflow]\n", 0), 0u);
    EXPECT_EQ(count(got, "*FUNCTION ["), 100);
    EXPECT_NE(got.find(" more frames\n\nLOCALS\n[n] "), std::string::npos);
    EXPECT_LT(got.size(), 20000u);
}
