// The compiled-script reader on small crafted streams: what it refuses (with which message),
// and how the library's instructions that the compiler writes in one form only run when a
// file uses another.
#include <gtest/gtest.h>

#include <squirrel.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "print_capture.h"
#include "serialize/cnut_format.h"

namespace {

// One instruction, in the field order the tests' braces use: opcode, a0, a1, a2, a3. Operands left
// out are zero, so Ins{LOAD, 4, 1} sets a0 to 4 and a1 to 1. Writer::func writes the fields in
// another order, so this layout is not the one in the stream.
struct Ins {
    uint8_t op, a0 = 0;
    int32_t a1 = 0;
    uint8_t a2 = 0, a3 = 0;
};

// s counts for Str, i for Int and Bool. Keeping the bool as a number lets a test write 2, which is
// neither true nor false.
struct Lit {
    enum Kind { Str, Int, Bool, Null } kind;
    std::string s;
    int64_t i = 0;
};
Lit S(const std::string &s) { return Lit{Lit::Str, s, 0}; }

// A function as plain data with nothing checked, so that a test can also build invalid ones. The
// defaults describe a top-level function: parameters this and vargv with varparams 1. A nested
// function without varargs has to set params and varparams itself, as the tests do with g.
struct Fn {
    std::string source = "t.nut", name = "main";
    std::vector<Lit> literals;
    std::vector<std::string> params{"this", "vargv"};
    struct Outer {
        uint64_t kind;
        int64_t src;
        std::string name;
    };
    std::vector<Outer> outers;
    struct Local {
        std::string name;
        uint64_t reg, start, end;
    };
    std::vector<Local> locals;
    std::vector<std::pair<int64_t, int64_t>> lines{{1, 0}};
    std::vector<int64_t> defaults;
    std::vector<Ins> code;
    std::vector<Fn> funcs;
    int64_t stacksize = 8;
    uint8_t generator = 0;
    int64_t varparams = 1;
};

// The stream of fn as the library writes it, with integers of w bytes.
class Writer {
public:
    explicit Writer(size_t w = sizeof(SQInteger)) : _w(w) {}
    std::string bytes;

    void raw(const void *p, size_t n) { bytes.append(static_cast<const char *>(p), n); }
    void u32(uint32_t v) { raw(&v, 4); }
    // With 4-byte integers the value is cut to its low 32 bits: -1 stays -1, but 1 << 40 would
    // become 0.
    void intw(int64_t v) {
        if (_w == 8) raw(&v, 8);
        else {
            int32_t x = (int32_t)v;
            raw(&x, 4);
        }
    }
    // Tag, length, then the bytes with no terminator. With 8-byte integers "print" takes 4 + 8 + 5
    // = 17 bytes.
    void str(const std::string &s) {
        u32(cnut::kString);
        intw((int64_t)s.size());
        raw(s.data(), s.size());
    }
    void lit(const Lit &l) {
        switch (l.kind) {
        case Lit::Str: str(l.s); break;
        case Lit::Int: u32(cnut::kInteger); intw(l.i); break;
        case Lit::Bool: u32(cnut::kBool); intw(l.i); break;
        case Lit::Null: u32(cnut::kNull); break;
        }
    }
    // Writes one function and calls itself for the nested ones. The order of the sections is part
    // of the format. AbsurdCountsAndLengthsEndCleanly computes offsets into this output, so a
    // change here must be carried over to its sums.
    void func(const Fn &f) {
        u32(cnut::kPartTag);
        str(f.source);
        if (f.name.empty()) u32(cnut::kNull);
        else str(f.name);
        u32(cnut::kPartTag);
        // All eight counts come before the records, in the order in which the sections follow.
        // They are taken from the vectors, so they match the records unless a test overwrites the
        // bytes afterwards.
        for (int64_t n : {f.literals.size(), f.params.size(), f.outers.size(), f.locals.size(), f.lines.size(),
                          f.defaults.size(), f.code.size(), f.funcs.size()})
            intw(n);
        u32(cnut::kPartTag);
        for (const Lit &l : f.literals) lit(l);
        u32(cnut::kPartTag);
        for (const std::string &p : f.params) str(p);
        u32(cnut::kPartTag);
        for (const auto &o : f.outers) {
            intw((int64_t)o.kind);
            u32(cnut::kInteger);
            intw(o.src);
            str(o.name);
        }
        u32(cnut::kPartTag);
        for (const auto &l : f.locals) {
            str(l.name);
            intw((int64_t)l.reg);
            intw((int64_t)l.start);
            intw((int64_t)l.end);
        }
        u32(cnut::kPartTag);
        for (const auto &li : f.lines) {
            intw(li.first);
            intw(li.second);
        }
        u32(cnut::kPartTag);
        for (int64_t d : f.defaults) intw(d);
        u32(cnut::kPartTag);
        // Eight bytes for each instruction: the 4-byte a1 first, then op, a0, a2 and a3. The
        // fields are written one by one, so padding in Ins stays out of the stream.
        for (const Ins &i : f.code) {
            raw(&i.a1, 4);
            raw(&i.op, 1);
            raw(&i.a0, 1);
            raw(&i.a2, 1);
            raw(&i.a3, 1);
        }
        u32(cnut::kPartTag);
        for (const Fn &sub : f.funcs) func(sub);
        intw(f.stacksize);
        raw(&f.generator, 1);
        intw(f.varparams);
    }
    // The header is 18 bytes: the mark at 0, the head tag at 2, the character size at 6, the
    // integer size at 10 and the float size at 14. HeaderRefusals changes bytes at some of these
    // offsets.
    void file(const Fn &f) {
        const uint8_t mark[2] = {0xFA, 0xFA};
        raw(mark, 2);
        u32(cnut::kHeadTag);
        u32(1);
        u32((uint32_t)_w);
        u32(4);
        func(f);
        u32(cnut::kTailTag);
    }

private:
    size_t _w;
};

std::string stream_of(const Fn &f) {
    Writer w;
    w.file(f);
    return w.bytes;
}

// A read position in a string that the caller owns. Just the pointer is stored, so the string has
// to outlive the read.
struct Mem {
    const std::string *s;
    size_t pos;
};
// Read callback for sq_readclosure. Near the end of the string it gives a short count: with 3
// bytes left and 8 asked for, it copies 3 and returns 3, and the next call returns 0. That is how
// a cut stream shows itself to the reader.
SQInteger mem_read(SQUserPointer p, SQUserPointer buf, SQInteger n) {
    Mem *m = static_cast<Mem *>(p);
    size_t left = m->s->size() - m->pos;
    if ((size_t)n > left) n = (SQInteger)left;
    std::memcpy(buf, m->s->data() + m->pos, (size_t)n);
    m->pos += (size_t)n;
    return n;
}

using namespace cnut;

// main: print(<literal 1 or what the code leaves in r4>)
Fn printing(std::vector<Ins> body, std::vector<Lit> extra = {}) {
    // "print" is literal 0, so the first extra literal has index 1. The tests count on that when
    // they write Ins{LOAD, 4, 1}.
    Fn f;
    f.literals = {S("print")};
    for (const Lit &l : extra) f.literals.push_back(l);
    f.code = std::move(body);
    // Fetches print into r2 and its this into r3. The call then takes two arguments from r3 on,
    // this and the value in r4, and the target 0xFF drops its result. A body must therefore leave
    // its answer in r4.
    f.code.push_back(Ins{PREPCALLK, 2, 0, 0, 3});
    f.code.push_back(Ins{CALL, 0xFF, 2, 3, 2});
    f.code.push_back(Ins{RETURN, 0xFF});
    return f;
}

class BytecodeReader : public ::testing::Test {
protected:
    void SetUp() override {
        v_ = sq_open(1024);
        sq_setprintfunc(v_, PrintCapture::collect, PrintCapture::collect);
        PrintCapture::text.clear();
    }
    void TearDown() override { sq_close(v_); }

    // "" when the stream loads (the closure is popped), else the message
    std::string load(const std::string &bytes) {
        Mem m{&bytes, 0};
        SQInteger top = sq_gettop(v_);
        if (SQ_SUCCEEDED(sq_readclosure(v_, mem_read, &m))) {
            EXPECT_EQ(sq_gettop(v_), top + 1);
            sq_settop(v_, top);
            return "";
        }
        // A refusal must leave the stack as it was, without a partly read closure on it.
        EXPECT_EQ(sq_gettop(v_), top);
        sq_getlasterror(v_);
        const SQChar *s = "";
        sq_getstring(v_, -1, &s);
        // The text belongs to the VM, so it is copied before the settop below removes the error
        // value that may keep it alive.
        std::string msg = s;
        sq_settop(v_, top);
        // An empty message is replaced, since "" already means that the stream loaded.
        return msg.empty() ? "(empty message)" : msg;
    }
    // what running the loaded stream prints, then "error: ..." when it fails
    std::string run(const Fn &f) {
        std::string bytes = stream_of(f);
        Mem m{&bytes, 0};
        SQInteger top = sq_gettop(v_);
        // The failed read has moved m forward, so load reads the bytes again from the start to get
        // the message.
        if (SQ_FAILED(sq_readclosure(v_, mem_read, &m))) return "refused: " + load(bytes);
        PrintCapture::text.clear();
        sq_pushroottable(v_);
        // The last argument keeps the VM from passing the error to an error handler. It is fetched
        // with sq_getlasterror instead and added after whatever was printed before the failure.
        if (SQ_FAILED(sq_call(v_, 1, SQFalse, SQFalse))) {
            sq_getlasterror(v_);
            const SQChar *s = "?";
            sq_getstring(v_, -1, &s);
            PrintCapture::text += std::string("error: ") + s;
        }
        sq_settop(v_, top);
        return PrintCapture::text;
    }

    HSQUIRRELVM v_ = nullptr;
};

TEST_F(BytecodeReader, AWellFormedStreamLoadsAndRuns) {
    Fn f = printing({Ins{LOAD, 4, 1}}, {S("hi")});
    EXPECT_EQ(run(f), "hi");
    // bytes after the tail are not read
    EXPECT_EQ(load(stream_of(f) + "trailing junk"), "");
}

TEST_F(BytecodeReader, EveryTruncationIsRefused) {
    const std::string full = stream_of(printing({Ins{LOAD, 4, 1}}, {S("hi")}));
    for (size_t n = 0; n < full.size(); n++) {
        std::string msg = load(full.substr(0, n));
        EXPECT_NE(msg, "") << "cut at " << n;
        // Below 2 bytes the mark itself is incomplete, so just the refusal is checked there. From
        // 2 on, every cut must give this one message.
        if (n >= 2) {
            EXPECT_EQ(msg, "io error, read function failure, the origin stream could be corrupted/trucated") << n;
        }
    }
}

TEST_F(BytecodeReader, HeaderRefusals) {
    std::string s = stream_of(printing({}));
    std::string bad = s;
    bad[1] = 0x00;
    EXPECT_EQ(load(bad), "invalid stream");
    bad = s;
    bad[2] = 'X';
    EXPECT_EQ(load(bad), "invalid or corrupted closure stream");
    // the other integer width: the message says which one the file has
    Writer other(sizeof(SQInteger) == 8 ? 4 : 8);
    other.file(printing({}));
    EXPECT_EQ(load(other.bytes), sizeof(SQInteger) == 8
                                     ? "the compiled script was written for 32-bit integers, this build reads 64-bit integers"
                                     : "the compiled script was written for 64-bit integers, this build reads 32-bit integers");
    bad = s;
    // Byte 14 is the low byte of the float size on a little-endian machine, so the stored 4
    // becomes 8.
    bad[18 - 4] = 8;  // the float size
    EXPECT_EQ(load(bad), "the compiled script was written for 8-byte floats, this build reads 4-byte floats");
    bad = s;
    bad[6] = 2;  // the character size
    EXPECT_EQ(load(bad), "the compiled script was written for 2-byte characters, this build reads 1-byte characters");
}

// Each case: a change to a valid function, and a text the refusal must contain.
struct Damage {
    const char *what;
    // Applied to the function before it is written, so the counts still match the records and the
    // damage lies in the content.
    std::function<void(Fn &)> change;
    const char *message;
};

TEST_F(BytecodeReader, DamagedRecordsAndCodeAreRefusedWhole) {
    // The changes work on the function built in the loop below: LOAD, PREPCALLK, CALL and RETURN
    // at 0 to 3, two literals, stack size 8. Jumps count from the next instruction, so an offset
    // of 100 at instruction 0 gives 0 + 1 + 100 = 101, and -2 gives -1. The call window starts at
    // r3, so 6 arguments would end at 9, past the 8 registers. In the trap case the jump reaches
    // instruction 3 with no protected region and the fall-through with one.
    const Damage cases[] = {
        {"opcode", [](Fn &f) { f.code[0].op = 0x3D; }, "instruction 0: opcode 0x3D out of range"},
        {"register", [](Fn &f) { f.code[0].a0 = 8; }, "target register 8 outside the frame (stack size 8)"},
        {"literal", [](Fn &f) { f.code[0].a1 = 2; }, "literal 2 out of range (there are 2)"},
        {"jump out", [](Fn &f) { f.code.insert(f.code.begin(), Ins{JMP, 0, 100}); }, "jump to 101 outside the function"},
        {"jump before", [](Fn &f) { f.code.insert(f.code.begin(), Ins{JMP, 0, -2}); }, "jump to -1 outside the function"},
        {"conditional jump back",
         [](Fn &f) { f.code.insert(f.code.begin() + 1, Ins{JZ, 1, -1}); }, "conditional jump backwards"},
        {"runs off the end", [](Fn &f) { f.code.pop_back(); }, "the code runs past its end"},
        {"poptrap unpushed", [](Fn &f) { f.code.insert(f.code.begin(), Ins{POPTRAP, 1}); }, "drops 1 of 0 protected regions"},
        {"poptrap of none", [](Fn &f) { f.code.insert(f.code.begin(), {Ins{PUSHTRAP, 5, 2}, Ins{POPTRAP, 0}}); },
         "drops 0 of 1 protected regions"},
        {"trap counts differ",
         [](Fn &f) { f.code.insert(f.code.begin(), {Ins{LOADBOOL, 5, 1}, Ins{JZ, 5, 1}, Ins{PUSHTRAP, 5, 0}}); },
         "reached with"},
        {"foreach alone", [](Fn &f) { f.code.insert(f.code.begin(), {Ins{FOREACH, 5, 0, 5}}); }, "foreach"},
        {"postforeach alone", [](Fn &f) { f.code.insert(f.code.begin(), {Ins{POSTFOREACH, 5, 0, 5}}); },
         "foreach without its first half"},
        {"yield", [](Fn &f) { f.code.insert(f.code.begin(), Ins{YIELD, 0xFF}); }, "yield outside a generator"},
        {"closure index", [](Fn &f) { f.code[0] = Ins{CLOSURE, 4, 0}; }, "function 0 out of range"},
        {"outer index", [](Fn &f) { f.code[0] = Ins{GETOUTER, 4, 0}; }, "outer value 0 out of range"},
        {"call target", [](Fn &f) { f.code[2].a0 = 0x90; }, "target register 144 outside the frame"},
        {"call window", [](Fn &f) { f.code[2].a3 = 6; }, "call arguments outside the frame"},
        {"loadnulls", [](Fn &f) { f.code[0] = Ins{LOADNULLS, 4, 0x10000000}; }, "nulls outside the frame"},
        {"compare code", [](Fn &f) { f.code[0] = Ins{CMP, 4, 1, 1, 1}; }, "comparison code 1"},
        {"bitwise code", [](Fn &f) { f.code[0] = Ins{BITW, 4, 1, 1, 7}; }, "bitwise code 7"},
        {"object kind", [](Fn &f) { f.code[0] = Ins{NEWOBJ, 4, 0, 0, 3}; }, "object kind 3"},
        {"size hint", [](Fn &f) { f.code[0] = Ins{NEWOBJ, 4, 1 << 30, 0, 0}; }, "size hint"},
        {"append kind", [](Fn &f) { f.code[0] = Ins{APPENDARRAY, 4, 0, 5}; }, "append kind 5"},
        {"compound op", [](Fn &f) { f.code[0] = Ins{COMPARITH, 4, 0x00010002, 3, '&'}; }, "compound operator 38"},
        {"step", [](Fn &f) { f.code[0] = Ins{INCL, 4, 4, 0, 2}; }, "increment by 2"},
        {"member flags", [](Fn &f) { f.code[0] = Ins{NEWSLOTA, 4, 1, 2, 3}; }, "member flags 0x04"},
        {"attributes below key 0", [](Fn &f) { f.code[0] = Ins{NEWSLOTA, 1, 1, 0, 3}; }, "attributes register -1"},
        {"no code", [](Fn &f) { f.code.clear(); }, "no instructions"},
        {"no line infos", [](Fn &f) { f.lines.clear(); }, "no line infos"},
        {"line infos out of order", [](Fn &f) { f.lines = {{1, 2}, {2, 1}}; }, "line info 1"},
        {"stack size", [](Fn &f) { f.stacksize = 300; }, "stack size 300"},
        {"parameters", [](Fn &f) { f.params.clear(); f.varparams = 0; }, "no parameters"},
        {"parameter name", [](Fn &f) { f.params = {"this", "args"}; }, "varargs without 'vargv'"},
        {"varparams flag", [](Fn &f) { f.varparams = 2; }, "varparams flag 2"},
        {"generator flag", [](Fn &f) { f.generator = 7; }, "generator flag 7"},
        {"null literal", [](Fn &f) { f.literals.push_back(Lit{Lit::Null, "", 0}); }, "a null literal"},
        {"bool literal", [](Fn &f) { f.literals.push_back(Lit{Lit::Bool, "", 2}); }, "a bool other than true and false"},
        {"top-level outers", [](Fn &f) { f.outers.push_back({0, 1, "x"}); }, "outer values in the top-level function"},
        {"local register", [](Fn &f) { f.locals.push_back({"x", 9, 0, 1}); }, "local info 0: register 9"},
        {"local range", [](Fn &f) { f.locals.push_back({"x", 1, 0, 99}); }, "local info 0: instructions outside"},
        {"nested outer kind",
         [](Fn &f) {
             Fn g;
             g.name = "g";
             g.varparams = 0;
             g.params = {"this"};
             g.outers.push_back({5, 1, "x"});
             g.code = {Ins{RETURN, 0xFF}};
             f.funcs.push_back(g);
         },
         "function main/0:g: outer value 0: unknown kind 5"},
        {"nested outer register",
         [](Fn &f) {
             Fn g;
             g.varparams = 0;
             g.params = {"this"};
             g.name = "";
             g.outers.push_back({0, 200, "x"});
             g.code = {Ins{RETURN, 0xFF}};
             f.funcs.push_back(g);
         },
         "function main/0:(anonymous): outer value 0: register 200 of the enclosing frame (stack size 8)"},
        {"nested default register",
         [](Fn &f) {
             Fn g;
             g.varparams = 0;
             g.params = {"this", "a"};
             g.defaults = {8};
             g.code = {Ins{RETURN, 0xFF}};
             f.funcs.push_back(g);
         },
         "default value 0: register 8"},
    };
    for (const Damage &d : cases) {
        Fn f = printing({Ins{LOAD, 4, 1}}, {S("RAN")});
        d.change(f);
        PrintCapture::text.clear();
        std::string msg = load(stream_of(f));
        EXPECT_NE(msg.find(d.message), std::string::npos) << d.what << ": " << msg;
        // The literal is "RAN", so captured text would show that the code had run.
        EXPECT_EQ(PrintCapture::text, "") << d.what;
    }
}

TEST_F(BytecodeReader, AbsurdCountsAndLengthsEndCleanly) {
    std::string s = stream_of(printing({Ins{LOAD, 4, 1}}, {S("hi")}));
    // The offsets below depend on this width. With 8 bytes, counts is 22 + 17 + 16 + 4 = 59, where
    // 17 and 16 are the strings "t.nut" and "main" with tag and length. Other default names in Fn
    // would move it.
    const size_t W = sizeof(SQInteger);
    // the counts follow the mark, header (16), part, source name, name and part
    const size_t counts = 2 + 16 + 4 + (4 + W + 5) + (4 + W + 4) + 4;
    for (size_t i = 0; i < 8; i++) {
        // Negative, large in either width, and on 64-bit integers so large that a multiplication
        // by a record size overflows: (1 << 62) * 8 does not fit in 64 bits.
        for (int64_t v : {int64_t(-1), int64_t(1) << 30, W == 8 ? int64_t(1) << 62 : int64_t(0x7FFFFFFF)}) {
            std::string bad = s;
            std::memcpy(&bad[counts + i * W], &v, W);
            EXPECT_NE(load(bad), "") << "count " << i << " = " << v;
        }
    }
    // the first literal's length
    const size_t len = counts + 8 * W + 4 + 4;
    // len skips the eight counts, a part tag and the string tag: 59 + 64 + 8 = 131 with 8-byte
    // integers.
    for (int64_t v : {int64_t(-1), int64_t(1) << 30, W == 8 ? int64_t(1) << 40 : int64_t(0x7FFFFFFF)}) {
        std::string bad = s;
        std::memcpy(&bad[len], &v, W);
        EXPECT_NE(load(bad), "") << "length " << v;
    }
}

TEST_F(BytecodeReader, NestingDepthIsBounded) {
    Fn inner;
    inner.varparams = 0;
    inner.params = {"this"};
    inner.code = {Ins{RETURN, 0xFF}};
    Fn f = inner;
    // Builds from the inside out: each pass wraps what exists so far, which makes 151 functions in
    // all. The wrappers have no varargs, so the lines after the loop give the outermost one the
    // form of a top-level function.
    for (int i = 0; i < 150; i++) {
        Fn outer = inner;
        outer.funcs.push_back(f);
        f = outer;
    }
    f.params = {"this", "vargv"};
    f.varparams = 1;
    EXPECT_EQ(load(stream_of(f)), "invalid or corrupted closure stream: functions nested too deeply");
}

// Forms the compiler never writes, which a file may hold: run as the library runs them.
TEST_F(BytecodeReader, UncommonFormsRunAsTheLibraryRunsThem) {
    // AND/OR with a target other than the tested register: the tested value is copied only
    // when it decides
    EXPECT_EQ(run(printing({Ins{LOADINT, 4, 7}, Ins{LOADINT, 5, 0}, Ins{AND, 4, 1, 5}, Ins{LOADINT, 4, 9}})), "0");
    // 3 is true, so AND does not decide and r4 keeps its 7. The jump by 0 does nothing; it gives
    // the AND an instruction to skip.
    EXPECT_EQ(run(printing({Ins{LOADINT, 4, 7}, Ins{LOADINT, 5, 3}, Ins{AND, 4, 1, 5}, Ins{JMP, 0, 0}})), "7");
    EXPECT_EQ(run(printing({Ins{LOADINT, 4, 7}, Ins{LOADINT, 5, 3}, Ins{OR, 4, 1, 5}, Ins{LOADINT, 4, 9}})), "3");
    EXPECT_EQ(run(printing({Ins{LOADINT, 4, 7}, Ins{LOADNULLS, 5, 1}, Ins{OR, 4, 1, 5}, Ins{JMP, 0, 0}})), "7");
    // a three-way comparison as a jump condition: zero is false
    EXPECT_EQ(run(printing({Ins{LOADINT, 5, 2}, Ins{LOADINT, 6, 2}, Ins{LOADINT, 4, 1}, Ins{JCMP, 6, 1, 5, CMP_3W},
                            Ins{LOADINT, 4, 0}})),
              "1");
    // 2 and 3 differ, so the comparison is not zero, the jump is not taken and r4 becomes 0. With
    // the equal values above, the jump skips that load and r4 stays 1.
    EXPECT_EQ(run(printing({Ins{LOADINT, 5, 2}, Ins{LOADINT, 6, 3}, Ins{LOADINT, 4, 1}, Ins{JCMP, 6, 1, 5, CMP_3W},
                            Ins{LOADINT, 4, 0}})),
              "0");
    // a postfix step on a register into itself keeps the new value
    EXPECT_EQ(run(printing({Ins{LOADINT, 4, 5}, Ins{PINCL, 4, 4, 0, 0xFF}})), "4");
    // a global method fetch whose 'this' does not follow the function
    EXPECT_EQ(run(printing({Ins{PREPCALLK, 5, 1, 0, 7}, Ins{TYPEOF, 4, 5}, Ins{TYPEOF, 6, 7}, Ins{ADD, 4, 6, 4}},
                           {S("print")})),
              "functiontable");
    // a tail call in the top level: the callee's result is the script's, nothing after it runs
    {
        // printing puts its print call after this RETURN, and the empty output expected below
        // shows that it is not reached. The 21 that g returns is not seen either, because run asks
        // for no return value.
        Fn f = printing({Ins{CLOSURE, 4, 0}, Ins{LOADROOT, 5}, Ins{TAILCALL, 4, 4, 5, 1}, Ins{RETURN, 1, 4}});
        Fn g;
        g.name = "g";
        g.varparams = 0;
        g.params = {"this"};
        g.stacksize = 2;
        g.code = {Ins{LOADINT, 1, 21}, Ins{RETURN, 1, 1}};
        f.funcs.push_back(g);
        EXPECT_EQ(run(f), "");
        // a tail call whose result is not returned: the library would go on after a native
        // and not after a script function; no compiler writes it
        f.code[3] = Ins{ADD, 4, 4, 4};
        EXPECT_EQ(run(f), "refused: invalid or corrupted closure stream: function main, instruction 2: a tail call whose result is not returned");
    }
    // immediate appends in a frame of 256 registers: no scratch register is needed for them
    {
        // a1 holds either a literal's index or the value itself: 0x40200000 is the bit pattern of
        // the float 2.5.
        Fn f = printing({Ins{NEWOBJ, 5, 4, 0, NOT_ARRAY}, Ins{APPENDARRAY, 5, 1, AAT_LITERAL},
                         Ins{APPENDARRAY, 5, -3, AAT_INT}, Ins{APPENDARRAY, 5, 0x40200000, AAT_FLOAT},
                         Ins{APPENDARRAY, 5, 1, AAT_BOOL}, Ins{LOAD, 4, 2}},
                        {S("x"), S("")});
        // Each pass adds code that fetches element k into r7 and joins it to the text in r4. The
        // insertion point is three from the end, before the print call, so the passes stay in
        // order: "x", "x-3", "x-32.5", "x-32.5true".
        for (int k = 0; k < 4; k++) {
            f.code.insert(f.code.end() - 3, {Ins{LOADINT, 6, k}, Ins{GET, 7, 5, 6}, Ins{ADD, 4, 7, 4}});
        }
        f.stacksize = 256;
        EXPECT_EQ(run(f), "x-32.5true");
    }
    // appending to what is not an array is an error, not a crash
    EXPECT_EQ(run(printing({Ins{LOADINT, 4, 1}, Ins{APPENDARRAY, 4, 3, AAT_INT}})), "error: cannot append to a 'integer'");
    // compound assignment on a slot of r0 falls back to the root table
    EXPECT_EQ(run(printing({Ins{LOADINT, 5, 40}, Ins{LOAD, 6, 1}, Ins{NEWSLOT, 0xFF, 0, 6, 5}, Ins{LOADINT, 7, 2},
                            Ins{COMPARITH, 4, 0x00000007, 6, '+'}},
                           {S("g")})),
              "42");
}

}  // namespace
