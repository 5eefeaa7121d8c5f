// Shape of the emitted code: what the VM relies on (parameters, locals, outers, defaults) and
// what keeps it fast (locals in registers, JCMP loop tests, tail calls, no needless moves).
#include "compiler_fixture.h"

#include <algorithm>
#include <vector>

namespace {

SQFunctionProto *Fn(const SQObjectPtr &p) { return _funcproto(p); }
SQFunctionProto *Nested(SQFunctionProto *f, size_t i) { return _funcproto(f->_functions.at(i)); }

size_t Count(SQFunctionProto *f, SQOpcode op) {
    return (size_t)std::count_if(f->_instructions.begin(), f->_instructions.end(),
                                 [op](const SQInstruction &i) { return i.op == op; });
}

std::vector<std::string> Names(const std::vector<SQObjectPtr> &v) {
    std::vector<std::string> r;
    for (const SQObjectPtr &o : v) r.push_back(sqtype(o) == OT_STRING ? _stringval(o) : "<null>");
    return r;
}

std::vector<std::string> LocalNames(SQFunctionProto *f) {
    std::vector<std::string> r;
    for (const SQLocalVarInfo &l : f->_localvarinfos) r.push_back(_stringval(l._name));
    return r;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(CompilerTest, MainFunctionShape) {
    SQObjectPtr p = proto("local a = 1;");
    SQFunctionProto *f = Fn(p);
    EXPECT_EQ(std::string(_stringval(f->_name)), "main");
    EXPECT_EQ(Names(f->_parameters), (Strings{"this", "vargv"}));
    EXPECT_TRUE(f->_varparams);
    EXPECT_EQ(f->_instructions.back().op, OP_RETURN);
    EXPECT_GE(f->_stacksize, 3);
}

TEST_F(CompilerTest, FunctionNamesAndParameters) {
    SQObjectPtr p = proto(
        "function named(a, b = 1) {}\n"
        "local anon = function(x, ...) {};\n"
        "local lam = @(y) y;\n"
        "local t = { function slot() {} };\n"
        "class C { function m() {} constructor() {} }\n");
    SQFunctionProto *f = Fn(p);
    ASSERT_EQ(f->_functions.size(), 6u);
    struct Expect { const char *name; Strings params; bool vararg; size_t ndefaults; };
    const Expect expect[] = {
        {"named", {"this", "a", "b"}, false, 1},
        {nullptr, {"this", "x", "vargv"}, true, 0},
        {nullptr, {"this", "y"}, false, 0},
        {"slot", {"this"}, false, 0},  // function slot() in a table literal is named
        {"m", {"this"}, false, 0},
        {"constructor", {"this"}, false, 0},
    };
    for (size_t i = 0; i < 6; i++) {
        SQFunctionProto *n = Nested(f, i);
        SCOPED_TRACE(i);
        if (expect[i].name) {
            EXPECT_EQ(std::string(_stringval(n->_name)), expect[i].name);
        } else {
            EXPECT_EQ(sqtype(n->_name), OT_NULL);
        }
        EXPECT_EQ(Names(n->_parameters), expect[i].params);
        EXPECT_EQ(n->_varparams, expect[i].vararg);
        EXPECT_EQ(n->_defaultparams.size(), expect[i].ndefaults);
    }
}

TEST_F(CompilerTest, LocalInfosListNewestFirstAndEndWithTheirScope) {
    SQObjectPtr p = proto(
        "function g(a, b) {\n"
        "  local x = 1;\n"
        "  { local y = 2; }\n"
        "  local z = 3;\n"
        "  foreach (v in [1]) {}\n"
        "}\n");
    SQFunctionProto *g = Nested(Fn(p), 0);
    // inner scopes close first; within a scope the newest local comes first; a loop over a
    // temporary has no named iterator
    EXPECT_EQ(LocalNames(g), (Strings{"y", "v", "@INDEX@", "z", "x", "b", "a", "this"}));
    const SQLocalVarInfo &y = g->_localvarinfos[0];
    const SQLocalVarInfo &z = g->_localvarinfos[3];
    EXPECT_LT(y._end_op, z._start_op);  // y is gone before z exists (they may share a register)
    for (const SQLocalVarInfo &l : g->_localvarinfos) EXPECT_LE(l._end_op, g->_instructions.size() - 1);
}

TEST_F(CompilerTest, LocalIsLiveOnlyAfterItsInitialiser) {
    SQObjectPtr p = proto("local a = 1;\nlocal r = a + [][0];\n");
    SQFunctionProto *f = Fn(p);
    const SQLocalVarInfo *r = nullptr;
    for (const SQLocalVarInfo &l : f->_localvarinfos)
        if (std::string(_stringval(l._name)) == "r") r = &l;
    ASSERT_NE(r, nullptr);
    for (size_t i = 0; i < f->_instructions.size(); i++) {
        if (f->_instructions[i].op == OP_GETK || f->_instructions[i].op == OP_ADD) {
            EXPECT_LT(i, r->_start_op);
        }
    }
}

TEST_F(CompilerTest, OutersChainThroughEnclosingFunctions) {
    SQObjectPtr p = proto("local x = 1; function a() { local y = 2; return function() { return x + y; }; }");
    SQFunctionProto *a = Nested(Fn(p), 0);
    SQFunctionProto *inner = Nested(a, 0);
    ASSERT_EQ(a->_outervalues.size(), 1u);
    EXPECT_EQ(a->_outervalues[0]._type, otLOCAL);   // x: a slot of main
    EXPECT_EQ(a->_outervalues[0]._src, 2);
    ASSERT_EQ(inner->_outervalues.size(), 2u);
    EXPECT_EQ(inner->_outervalues[0]._type, otOUTER);  // x: through a's outer 0
    EXPECT_EQ(inner->_outervalues[0]._src, 0);
    EXPECT_EQ(inner->_outervalues[1]._type, otLOCAL);  // y: a slot of a
}

TEST_F(CompilerTest, LoopsTestWithJcmpAndKeepLocalsInRegisters) {
    SQObjectPtr p = proto("local s = 0; for (local i = 0; i < 100; i++) s += i; local n = 5; while (n > 0) n--;");
    SQFunctionProto *f = Fn(p);
    EXPECT_EQ(Count(f, OP_JCMP) + Count(f, OP_JCMPK) + Count(f, OP_JCMPI), 2u);
    EXPECT_EQ(Count(f, OP_JZ), 0u);
    EXPECT_EQ(Count(f, OP_CMP), 0u);
    EXPECT_EQ(Count(f, OP_MOVE), 0u);
    EXPECT_EQ(Count(f, OP_GETK), 0u);  // no lookups: every name is a register
}

TEST_F(CompilerTest, EqualityTestsJumpWithoutABool) {
    SQObjectPtr p = proto("local a = 1, b = 2, n = 0; if (a != b) n++; if (a == b) n--; while (a != n) a++; local c = a == b;");
    SQFunctionProto *f = Fn(p);
    EXPECT_EQ(Count(f, OP_JEQ), 2u);  // a != b twice
    EXPECT_EQ(Count(f, OP_JNE), 1u);
    EXPECT_EQ(Count(f, OP_NE), 0u);
    EXPECT_EQ(Count(f, OP_EQ), 1u);   // the value of a == b is kept
    EXPECT_EQ(Count(f, OP_JZ), 0u);
}

// A counted for loop ends in FORLOOP (FORLOOPI, FORLOOPK), then its increment and the jump back
// to its test: FORLOOP names the test's counter and limit, the outcomes that go on, the step,
// and jumps to the body.
TEST_F(CompilerTest, CountedForLoopsEndInForloop) {
    struct Case { const char *loop; SQOpcode test, fused; unsigned char go; int step; };
    const unsigned char G = FORC_GREATER, E = FORC_EQUAL, L = FORC_LESS;
    const Case fused[] = {
        {"for (local i = 0; i < n; i++) s += i;", OP_JCMP, OP_FORLOOP, L, 1},
        {"for (local i = 0; i <= 100; ++i) s += i;", OP_JCMPI, OP_FORLOOPI, L | E, 1},
        {"for (local i = 9; i >= 0; i--) s += i;", OP_JCMPI, OP_FORLOOPI, G | E, -1},
        {"for (local i = 9; i > 1000; --i) s += i;", OP_JCMPK, OP_FORLOOPK, G, -1},
        {"for (local i = 0; i < n; i += 7) s += i;", OP_JCMP, OP_FORLOOP, L, 7},
        {"for (local i = 0; i < n; i += 15) s += i;", OP_JCMP, OP_FORLOOP, L, 15},
        {"for (local i = 0; i >= n; i -= 16) s += i;", OP_JCMP, OP_FORLOOP, G | E, -16},
        {"for (local i = 0; i < n; i = i + 3) s += i;", OP_JCMP, OP_FORLOOP, L, 3},
        {"for (local i = 0; i < n; i++) { if (i == 2) continue; if (i == 5) break; s += i; }", OP_JCMP, OP_FORLOOP, L, 1},
        {"local i = 0; for (; i < n; i++) s += i;", OP_JCMP, OP_FORLOOP, L, 1},
        {"for (local i = 0; i < i; i++) s += i;", OP_JCMP, OP_FORLOOP, L, 1},
    };
    for (const Case &c : fused) {
        SCOPED_TRACE(c.loop);
        SQObjectPtr p = proto(std::string("local n = 10, s = 0; ") + c.loop);
        SQFunctionProto *f = Fn(p);
        ASSERT_EQ(Count(f, c.fused), 1u);
        const std::vector<SQInstruction> &code = f->_instructions;
        size_t at = 0;
        while (code[at].op != c.fused) at++;
        const SQInstruction &fl = code[at];
        ASSERT_LT(at + 2, code.size());
        const SQInstruction &jmp = code[at + 2];
        ASSERT_EQ(jmp.op, OP_JMP);
        const SQInteger testat = (SQInteger)at + 3 + jmp._arg1;
        const SQInstruction &test = code[(size_t)testat];
        EXPECT_EQ(test.op, c.test);
        EXPECT_EQ((SQInteger)at + 1 + fl._arg1, testat + 1);  // the body, after the test
        EXPECT_EQ((SQInteger)at + 3, testat + 1 + test._arg1);  // both leave the loop at one place
        EXPECT_EQ(fl._arg0, test._arg0);
        EXPECT_EQ(fl._arg2, test._arg2);
        EXPECT_EQ(fl._arg3 & 7, c.go);
        EXPECT_EQ(ForLoopStep(fl._arg3), c.step);
    }
    const char *plain[] = {
        "for (local i = 0; i < n; i += 16) s += i;",      // a step past what FORLOOP holds
        "for (local i = 0; i < n; i -= 17) s += i;",
        "for (local i = 0; i < n; i *= 2) s += i;",
        "for (local i = 0; i < n; i++, s++) s += i;",
        "for (local i = 0; n > i; i++) s += i;",          // the counter on the right
        "for (local i = 0; i < n + 1; i++) s += i;",      // a test of more than one instruction
        "for (local i = 0; i < 9.5; i++) s += i;",        // the float is loaded first
        "for (local i = 0; i < n; s++) s += i;",          // the test is not of the counter
        "for (local i = 0; i != n; i++) s += i;",
        "for (local i = 0; i < n;) s += i++;",
        "for (local i = 0; ; i++) if (i > n) break;",
        "local t = {i = 0}; for (; t.i < n; t.i++) s++;",
    };
    for (const char *loop : plain) {
        SCOPED_TRACE(loop);
        SQObjectPtr p = proto(std::string("local n = 10, s = 0; ") + loop);
        SQFunctionProto *f = Fn(p);
        EXPECT_EQ(Count(f, OP_FORLOOP) + Count(f, OP_FORLOOPI) + Count(f, OP_FORLOOPK), 0u);
    }
    // nested loops: one each
    SQObjectPtr p = proto("local s = 0; for (local i = 0; i < 3; i++) for (local j = i; j < 4; j++) s++;");
    EXPECT_EQ(Count(Fn(p), OP_FORLOOP) + Count(Fn(p), OP_FORLOOPI), 2u);
}

// i += 2 on a local takes the integer into the instruction, as i = i + 2 does.
TEST_F(CompilerTest, CompoundAssignmentOfAnIntegerToALocal) {
    SQObjectPtr p = proto("local a = 1; a += 2; a -= 5; a += 1.5; a *= 3;");
    SQFunctionProto *f = Fn(p);
    EXPECT_EQ(Count(f, OP_ADDI), 1u);
    EXPECT_EQ(Count(f, OP_SUBI), 1u);
    EXPECT_EQ(Count(f, OP_ADD), 1u);
    EXPECT_EQ(Count(f, OP_MUL), 1u);
    EXPECT_EQ(run("local a = 1; a += 2; a -= 5; print(a); local s = \"x\"; s += 1; s -= 0;"),
              "-2error: arith op - on between 'string' and 'integer'");
}

// A test that an && or || chain ends on is not run again by the if that tests the chain: its
// jumps go where that test leads. The chain's value stays where a value is wanted.
TEST_F(CompilerTest, ChainJumpsSkipTheTestTheyLandOn) {
    SQObjectPtr p = proto("local a = 1, b = 0, c = 2, n = 0;\n"
                          "if (!a && !b && c) n++; if (a || b || c) n++; while (a && b) a--;\n"
                          "local v = a && c, w = (b || c) ? 1 : 2;");
    SQFunctionProto *f = Fn(p);
    const std::vector<SQInstruction> &code = f->_instructions;
    for (size_t i = 0; i < code.size(); i++) {
        const SQInstruction &j = code[i];
        if (j.op != OP_JZ && j.op != OP_JNZ) continue;
        const SQInstruction &d = code[i + 1 + (size_t)j._arg1];
        EXPECT_FALSE((d.op == OP_JZ || d.op == OP_JNZ) && d._arg0 == j._arg0) << "jump at " << i;
    }
    const char *src[] = {
        "local a = 1, b = 0, c = 2, s = \"\"; if (!a && !b && c) s += \"x\"; if (a || b || c) s += \"y\";\n"
        "if (a && b || c) s += \"z\"; if (!(a && b)) s += \"w\"; print(s + (a && c) + (b || 0) + ((b || c) ? 1 : 2));",
        "local n = 0; for (local i = 0; i < 20; i++) if (i % 2 && i % 3 || !(i % 5)) n++; print(n);",
    };
    EXPECT_EQ(run(src[0]), "yzw201");
    EXPECT_EQ(run(src[1]), "10");
}

TEST_F(CompilerTest, NoMovesForArithmeticIntoLocals) {
    SQObjectPtr p = proto("local a = 1, b = 2; local c = a + b; c = a * b; c = -a; local d = c;");
    SQFunctionProto *f = Fn(p);
    EXPECT_EQ(Count(f, OP_MOVE), 1u);  // only local d = c
}

TEST_F(CompilerTest, ConstantsFold) {
    SQObjectPtr p = proto("local a = 2 * 3 + 4 - -1; local b = 1.5 * 2; const K = 4; local c = K * K;");
    SQFunctionProto *f = Fn(p);
    EXPECT_EQ(Count(f, OP_MUL) + Count(f, OP_ADD) + Count(f, OP_SUB) + Count(f, OP_NEG), 0u);
}

TEST_F(CompilerTest, TailCalls) {
    struct Case { const char *src; size_t tailcalls; };
    const Case cases[] = {
        {"function f(n) { return f(n - 1); }", 1},
        {"function f(n) { return n + f(n - 1); }", 0},
        {"function f(n) { try { return f(n - 1); } catch (e) {} }", 0},
        {"function f(n) { return n ? f(n - 1) : 0; }", 0},
        {"function f(n) { return f(n - 1); yield 1; }", 0},  // generators never tail call
        {"local f = @(n) g(n - 1);", 1},                      // a lambda's body is returned
        {"local f = @(o) o.m(1);", 1},
        {"local f = @(n) n + g(n - 1);", 0},
        {"local f = @(n) n ? g(n) : 0;", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.src);
        SQObjectPtr p = proto(c.src);
        EXPECT_EQ(Count(Nested(Fn(p), 0), OP_TAILCALL), c.tailcalls);
    }
}

TEST_F(CompilerTest, CallArgumentsAreConsecutiveAboveThis) {
    SQObjectPtr p = proto("local o = {}; o.m(1, \"a\" + (1 < o.len()), o);");
    SQFunctionProto *f = Fn(p);
    const SQInstruction *call = nullptr;
    for (const SQInstruction &i : f->_instructions)
        if (i.op == OP_CALL) call = &i;  // the outer call is emitted last
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->_arg3, 4);
    EXPECT_GT(call->_arg2, call->_arg1);  // the callee sits below its frame
}

TEST_F(CompilerTest, ClassBodyFlags) {
    SQObjectPtr p = proto("class C { </ a = 1 /> x = 1; static s = 2; function m() {} }");
    SQFunctionProto *f = Fn(p);
    std::vector<unsigned> flags;
    for (const SQInstruction &i : f->_instructions)
        if (i.op == OP_NEWSLOT) flags.push_back(i._arg0);
    // the three members, then the class itself into this; the attribute table's own slot comes first
    ASSERT_EQ(flags.size(), 5u);
    EXPECT_EQ(flags[0], 0u);
    EXPECT_EQ(flags[1], unsigned(NSF_CLASSBODY | NSF_ATTRS));
    EXPECT_EQ(flags[2], unsigned(NSF_CLASSBODY | NSF_STATIC));
    EXPECT_EQ(flags[3], unsigned(NSF_CLASSBODY));
    EXPECT_EQ(flags[4], 0u);
}

TEST_F(CompilerTest, LineInfoFollowsTheSource) {
    SQObjectPtr p = proto("local a = 1;\n\nlocal b = a.x;\n");
    SQFunctionProto *f = Fn(p);
    for (size_t i = 0; i < f->_instructions.size(); i++) {
        if (f->_instructions[i].op != OP_GETK) continue;
        SQInteger line = 0;
        for (const SQLineInfo &li : f->_lineinfos)
            if (li._op <= (SQInteger)i) line = li._line;
        EXPECT_EQ(line, 3);
    }
}

// A local declared as an if branch outlives the if; where the branch did not run it is null,
// never a value left in its register by an earlier expression.
TEST_F(CompilerTest, IfBranchLocalsAreNullWhenSkipped) {
    EXPECT_EQ(run("local s = \"stale\" + 1; if (s.len() > 99) local a = 1; print(typeof a)"), "null");
    EXPECT_EQ(run("local k = [5].len(); if (k > 1) local a = k; else local b = k * 2; print(typeof a + \" \" + b)"),
              "null 2");
    EXPECT_EQ(run("local k = 3; if (k) local a = k; else local b = [k]; print(a + \" \" + typeof b)"), "3 null");
    EXPECT_EQ(run("function f(x) { if (x) local v = \"set\"; return v } print(f(1) + \" \" + typeof f(0))"), "set null");
}

// Register 255 is also NOREG ("none") in some operands: RETURN and YIELD name it, and the
// parameters above it, through arg1 (REGWIDE).
TEST_F(CompilerTest, Register255AndAboveInReturnAndYield) {
    std::string locals;
    for (int i = 0; i < 254; i++) locals += "local v" + std::to_string(i) + ";\n";
    SQObjectPtr p = proto("function f() {\n" + locals + "local z = 1;\nreturn z;\n}\n"
                          "function g() {\n" + locals + "local z = 2;\nyield z;\n}\n"
                          "function h() {\n" + locals + "return;\n}\n");
    const SQOpcode ops[] = {OP_RETURN, OP_YIELD};
    for (size_t k = 0; k < 2; k++) {
        SQFunctionProto *fn = Nested(Fn(p), k);
        EXPECT_EQ(fn->_stacksize, 256);
        auto it = std::find_if(fn->_instructions.begin(), fn->_instructions.end(),
                               [&](const SQInstruction &i) { return i.op == ops[k]; });
        ASSERT_NE(it, fn->_instructions.end());
        EXPECT_EQ(it->_arg0, NOREG);
        EXPECT_EQ(it->_arg1, 255);
        EXPECT_EQ(it->_arg2, REGWIDE);
    }
    // a plain "return;" is NOREG without REGWIDE
    SQFunctionProto *h = Nested(Fn(p), 2);
    EXPECT_EQ(h->_instructions.back().op, OP_RETURN);
    EXPECT_EQ(h->_instructions.back()._arg0, NOREG);
    EXPECT_NE(h->_instructions.back()._arg2, REGWIDE);

    std::string params;
    for (int i = 0; i < 300; i++) params += (i ? ", p" : "p") + std::to_string(i);
    SQObjectPtr pq = proto("function q(" + params + ") { return p299; }");
    SQFunctionProto *q = Nested(Fn(pq), 0);
    const SQInstruction &r = q->_instructions.front();
    EXPECT_EQ(r.op, OP_RETURN);
    EXPECT_EQ(r._arg0, NOREG);
    EXPECT_EQ(r._arg1, 300);  // 'this' is register 0
    EXPECT_EQ(r._arg2, REGWIDE);
}
