// The writer's translation into the library's instruction set: every engine instruction has
// one, jumps land where their engine targets start, calls never name a target the library reads
// as negative, and the debug infos follow the new indices.
#include "compiler_fixture.h"

#include <set>
#include <string>

#include "serialize/cnut_format.h"
#include "serialize/cnut_writer.h"

namespace {

bool IsLibJump(unsigned char op) {
    switch (op) {
    case cnut::JMP: case cnut::JZ: case cnut::JCMP: case cnut::AND: case cnut::OR: case cnut::FOREACH:
    case cnut::POSTFOREACH: case cnut::PUSHTRAP:
        return true;
    default:
        return false;
    }
}

// Checks one function's translation and those of its nested functions.
void CheckTree(SQFunctionProto *f, int &functions) {
    functions++;
    cnut::LibCode c;
    std::string error;
    ASSERT_TRUE(cnut::Translate(f, c, error)) << error;
    const size_t n = c.code.size();
    ASSERT_EQ(c.starts.size(), f->_instructions.size() + 1);
    EXPECT_EQ(c.starts.back(), n);
    const std::set<size_t> starts(c.starts.begin(), c.starts.end());
    for (size_t i = 0; i < n; i++) {
        const cnut::LibInstruction &li = c.code[i];
        ASSERT_LT(li.op, cnut::kOpCount);
        if (IsLibJump(li.op)) {
            // POSTFOREACH counts from itself, the others from the instruction after them
            const SQInteger to = (SQInteger)i + (li.op == cnut::POSTFOREACH ? 0 : 1) + li.arg1;
            ASSERT_GE(to, 0);
            ASSERT_LT(to, (SQInteger)n);
            EXPECT_TRUE(starts.count((size_t)to)) << "jump at " << i << " lands inside a sequence";
        }
        if (li.op == cnut::FOREACH) {
            ASSERT_LT(i + 1, n);
            EXPECT_EQ(c.code[i + 1].op, cnut::POSTFOREACH);
            EXPECT_EQ(c.code[i + 1].arg0, li.arg0);
            EXPECT_EQ(c.code[i + 1].arg1, li.arg1);
            EXPECT_EQ(c.code[i + 1].arg2, li.arg2);
        }
        if (li.op == cnut::CALL || li.op == cnut::TAILCALL) {
            EXPECT_TRUE(li.arg0 == 0xFF || li.arg0 < 0x80) << "call target " << (int)li.arg0;
            EXPECT_LE(li.arg2 + li.arg3, c.stacksize);
        }
        if (li.op == cnut::YIELD) {
            EXPECT_LE(li.arg2, c.stacksize);
        }
    }
    EXPECT_EQ(c.code.back().op, cnut::RETURN);
    EXPECT_LE(c.stacksize, 256);
    EXPECT_GE(c.stacksize, f->_stacksize);
    ASSERT_FALSE(c.lines.empty());
    EXPECT_EQ(c.lines[0].second, 0);
    for (size_t i = 1; i < c.lines.size(); i++) EXPECT_LE(c.lines[i - 1].second, c.lines[i].second);
    ASSERT_EQ(c.locals.size(), f->_localvarinfos.size());
    for (const cnut::LibCode::Local &l : c.locals) {
        const SQLocalVarInfo &lv = f->_localvarinfos[l.info];
        EXPECT_EQ(l.first, c.starts[lv._start_op]);
        EXPECT_EQ(l.last + 1, c.starts[lv._end_op + 1]);
    }
    for (const SQObjectPtr &p : f->_functions) CheckTree(_funcproto(p), functions);
}

std::string Wide(const std::string &body) {
    std::string s = "local ";
    for (int i = 0; i < 140; i++) s += (i ? ", a" : "a") + std::to_string(i) + " = " + std::to_string(i);
    return s + ";\n" + body;
}

}  // namespace

TEST_F(CompilerTest, WriterTranslationsKeepTheirShape) {
    const char *script =
        "local t = {a = 1, b = [1, 2.5, \"s\"]}; foreach (k, v in t) if (k == \"a\") t.a += v; else t.c <- v;\n"
        "for (local i = 0; i < 10; i++) { if (!i) continue; if (i == 3) break; t[i] <- i * 2 - 1; }\n"
        "local n = 0; while (n < 100 && t.a != 5) n = n + 1; do { n--; } while (n > 50);\n"
        "local o = 1; local f = function(x = 2, y = 3) { o++; --o; local z = o++; t.a %= x; return z <=> y; };\n"
        "class C extends (class {}) { </ tag = 1 /> v = 1; static w = 2; function m() { return base.m(); } }\n"
        "try { throw \"x\"; } catch (e) { print(e + (3 - n) + (n * 3) + (n / 7) + (n % 5) + (n >= 2 ? 1 : 0)); }\n"
        "function g() { yield 1; foreach (x in [1]) yield x; } foreach (v in g()) ::print(v);\n"
        "delete t.a; local q = (\"a\" in t) && (t instanceof C) || typeof t == \"table\"; local w = clone t;\n"
        "function tail(x) { return tail(x - 1); } local r = resume g(); print(-n, ~n, n & 1, n << 2, n >>> 1);\n";
    int functions = 0;
    CheckTree(_funcproto(proto(script)), functions);
    EXPECT_EQ(functions, 5);
    // frames of more than 128 registers: the calls' results go through register 0
    functions = 0;
    CheckTree(_funcproto(proto(Wide("function f(x) { return x; }\nlocal r = f(1); local l = f; local s = l(2);\n"
                                    "function g() {" + Wide("return f(a0);") + "}\nprint(g() + r + s);\n"))),
              functions);
    EXPECT_EQ(functions, 3);
}

// FORLOOP is left out: the library runs the increment, jump back and test after it, and a
// continue that jumps to FORLOOP lands on the increment.
TEST_F(CompilerTest, WriterLeavesOutForloop) {
    SQObjectPtr p = proto("local s = 0, n = 9;\n"
                          "for (local i = 0; i < n; i++) { if (i == 2) continue; s += i; }\n"
                          "for (local i = 9; i >= 0; i -= 3) { if (i == 6) continue; s += i; }\n"
                          "for (local i = 0; i < 1000; i++) s++;\n");
    SQFunctionProto *f = _funcproto(p);
    int functions = 0;
    CheckTree(f, functions);
    cnut::LibCode c;
    std::string error;
    ASSERT_TRUE(cnut::Translate(f, c, error)) << error;
    size_t loops = 0;
    for (size_t i = 0; i < f->_instructions.size(); i++) {
        const unsigned char op = f->_instructions[i].op;
        if (op != OP_FORLOOP && op != OP_FORLOOPI && op != OP_FORLOOPK) continue;
        loops++;
        EXPECT_EQ(c.starts[i], c.starts[i + 1]);
        ASSERT_LT(c.starts[i], c.code.size());
        const unsigned char first = c.code[c.starts[i]].op;  // the increment's sequence
        EXPECT_TRUE(first == cnut::INCL || first == cnut::LOADINT) << (int)first;
    }
    EXPECT_EQ(loops, 3u);
}

// Each engine instruction alone in a function (with what it refers to): a translation exists.
TEST_F(CompilerTest, EveryEngineInstructionHasATranslation) {
    for (int op = 0; op < OP_COUNT; op++) {
        SQObjectPtr p(SQFunctionProto::Create(v_->_sharedstate));
        SQFunctionProto *f = _funcproto(p);
        f->_stacksize = 8;
        f->_literals.push_back(SQObjectPtr(v_->_sharedstate->Str("k")));
        f->_instructions.push_back(SQInstruction((unsigned char)op, 4, 0, 2, 2));
        f->_instructions.push_back(SQInstruction(OP_RETURN, NOREG));
        f->_lineinfos.push_back(SQLineInfo{1, 0});
        cnut::LibCode c;
        std::string error;
        EXPECT_TRUE(cnut::Translate(f, c, error)) << "opcode " << op << ": " << error;
        // FORLOOP stands for the increment, jump back and test written after it
        if (op == OP_FORLOOP || op == OP_FORLOOPI || op == OP_FORLOOPK) EXPECT_EQ(c.starts[1], c.starts[0]) << "FORLOOP is written";
        else EXPECT_GT(c.starts[1], c.starts[0]) << "opcode " << op << " translates to nothing";
    }
}

TEST_F(CompilerTest, WriterRefusesFramesPastTheLibrarysRegisters) {
    SQObjectPtr p = proto("local t = {x = 0}; t.x = 1;");  // SETK: LOAD into a scratch register, SET
    SQFunctionProto *f = _funcproto(p);
    f->_stacksize = 256;  // one more than the compiler gives: the scratch register does not fit
    cnut::LibCode c;
    std::string error;
    EXPECT_FALSE(cnut::Translate(f, c, error));
    EXPECT_EQ(error, "cannot write the function 'main': it needs more than 256 registers in the compiled-script format");
}
