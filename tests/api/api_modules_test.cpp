// The C functions of the blob, string (format, regular expressions), math and system modules.
#include "api_fixture.h"

#include <sqstdblob.h>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <sqstdsystem.h>

#include <cstring>
#include <string>

namespace {

using ApiModules = ApiTest;

TEST_F(ApiModules, CreateAndGetBlob) {
    SQInteger top = sq_gettop(v);
    auto *p = static_cast<unsigned char *>(sqstd_createblob(v, 8));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sq_gettop(v), top + 1);
    EXPECT_EQ(sqstd_getblobsize(v, -1), 8);
    for (int i = 0; i < 8; i++) EXPECT_EQ(p[i], 0);  // zeroed
    std::memcpy(p, "ABCDEFGH", 8);
    SQUserPointer q = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getblob(v, -1, &q)));
    EXPECT_EQ(q, p);
    // the script sees the bytes written through the pointer
    SetGlobal("b");
    EXPECT_EQ(run("print(b[0] + \" \" + b[7] + \" \" + b.len() + \" \" + typeof b)"), "65 72 8 blob");
    // an empty blob still has a payload pointer
    EXPECT_NE(sqstd_createblob(v, 0), nullptr);
    EXPECT_EQ(sqstd_getblobsize(v, -1), 0);
    sq_pop(v, 1);
    // not blobs: refused with the size -1
    sq_pushinteger(v, 3);
    EXPECT_TRUE(SQ_FAILED(sqstd_getblob(v, -1, &q)));
    EXPECT_EQ(sqstd_getblobsize(v, -1), -1);
    sq_pop(v, 1);
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_iolib(v)));
    sq_pop(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_createfile(v, stdout, SQFalse)));
    EXPECT_TRUE(SQ_FAILED(sqstd_getblob(v, -1, &q)));  // a stream, but not a blob
    EXPECT_EQ(sqstd_getblobsize(v, -1), -1);
    sq_pop(v, 1);
    // a negative size pushes null and returns NULL
    top = sq_gettop(v);
    EXPECT_EQ(sqstd_createblob(v, -1), nullptr);
    EXPECT_EQ(sq_gettop(v), top + 1);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
}

TEST_F(ApiModules, BlobClassWithoutTheBlobLibrary) {
    // readblob of the io library makes blobs even when the blob library is not registered
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_iolib(v)));
    sq_pop(v, 1);
    EXPECT_EQ(run("local f = file(\"api_mod.bin\", \"wb+\"); f.writen(0x04030201, 'i'); f.seek(0);"
                  "local b = f.readblob(10); print(typeof b + \" \" + b.len() + \" \" + b[3] + \" \" + f.eos()); f.close()"),
              "blob 4 4 1");
    std::remove("api_mod.bin");
}

// Bytes the blob functions make, copy or walk, and the steps of regular expressions, count
// against the instruction budget: none of these loops runs for long.
TEST_F(ApiModules, ModuleWorkCountsAgainstTheBudget) {
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_bloblib(v)));
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_stringlib(v)));
    sq_pop(v, 1);
    const char *loops[] = {
        "local b = blob(1); while (true) { b.resize(0x7fffff00); b.resize(1); }",
        "while (true) blob(0x1000000);",
        "local b = blob(1); while (true) { b.writeblob(b); b.writeblob(b); b.seek(0); }",
        "local b = blob(0x100000); while (true) { b.seek(0); b.readblob(0x100000); }",
        "local b = blob(0x100000); while (true) { b.swap2(); b.swap4(); local c = clone b; }",
        "local r = regexp(\"(a|aa)*b\"); while (true) r.match(\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\");",
        "local r = regexp(\"b\"); local s = \"aaaaaaaa\"; for (local i = 0; i < 12; i++) s += s; while (true) r.search(s);",
        "local r = regexp(\"b\"); local s = \"aaaaaaaa\"; for (local i = 0; i < 12; i++) s += s; while (true) r.capture(s);",
    };
    for (const char *loop : loops) {
        sq_setinstructionbudget(v, 1000000);
        EXPECT_EQ(run(loop), "error: instruction budget exceeded") << loop;
    }
    // charged only where a budget is set
    sq_setinstructionbudget(v, 0);
    EXPECT_EQ(run("local b = blob(0x1000000); b.swap4(); print(b.len());"), "16777216");
}

TEST_F(ApiModules, RegisterNeedsATable) {
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_register_bloblib(v)));
    EXPECT_TRUE(SQ_FAILED(sqstd_register_mathlib(v)));
    EXPECT_TRUE(SQ_FAILED(sqstd_register_stringlib(v)));
    EXPECT_TRUE(SQ_FAILED(sqstd_register_systemlib(v)));
    EXPECT_EQ(sq_gettop(v), 1);
    sq_pop(v, 1);
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_bloblib(v)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_mathlib(v)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_stringlib(v)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_systemlib(v)));
    EXPECT_EQ(sq_gettop(v), 1);  // the table stays, nothing else
    sq_pop(v, 1);
    EXPECT_EQ(run("print(format(\"%d %s\", abs(-4), typeof regexp(\"a\")) + \" \" + (getenv(\"NO_SUCH_VAR_CORVANE\") == null) + \" \" + swap2(0x0102))"),
              "4 regexp true 513");
}

TEST_F(ApiModules, FormatIntoTheScratchPad) {
    sq_pushstring(v, "%s=%05d|%-4x|%.2f|%c%%", -1);
    sq_pushstring(v, "n", -1);
    sq_pushinteger(v, 42);
    sq_pushinteger(v, 255);
    sq_pushfloat(v, 2.5f);
    sq_pushinteger(v, 'z');
    SQChar *out = nullptr;
    SQInteger len = -1;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(v, 1, &len, &out)));
    EXPECT_EQ(std::string(out, (size_t)len), "n=00042|ff  |2.50|z%");
    // the format string anywhere on the stack, the values after it
    sq_pushstring(v, "<%s>", -1);
    sq_pushstring(v, "tail", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(v, -2, &len, &out)));
    EXPECT_EQ(std::string(out, (size_t)len), "<tail>");
    // counted from the top: a format string on top has no values after it
    sq_pushstring(v, "%d", -1);
    EXPECT_TRUE(SQ_FAILED(sqstd_format(v, -1, &len, &out)));
    EXPECT_EQ(LastError(), "not enough paramters for the given format string");
    EXPECT_TRUE(SQ_FAILED(sqstd_format(v, 99, &len, &out)));
}

TEST_F(ApiModules, FormatErrors) {
    struct {
        const char *fmt;
        int nargs;
        const char *error;
    } cases[] = {
        {"%d", 0, "not enough paramters for the given format string"},
        {"%s", 1, "string expected for the specified format"},
        {"%123d", 1, "width format too long"},
        {"%.123d", 1, "precision format too long"},
        {"%q", 1, "invalid format"},
    };
    for (auto &c : cases) {
        sq_settop(v, 0);
        sq_pushstring(v, c.fmt, -1);
        for (int i = 0; i < c.nargs; i++) sq_pushinteger(v, 7);
        SQChar *out = nullptr;
        SQInteger len = 0;
        EXPECT_TRUE(SQ_FAILED(sqstd_format(v, 1, &len, &out))) << c.fmt;
        EXPECT_EQ(LastError(), c.error) << c.fmt;
    }
    sq_settop(v, 0);
    sq_pushinteger(v, 1);
    SQChar *out = nullptr;
    SQInteger len = 0;
    EXPECT_TRUE(SQ_FAILED(sqstd_format(v, 1, &len, &out)));  // the format must be a string
}

std::string sub(SQRex *rex, SQInteger n) {
    SQRexMatch m{nullptr, -1};
    if (!sqstd_rex_getsubexp(rex, n, &m)) return "(none)";
    if (!m.begin) return "(unset)";
    return std::string(m.begin, (size_t)m.len);
}

TEST_F(ApiModules, RexCompileMatchSearch) {
    const SQChar *error = "unset";
    SQRex *rex = sqstd_rex_compile("(\\d+)-([a-z]+)", &error);
    ASSERT_NE(rex, nullptr);
    EXPECT_EQ(sqstd_rex_getsubexpcount(rex), 3);
    EXPECT_TRUE(sqstd_rex_match(rex, "12-ab"));
    EXPECT_FALSE(sqstd_rex_match(rex, "12-ab!"));
    const char *text = "x 12-ab y", *b = nullptr, *e = nullptr;
    ASSERT_TRUE(sqstd_rex_search(rex, text, &b, &e));
    EXPECT_EQ(b - text, 2);
    EXPECT_EQ(e - text, 7);
    EXPECT_EQ(sub(rex, 0), "12-ab");
    EXPECT_EQ(sub(rex, 1), "12");
    EXPECT_EQ(sub(rex, 2), "ab");
    EXPECT_EQ(sub(rex, 3), "(none)");
    EXPECT_EQ(sub(rex, -1), "(none)");
    // a range that ends inside the text: nothing past its end is read
    const char *t2 = "12-abc";
    ASSERT_TRUE(sqstd_rex_searchrange(rex, t2, t2 + 4, &b, &e));
    EXPECT_EQ(e - t2, 4);
    EXPECT_FALSE(sqstd_rex_searchrange(rex, t2, t2 + 3, &b, &e));
    EXPECT_FALSE(sqstd_rex_search(rex, "", &b, &e));
    sqstd_rex_free(rex);
    sqstd_rex_free(nullptr);
}

TEST_F(ApiModules, RexCompileErrors) {
    struct {
        const char *pattern;
        const char *error;
    } cases[] = {
        {"(", "letter expected"}, {"(a", "expected paren"}, {"a)", "unexpected character"},
        {"[]", "empty class"}, {"[z-a]", "invalid range"}, {"a{", "number expected"},
        {"a{1", ", or } expected"}, {"a\\", "letter expected"},
    };
    for (auto &c : cases) {
        const SQChar *error = nullptr;
        EXPECT_EQ(sqstd_rex_compile(c.pattern, &error), nullptr) << c.pattern;
        ASSERT_NE(error, nullptr) << c.pattern;
        EXPECT_STREQ(error, c.error) << c.pattern;
    }
    // nesting deep enough to overflow a recursive compiler is refused
    std::string deep(100000, '(');
    deep += "a";
    deep += std::string(100000, ')');
    const SQChar *error = nullptr;
    EXPECT_EQ(sqstd_rex_compile(deep.c_str(), &error), nullptr);
    EXPECT_NE(error, nullptr);
}

TEST_F(ApiModules, RexHostileInputsEndQuickly) {
    // a repetition that looks, at each step, at one that runs to the end of the text and falls
    // short: cubic work in the text's length (about 10^10 steps for 5000 bytes)
    const SQChar *error = nullptr;
    SQRex *rex = sqstd_rex_compile("a*a{9999,}", &error);
    ASSERT_NE(rex, nullptr) << error;
    std::string text(5000, 'a');
    EXPECT_FALSE(sqstd_rex_search(rex, text.c_str(), nullptr, nullptr));
    sqstd_rex_free(rex);
    // the same through a script: an error, not a wrong "no match"
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_stringlib(v)));
    sq_pop(v, 1);
    std::string r = run("local t = \"\"; for (local i = 0; i < 5000; i++) t += \"a\";"
                        "print(regexp(\"a*a{9999,}\").search(t))");
    EXPECT_EQ(r, "error: regexp: the match takes too many steps");
    // quadratic work on such a text is within the budget: the reference's answer
    std::string row;
    for (int i = 0; i < 30; i++) row += "a*a+";
    row += "b";
    rex = sqstd_rex_compile(row.c_str(), &error);
    ASSERT_NE(rex, nullptr) << error;
    EXPECT_FALSE(sqstd_rex_search(rex, text.c_str(), nullptr, nullptr));
    sqstd_rex_free(rex);
    EXPECT_EQ(run("local p = \"\"; for (local i = 0; i < 30; i++) p += \"a*a+\"; local t = \"\";"
                  "for (local i = 0; i < 5000; i++) t += \"a\"; print(regexp(p + \"b\").search(t))"),
              "(null : 0x(nil))");
    // 10000 repetitions in a row: the walk gives up before the C stack runs out
    std::string longrow;
    for (int i = 0; i < 10000; i++) longrow += "a+";
    rex = sqstd_rex_compile(longrow.c_str(), &error);
    ASSERT_NE(rex, nullptr);
    std::string as(20000, 'a');
    sqstd_rex_match(rex, as.c_str());
    sqstd_rex_free(rex);
    // a plain search of a long text does not give up: the budget grows with the text
    std::string big(8 * 1024 * 1024, 'b');
    rex = sqstd_rex_compile("ab|a", &error);
    ASSERT_NE(rex, nullptr);
    EXPECT_FALSE(sqstd_rex_search(rex, big.c_str(), nullptr, nullptr));
    big.back() = 'a';
    const char *b = nullptr, *e = nullptr;
    ASSERT_TRUE(sqstd_rex_search(rex, big.c_str(), &b, &e));
    EXPECT_EQ(b - big.c_str(), (ptrdiff_t)big.size() - 1);
    sqstd_rex_free(rex);
    // many alternatives are walked without recursion
    std::string alts;
    for (int i = 0; i < 50000; i++) alts += "x|";
    alts += "a";
    rex = sqstd_rex_compile(alts.c_str(), &error);
    ASSERT_NE(rex, nullptr);
    EXPECT_TRUE(sqstd_rex_match(rex, "a"));
    sqstd_rex_free(rex);
}

}  // namespace

namespace {

// An embedder's own stream: a fixed buffer.
struct ArrayStream : SQStream {
    unsigned char buf[16] = {};
    SQInteger pos = 0, len = 0;
    SQInteger Read(void *buffer, SQInteger size) override {
        SQInteger n = size < len - pos ? size : len - pos;
        if (n <= 0) return 0;
        std::memcpy(buffer, buf + pos, (size_t)n);
        pos += n;
        return n;
    }
    SQInteger Write(void *buffer, SQInteger size) override {
        if (size > (SQInteger)sizeof buf - pos) return 0;
        std::memcpy(buf + pos, buffer, (size_t)size);
        pos += size;
        if (pos > len) len = pos;
        return size;
    }
    SQInteger Flush() override { return 0; }
    SQInteger Tell() override { return pos; }
    SQInteger Len() override { return len; }
    SQInteger Seek(SQInteger offset, SQInteger origin) override {
        SQInteger base = origin == SQ_SEEK_SET ? 0 : origin == SQ_SEEK_CUR ? pos : len;
        if (base + offset < 0 || base + offset > len) return -1;
        pos = base + offset;
        return 0;
    }
    bool IsValid() override { return true; }
    bool EOS() override { return pos >= len; }
};

TEST_F(ApiModules, StreamMethodsOnAnEmbeddersStream) {
    // the stream base class is in the registry, as "std_stream"; a class derived from it
    // gets the stream methods, which work on whatever SQStream an instance holds
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_iolib(v)));
    sq_pop(v, 1);
    sq_pushregistrytable(v);
    sq_pushstring(v, "std_stream", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newclass(v, SQTrue)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
    ArrayStream stream;
    SQStream *as = &stream;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setinstanceup(v, -1, as)));
    SetGlobal("s");
    sq_pop(v, 2);
    EXPECT_EQ(run("s.writen(0x0201, 'w'); s.writen(2.5, 'f'); s.seek(0);"
                  "print(s.readn('b') + \" \" + s.readn('b') + \" \" + s.readn('f') + \" \" + s.len() + \" \" + s.eos());"
                  "s.seek(0); print(\" \" + s.readblob(100).len())"),
              "1 2 2.5 6 1 6");
    EXPECT_EQ(stream.len, 6);
    EXPECT_EQ(stream.buf[0], 1);
    EXPECT_EQ(run("print(s.writen(1, 'd') + \" \" + s.writen(1, 'd'))"), "error: io error");  // 16 bytes at most
}

}  // namespace
