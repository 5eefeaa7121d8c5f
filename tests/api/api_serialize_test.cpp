// Writing closures as compiled-script files: sq_writeclosure, sqstd_writeclosuretofile and the io
// library's writeclosuretofile, their stream's frame and their refusals.
#include "api_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using ApiSerialize = ApiTest;

struct Sink {
    std::string bytes;
    SQInteger limit = -1;  // bytes accepted before the write function starts failing
};

SQInteger sinkWrite(SQUserPointer up, SQUserPointer data, SQInteger size) {
    Sink *s = static_cast<Sink *>(up);
    SQInteger n = size;
    if (s->limit >= 0) {
        SQInteger room = s->limit - (SQInteger)s->bytes.size();
        if (room < n) n = room < 0 ? 0 : room;
    }
    s->bytes.append(static_cast<const char *>(data), (size_t)n);
    return n;
}

uint32_t u32At(const std::string &b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string fileBytes(const char *path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Compiles src and leaves the closure on top.
void compile(HSQUIRRELVM v, const std::string &src) {
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), "ser.nut", SQFalse)));
}

TEST_F(ApiSerialize, TheStreamIsFramedInThisBuildsWidthsAndTheClosureStays) {
    compile(v, "local t = {a = 1}; t.a += 2; foreach (k, x in t) print(k + x);");
    const SQInteger top = sq_gettop(v);
    Sink a, b;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, sinkWrite, &a)));
    EXPECT_EQ(sq_gettop(v), top);
    EXPECT_EQ(sq_gettype(v, -1), OT_CLOSURE);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, sinkWrite, &b)));
    EXPECT_EQ(a.bytes, b.bytes);  // nothing of the run or of memory addresses in it
    ASSERT_GT(a.bytes.size(), 22u);
    EXPECT_EQ(a.bytes.substr(0, 6), std::string("\xFA\xFA" "RIQS", 6));
    EXPECT_EQ(u32At(a.bytes, 6), sizeof(SQChar));
    EXPECT_EQ(u32At(a.bytes, 10), sizeof(SQInteger));
    EXPECT_EQ(u32At(a.bytes, 14), sizeof(SQFloat));
    EXPECT_EQ(a.bytes.substr(18, 4), "TRAP");
    EXPECT_EQ(a.bytes.substr(a.bytes.size() - 4), "LIAT");
}

TEST_F(ApiSerialize, RefusalsGiveTheReferenceMessages) {
    Sink s;
    sq_pushinteger(v, 3);
    EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, sinkWrite, &s)));
    EXPECT_EQ(LastError(), "wrong argument type, expected 'function' got 'integer'");
    sq_pop(v, 1);

    // a closure that captured a local of the code that made it
    compile(v, "local a = 1; return function() { return a; };");
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, sinkWrite, &s)));
    EXPECT_EQ(LastError(), "a closure with free valiables bound it cannot be serialized");
    EXPECT_TRUE(s.bytes.empty());  // refused before anything is written
    sq_pop(v, 2);

    // nested functions with free variables are fine: they are bound when they are made
    compile(v, "local a = 1; local f = function() { return a; }; print(f());");
    EXPECT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, sinkWrite, &s)));
    sq_pop(v, 1);

    // a write function that takes less than it is given, at the start or further on
    for (SQInteger limit : {0, 10, 300}) {
        Sink f;
        f.limit = limit;
        compile(v, "print(\"a string long enough to need more than three hundred bytes in all\");");
        EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, sinkWrite, &f))) << limit;
        EXPECT_EQ(LastError(), "io error (write function failure)") << limit;
        sq_pop(v, 1);
    }
}

// The stream's registers are bytes: with the writer's scratch register a frame of the engine's
// most registers fits (256), also where a class member's attributes are moved.
TEST_F(ApiSerialize, FramesOfTheMostRegistersFit) {
    for (const char *tail : {"local t = {};\nt.x <- 1; t.x = 5; print(t.x);\n",
                             "local C = class { </ a = 1 /> x = 1 };\nprint(C.getattributes(\"x\").a);\n"}) {
        std::string src;
        for (int i = 0; i < 247; i++) src += "local v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
        src += tail;
        Sink s;
        compile(v, src);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, sinkWrite, &s))) << LastError();
        sq_pop(v, 1);
    }
}

SQInteger sinkRead(SQUserPointer up, SQUserPointer data, SQInteger size) {
    Sink *s = static_cast<Sink *>(up);
    const size_t n = std::min((size_t)size, s->bytes.size() - (size_t)s->limit);
    std::memcpy(data, s->bytes.data() + s->limit, n);
    s->limit += (SQInteger)n;
    return (SQInteger)n;
}

// What the engine writes, it reads back, and the closure does what the original does.
TEST_F(ApiSerialize, WrittenClosuresReadBackAndRun) {
    const std::string src =
        "local t = {a = 1, b = [1, 2.5, \"s\"]}; local out = [];\n"
        "foreach (k, v in t.b) out.append(k + \":\" + v);\n"
        "for (local i = 0; i < 5; i++) { if (i == 3) continue; t.a += i; t.a %= 7; }\n"
        "local o = 10; local f = function(x = 2) { o++; return x * o; }; local va = function(...) { return vargv.len(); };\n"
        "class C { </ tag = \"t\" /> v = 3; static w = 4; function m(y) { return v + y; } }\n"
        "class D extends C { function m(y) { return base.m(y) * 2; } }\n"
        "function g(n) { for (local i = 0; i < n; i++) yield i * i; }\n"
        "local sq = []; foreach (x in g(4)) sq.append(x);\n"
        "local caught; try { throw {why = \"no\"}; } catch (e) caught = e.why;\n"
        "print(out.len() + \" \" + t.a + \" \" + f() + \" \" + f(3) + va(1, 1) + \" \" + D().m(1) + \" \"\n"
        "      + C.getattributes(\"v\").tag + C.w + \" \" + sq.len() + sq[3] + \" \" + caught + \" \"\n"
        "      + (\"a\" in t) + (D() instanceof C) + typeof f + (t.a <=> 2) + (5 >>> 1) + (~5 & 0xF));\n";
    compile(v, src);
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue))) << LastError();
    const std::string expected = printed;
    ASSERT_FALSE(expected.empty());
    Sink s;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, sinkWrite, &s)));
    sq_pop(v, 1);
    s.limit = 0;  // the read position
    ASSERT_TRUE(SQ_SUCCEEDED(sq_readclosure(v, sinkRead, &s))) << LastError();
    printed.clear();
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue))) << LastError();
    EXPECT_EQ(printed, expected);
    sq_pop(v, 1);
}

TEST_F(ApiSerialize, WritingToFiles) {
    compile(v, "print(\"to a file\");");
    Sink s;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, sinkWrite, &s)));
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_writeclosuretofile(v, "api_ser.cnut")));
    EXPECT_EQ(fileBytes("api_ser.cnut"), s.bytes);
    EXPECT_TRUE(SQ_FAILED(sqstd_writeclosuretofile(v, "no/such/dir/x.cnut")));
    EXPECT_EQ(LastError(), "cannot open the file");
    sq_pop(v, 1);
    // a refused closure leaves the file created and empty, as the reference does
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_writeclosuretofile(v, "api_ser.cnut")));
    EXPECT_EQ(fileBytes("api_ser.cnut"), "");
    sq_pop(v, 1);
    std::remove("api_ser.cnut");

    // the io library's writeclosuretofile, for embedders that register it
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_iolib(v)));
    sq_pop(v, 1);
    EXPECT_EQ(run("writeclosuretofile(\"api_ser2.cnut\", function(x = 2) { return x * 3; }); print(\"written\");"),
              "written");
    EXPECT_EQ(fileBytes("api_ser2.cnut").substr(0, 2), "\xFA\xFA");
    EXPECT_EQ(run("local a = 1; writeclosuretofile(\"api_ser2.cnut\", function() { return a; });"),
              "error: a closure with free valiables bound it cannot be serialized");
    EXPECT_EQ(run("writeclosuretofile(\"api_ser2.cnut\", print);"),
              "error: wrong argument type, expected 'function' got 'function'");
    std::remove("api_ser2.cnut");
}

}  // namespace
