// Script files that start with a UCS-2 byte-order mark: read one byte per code unit.
#include "compiler_fixture.h"

#include <sqstdio.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::string ucs2(const std::u16string &text, bool bigendian) {
    std::string out = bigendian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char hi = (char)(c >> 8), lo = (char)(c & 0xFF);
        out += bigendian ? hi : lo;
        out += bigendian ? lo : hi;
    }
    return out;
}

class Ucs2Loader : public CompilerTest {
protected:
    // Loads the file and runs it; returns what it printed, or "compile error".
    std::string load(const std::string &bytes) {
        // a name of its own: test programs of other builds may run at the same time
        const std::string name = std::string("corvane_ucs2_") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".nut";
        const std::string path = (std::filesystem::temp_directory_path() / name).string();
        { std::ofstream(path, std::ios::binary) << bytes; }
        out_.clear();
        SQInteger top = sq_gettop(v_);
        std::string result;
        error_.clear();
        if (SQ_FAILED(sqstd_loadfile(v_, path.c_str(), SQTrue))) {
            result = "compile error";
            sq_getlasterror(v_);
            const SQChar *s = nullptr;
            if (SQ_SUCCEEDED(sq_getstring(v_, -1, &s))) error_ = s;
            printed_ = out_;
        } else {
            sq_pushroottable(v_);
            result = SQ_SUCCEEDED(sq_call(v_, 1, SQFalse, SQFalse)) ? out_ : "runtime error";
        }
        sq_settop(v_, top);
        std::remove(path.c_str());
        return result;
    }
    std::string error_;    // the loader's error after "compile error"
    std::string printed_;  // what the loader printed then
};

TEST_F(Ucs2Loader, ACutUtf8MarkIsRefusedAsTheReferenceRefusesIt) {
    // refused: before compiling, so no compile error is printed
    struct Row { const char *bytes; const char *result; const char *error; bool refused; };
    const Row rows[] = {
        {"\xEF\xBB\xBFprint(1)", "1", "", false},
        {"\xEF\xBBprint(2)", "compile error", "Unrecognozed ecoding", true},
        {"\xEF\xBB\xBEprint(3)", "compile error", "Unrecognozed ecoding", true},
        {"\xEF\xBB", "compile error", "io error", true},
        // one byte of the mark is no mark: text, which does not compile
        {"\xEFprint(4)", "compile error", "expression expected", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(load(r.bytes), r.result);
        EXPECT_EQ(error_, r.error);
        if (r.refused) {
            EXPECT_EQ(printed_, "");
        }
    }
}

TEST_F(Ucs2Loader, EachUnitIsOneByteInEitherByteOrder) {
    // units 0x80..0xFF are the bytes of the same value
    const std::u16string src = u"local s = \"caf\u00e9\"\r\nprint(s.len() + \" \" + (s[3] & 0xFF))\n";
    EXPECT_EQ(load(ucs2(src, true)), "4 233");
    EXPECT_EQ(load(ucs2(src, false)), "4 233");
    // an odd last byte is dropped; a NUL unit ends the text
    EXPECT_EQ(load(ucs2(u"print(1)\n", true) + "x"), "1");
    EXPECT_EQ(load(ucs2(u"print(2)\n", false) + "x"), "2");
    EXPECT_EQ(load(ucs2(std::u16string(u"print(3)\n") + u'\0' + u"print(4)\n", false)), "3");
    EXPECT_EQ(load(ucs2(u"", true)), "");
}

TEST_F(Ucs2Loader, AUnitAboveFFIsACompileError) {
    EXPECT_EQ(load(ucs2(u"print(1)\nlocal x = \"a\u0100\"\n", false)), "compile error");
    EXPECT_EQ(err_.message, "Invalid character");
    EXPECT_EQ(err_.line, 2);
    EXPECT_EQ(err_.column, 12);  // where the lexer stood before reading the unit
    EXPECT_EQ(load(ucs2(u"\u4e2d", true)), "compile error");
    EXPECT_EQ(err_.message, "Invalid character");
    EXPECT_EQ(err_.line, 1);
    EXPECT_EQ(err_.column, 0);
}

}  // namespace
