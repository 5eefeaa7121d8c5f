// The standard library's C functions: file streams, script files, the I/O library for scripts
// and the error handlers.
#include "api_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

using ApiStdlib = ApiTest;

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the caller's next line opens it. Opening truncates, so a second call on the same path
// replaces the first text. Binary mode keeps the bytes as given.
void writeText(const char *path, const char *text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(ApiStdlib, FileStreamFunctions) {
    const char *path = "api_stream.bin";
    SQFILE f = sqstd_fopen(path, "wb+");
    ASSERT_NE(f, nullptr);
    char data[] = "0123456789";
    EXPECT_EQ(sqstd_fwrite(data, 1, 10, f), 10);
    EXPECT_EQ(sqstd_ftell(f), 10);
    EXPECT_EQ(sqstd_fflush(f), 0);
    EXPECT_EQ(sqstd_fseek(f, 2, SQ_SEEK_SET), 0);
    // Zero-filled and larger than any read below, so the three bytes read are already terminated
    // for the string comparison.
    char buf[8] = {};
    EXPECT_EQ(sqstd_fread(buf, 1, 3, f), 3);
    EXPECT_STREQ(buf, "234");
    // The read of three bytes from offset 2 left the position at 5, and one step forward gives 6.
    EXPECT_EQ(sqstd_fseek(f, 1, SQ_SEEK_CUR), 0);
    EXPECT_EQ(sqstd_ftell(f), 6);
    // One byte before the end is offset 9. Asking for four bytes there yields one, and it is this
    // short read that raises the end-of-file flag.
    EXPECT_EQ(sqstd_fseek(f, -1, SQ_SEEK_END), 0);
    EXPECT_EQ(sqstd_fread(buf, 1, 4, f), 1);
    EXPECT_NE(sqstd_feof(f), 0);
    EXPECT_NE(sqstd_fseek(f, 0, 99), 0);  // no such origin
    EXPECT_EQ(sqstd_fclose(f), 0);
    EXPECT_EQ(sqstd_fopen("no/such/dir/file", "rb"), nullptr);
    // a null stream is refused, not dereferenced
    EXPECT_EQ(sqstd_fread(buf, 1, 1, nullptr), 0);
    EXPECT_EQ(sqstd_fwrite(buf, 1, 1, nullptr), 0);
    EXPECT_NE(sqstd_fclose(nullptr), 0);
    std::remove(path);
}

// The compiled-script stream of "return 42;" for this build's integer width.
std::string compiledReturn42() {
    std::string b("\xFA\xFA", 2);
    // Words go out in the host's byte order, the same order in which this build reads them back.
    auto u32 = [&](uint32_t x) { b.append(reinterpret_cast<const char *>(&x), 4); };
    auto intw = [&](SQInteger x) { b.append(reinterpret_cast<const char *>(&x), sizeof x); };
    // A string is a tag word, its length as a script integer, then the characters without a
    // terminator.
    auto str = [&](const char *s) {
        u32(0x08000010);
        intw((SQInteger)std::strlen(s));
        b += s;
    };
    // The marker that separates the sections. An empty section still has its marker, which is why
    // several follow each other below.
    const uint32_t part = 0x50415254;
    u32(0x53514952);
    // Three widths in the order character, integer, float. Only the integer width follows the
    // build, so the stream fits builds with one-byte characters and four-byte floats.
    u32(1);
    u32((uint32_t)sizeof(SQInteger));
    u32(4);
    u32(part);
    str("r42.nut");
    str("main");
    u32(part);
    // These counts must agree with the sections that follow: the second, 2, with the names this
    // and vargv, the fifth, 1, with the single integer pair, and the seventh, 2, with the two
    // instructions. Changing a section means changing its count here.
    for (SQInteger n : {0, 2, 0, 0, 1, 0, 2, 0}) intw(n);
    u32(part);
    u32(part);
    str("this");
    str("vargv");
    u32(part);
    u32(part);
    u32(part);
    intw(1);
    intw(0);
    u32(part);
    u32(part);
    // Two instructions of eight bytes, each starting with a four-byte operand, low byte first.
    // Both use register 2, the first one after this (0) and vargv (1).
    const unsigned char code[16] = {42, 0, 0, 0, 0x02, 2, 0, 0,  // LOADINT r2, 42
                                    2, 0, 0, 0, 0x17, 1, 0, 0};  // RETURN r2
    b.append(reinterpret_cast<const char *>(code), sizeof code);
    u32(part);
    intw(3);
    b += '\0';
    intw(1);
    u32(0x5441494C);
    return b;
}

TEST_F(ApiStdlib, CompiledScriptFiles) {
    const std::string good = compiledReturn42();
    std::ofstream("api_r42.cnut", std::ios::binary).write(good.data(), (std::streamsize)good.size());
    sq_pushroottable(v);
    // The root table pushed before serves as 'this'. The same call that runs source text
    // recognises the compiled stream by its content, and the result lands on top of the stack.
    EXPECT_EQ(sqstd_dofile(v, "api_r42.cnut", SQTrue, SQTrue), 1);
    SQInteger i = 0;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &i)));
    EXPECT_EQ(i, 42);
    sq_settop(v, 0);
    // a damaged one is refused whole: the message as a compile error, the stack as it was
    std::ofstream("api_cut.cnut", std::ios::binary).write(good.data(), (std::streamsize)good.size() - 5);
    printed.clear();
    sq_pushroottable(v);
    // The copy lacks its last five bytes: the four-byte end marker and one byte of the integer
    // before it. The reader therefore gets through nearly the whole function before it fails, and
    // still must push nothing.
    EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(v, "api_cut.cnut", SQTrue)));
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_EQ(printed, "api_cut.cnut line = (1) column = (1) : error io error, read function failure, the origin "
                       "stream could be corrupted/trucated\n");
    printed.clear();
    // With error printing off the same failure is silent, but the message can still be fetched as
    // the last error.
    EXPECT_TRUE(SQ_FAILED(sqstd_dofile(v, "api_cut.cnut", SQFalse, SQFalse)));
    EXPECT_EQ(printed, "");
    EXPECT_EQ(LastError(), "io error, read function failure, the origin stream could be corrupted/trucated");
    EXPECT_EQ(sq_gettop(v), 1);
    std::remove("api_r42.cnut");
    std::remove("api_cut.cnut");
}

TEST_F(ApiStdlib, DofileAndLoadfile) {
    writeText("api_script.nut", "x <- 40; return x + 2;");
    sq_pushroottable(v);
    SQRESULT r = sqstd_dofile(v, "api_script.nut", SQTrue, SQFalse);
    EXPECT_EQ(r, 1);  // success, as the stock library reports it
    EXPECT_EQ(IntAt(-1), 42);
    EXPECT_EQ(sq_gettype(v, -2), OT_TABLE);  // 'this' left in place
    // Drops the result and keeps the root table, which the next two calls need as 'this'.
    sq_settop(v, 1);
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_dofile(v, "api_script.nut", SQFalse, SQFalse)));
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_dofile(v, "missing.nut", SQFalse, SQFalse)));
    EXPECT_EQ(sq_gettop(v), 1);
    sq_settop(v, 0);
    // Loading only compiles: the closure is pushed and the script's body does not run.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(v, "api_script.nut", SQFalse)));
    EXPECT_EQ(sq_gettype(v, -1), OT_CLOSURE);
    writeText("api_bad.nut", "local = ;");
    EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(v, "api_bad.nut", SQFalse)));
    // This succeeds only because the failed load of api_bad.nut pushed nothing, so the closure
    // loaded earlier is still on top.
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_writeclosuretofile(v, "api_out.cnut")));  // the script's closure
    std::remove("api_out.cnut");
    std::remove("api_script.nut");
    std::remove("api_bad.nut");
}

// Registers the I/O library in the root table of each test's VM, so that scripts find file,
// dofile, stdout and the rest as globals. The base SetUp has to come first, because it provides
// the VM.
class ApiIoLib : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        sq_pushroottable(v);
        ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_iolib(v)));
        EXPECT_EQ(sq_gettop(v), 1);  // the table left in place
        sq_pop(v, 1);
    }
};

TEST_F(ApiIoLib, FileClassWritesReadsSeeksAndCloses) {
    // The letters select width and signedness: 'w' and 'b' read back as unsigned (65535, 200), 's'
    // and 'c' as signed (-3, -1), and 'l' has the width of SQInteger. With eight-byte integers the
    // file holds 30 bytes, so seeking -4 from the end gives 26 and one step on gives 27. The end
    // is reported as soon as the last byte is read, before any read fails, hence the false.
    EXPECT_EQ(run("local f = file(\"api_io.bin\", \"wb+\");\n"
                  "f.writen(-2, 'i'); f.writen(65535, 'w'); f.writen(-1, 'c'); f.writen(200, 'b');\n"
                  "f.writen(1.5, 'f'); f.writen(0.25, 'd'); f.writen(-3, 's'); f.writen(7, 'l');\n"
                  "print(f.tell() + \" \" + f.len());\n"
                  "f.seek(0);\n"
                  "print(\" \" + f.readn('i') + \" \" + f.readn('w') + \" \" + f.readn('c') + \" \" + f.readn('b'));\n"
                  "print(\" \" + f.readn('f') + \" \" + f.readn('d') + \" \" + f.readn('s') + \" \" + f.readn('l'));\n"
                  "print(\" \" + (f.eos() == null));\n"
                  "try { f.readn('b'); } catch (e) { print(\" \" + e); }\n"
                  "print(\" \" + (f.eos() != null));\n"
                  "f.seek(-4, 'e'); print(\" \" + f.tell());\n"
                  "f.seek(1, 'c'); print(\" \" + f.tell());\n"
                  "print(\" \" + (f.flush() != null));\n"
                  "f.close();\n"
                  "try { f.tell(); } catch (e) { print(\" \" + e); }\n"),
              std::string("") + std::to_string(4 + 2 + 1 + 1 + 4 + 8 + 2 + sizeof(SQInteger)) + " " +
                  std::to_string(4 + 2 + 1 + 1 + 4 + 8 + 2 + sizeof(SQInteger)) +
                  " -2 65535 -1 200 1.5 0.25 -3 7 false io error true " +
                  std::to_string(4 + 2 + 1 + 1 + 4 + 8 + 2 + sizeof(SQInteger) - 4) + " " +
                  std::to_string(4 + 2 + 1 + 1 + 4 + 8 + 2 + sizeof(SQInteger) - 3) + " true the stream is invalid");
    std::remove("api_io.bin");
}

TEST_F(ApiIoLib, FileErrorsAndTheStandardStreams) {
    // Each row is a whole script with the output run() gives for it; an uncaught error comes back
    // as text prefixed with "error: ".
    struct { const char *src; const char *out; } cases[] = {
        {"file(\"no/such/dir/x\", \"r\");", "error: cannot open file"},
        {"file(\"api_x.txt\", \"q\");", "error: cannot open file"},
        {"file(1, 2);", "error: wrong parameter"},
        {"local f = file(\"api_x.txt\", \"w\"); f.writen(1, 'z');", "error: invalid format"},
        {"local f = file(\"api_x.txt\", \"w\"); f.seek(0, 'x');", "error: invalid origin"},
        {"local f = file(\"api_x.txt\", \"w\"); f.readblob(1);", "error: no data left to read"},
        {"print((stdout instanceof file) + \" \" + (stdin instanceof file) + \" \" + (stderr instanceof file));",
         "true true true"},
        {"stdout.close(); print(\"still open\");", "still open"},  // not owned: close leaves it open
        {"writeclosuretofile(\"api_x.cnut\", function() {});", ""},
        {"print(typeof file);", "class"},
    };
    for (auto &c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    std::remove("api_x.txt");
    std::remove("api_x.cnut");
}

TEST_F(ApiIoLib, DofileAndLoadfileFromScripts) {
    writeText("api_inc.nut", "included <- 5; return included * 2;");
    // The included script shares the caller's root table, so its new slot is visible afterwards: 5
    // * 2 is returned and 5 stays in included.
    EXPECT_EQ(run("print(dofile(\"api_inc.nut\") + \" \" + included);"), "10 5");
    EXPECT_EQ(run("local f = loadfile(\"api_inc.nut\"); print(typeof f + \" \" + f());"), "function 10");
    EXPECT_EQ(run("dofile(\"api_none.nut\");"), "error: cannot open the file");
    writeText("api_inc.nut", "local = ;");
    // A compile error inside the loaded file becomes an ordinary exception in the calling script.
    EXPECT_EQ(run("try { loadfile(\"api_inc.nut\"); } catch (e) { print(\"caught\"); }"), "caught");
    std::remove("api_inc.nut");
}

TEST_F(ApiIoLib, CreatefileAndGetfileFromTheHost) {
    SQFILE f = sqstd_fopen("api_host.txt", "wb");
    ASSERT_NE(f, nullptr);
    // SQTrue hands the stream over to the script object, so the host must not close f itself.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_createfile(v, f, SQTrue)));
    EXPECT_EQ(sq_gettype(v, -1), OT_INSTANCE);
    SQFILE back = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getfile(v, -1, &back)));
    EXPECT_EQ(back, f);
    SetGlobal("hostfile");
    EXPECT_EQ(run("hostfile.writen(65, 'b'); hostfile.writen(66, 'b'); hostfile = null;"), "");  // owned: closed when freed
    // Opening the file a second time shows that releasing the object really closed the stream: the
    // two bytes written by the script have reached the file.
    SQFILE r = sqstd_fopen("api_host.txt", "rb");
    ASSERT_NE(r, nullptr);
    char buf[4] = {};
    EXPECT_EQ(sqstd_fread(buf, 1, 3, r), 2);
    EXPECT_STREQ(buf, "AB");
    sqstd_fclose(r);
    sq_newtable(v);
    EXPECT_TRUE(SQ_FAILED(sqstd_getfile(v, -1, &back)));
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_register_iolib(v)));  // needs a table on top
    std::remove("api_host.txt");
}

TEST_F(ApiStdlib, ErrorHandlersReportThroughThePrintFunction) {
    sqstd_seterrorhandlers(v);
    const char *src = "function f() { local here = 1; throw \"bad thing\"; }\nf();";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)std::strlen(src), "h.nut", SQTrue)));
    sq_pushroottable(v);
    printed.clear();
    // The last argument must be true, since the runtime handler is called only for errors that are
    // raised.
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
    EXPECT_NE(printed.find("bad thing"), std::string::npos) << printed;
    EXPECT_NE(printed.find("CALLSTACK"), std::string::npos) << printed;
    sq_settop(v, 0);
    printed.clear();
    // sqstd_seterrorhandlers covers the compiler too, so a syntax error is reported with its
    // source name. The 9 is the length of the text.
    EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, "local = ;", 9, "c.nut", SQTrue)));
    EXPECT_NE(printed.find("c.nut"), std::string::npos) << printed;
    printed.clear();
    sqstd_printcallstack(v);  // outside any call: only the heading
    EXPECT_NE(printed.find("CALLSTACK"), std::string::npos) << printed;
}

}  // namespace
