// Compile errors: message texts and the reported line and column.
#include "compiler_fixture.h"

#include <functional>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

// Feeds source strings to the compiler and checks the message, line and column that the fixture's
// error handler leaves in err_, then probes the limits on nesting depth and registers. compiles()
// resets err_ before it starts, so checks on err_ must come straight after the call they belong
// to. Tests that need a program's output go through run() and compare what it printed. Within a
// test one VM serves compile after compile, so a failed one must leave it fit for the next.
struct ErrorCase {
    const char *src;
    // Compared as the whole text, not as a substring.
    const char *message;
    SQInteger line;
    // In "local x = ;" eleven characters are consumed once the ';' is read, which gives 11. On the
    // second line of the "(a + ) * b" case the ')' is character 20 and the lookahead behind it is
    // character 21, which gives 21.
    SQInteger column;
};

// Positions: on the first line the column counts the characters consumed before the
// lookahead; on later lines it is the lookahead's own column. Tabs count as one.
// A column of -1 is not checked.
const ErrorCase kErrors[] = {
    // the error sits on a later line after strings, comments, tabs and a verbatim string
    {"// c\nlocal banner = @\"first\nsecond\";\n/* one */ local n = 3;\nfunction twice(x) {\n"
     "\treturn x * 2;\t// tab\n}\n# hash\nif (n > 0) {\n\tlocal broken = twice(n)) ;\n}\n",
     "end of statement expected (; or lf)", 10, 26},
    {"// c\nlocal ok = \"tab\\there\";\nlocal bad = \"path\\qname\";\n", "unrecognised escaper char", 3, 19},
    {"function check(x) {\n  switch (x) { case 1: break; default: x = 0; }\n  if (x > 0) {\n    break;\n  }\n}\n",
     "'break' has to be in a loop block", 4, 10},
    {"local a = 1;\nlocal total = (a + ) * b;\n", "expression expected", 2, 21},
    // end of input inside a block: last line + 1, column 1
    {"function outer(n) {\n  local t = 0;\n  return t;\n\nprint(1);\n", "expression expected", 6, 1},
    // the column keeps counting across the newlines of a block comment
    {"local a = 1;\nlocal b = 2; /* open\nand on\n", "missing \"*/\" in comment", 4, 29},
    {"local x = ;", "expression expected", 1, 11},
    {"local x = 1 local y = 2", "end of statement expected (; or lf)", 1, -1},
    {"while (1) { continue; }\ncontinue;", "'continue' has to be in a loop block", 2, -1},
    {"local s = \"abc\nd\";", "newline in a constant", 1, 14},
    {"local s = \"abc", "unfinished string", 1, 14},
    {"local c = 'ab';", "constant too long", 1, 14},
    {"local c = '';", "empty constant", 1, 12},
    // more hex digits than an SQInteger holds: reported after the last digit
    {"local h = 0x12345678901234567;", "too many digits for an Hex number", 1, 29},
    {"local o = 0778;", "invalid octal number", 1, 13},
    {"local e = 1e;", "exponent expected", 1, 12},
    {"local e = \"\\xZZ\";", "hexadecimal number expected", 1, 13},
    {"const A = 1; A = 2;", "can't assign expression", 1, -1},
    {"const A = 1; A++;", "can't '++' or '--' an expression", 1, -1},
    {"enum E { q } E.q = 5;", "can't assign expression", 1, -1},
    {"enum E2 { q } return E2.nope;", "invalid constant [E2.nope]", 1, -1},
    {"enum E3 { q } local e = E3;", "expected '.'", 1, -1},
    {"const B = 1 + 2;", "end of statement expected (; or lf)", 1, -1},
    {"const C = null;", "scalar expected : integer,float or string", 1, -1},
    {"enum E4 { a = 1 + 1 }", "expected 'IDENTIFIER'", 1, -1},
    {"local i = 0; do i++; while (i < 3);", "expected 'while'", 1, -1},
    {"function q(a = 1, b) {}", "expected '='", 1, -1},
    {"function q(a = 1, ...) {}", "function with default parameters cannot have variable number of parameters", 1, -1},
    {"function q(a, ..., b) {}", "expected ')'", 1, -1},
    {"local base = 1;", "expected 'IDENTIFIER'", 1, -1},
    {"class B1 { const C = 1; }", "expected 'IDENTIFIER'", 1, -1},
    {"local t = {\n[1] = \"a\"\n[2] = \"b\" }", "cannot brake deref/or comma needed after [exp]=exp slot declaration", 3, -1},
    {"1 = 2;", "can't assign expression", 1, -1},
    {"return $;", "expression expected", 1, -1},
};

}  // namespace

// One loop serves the whole table. The checks are EXPECTs, so a wrong row does not hide the ones
// after it, and the trace shows which source was being compiled.
TEST_F(CompilerTest, ErrorsCarryMessageAndPosition) {
    for (const ErrorCase &c : kErrors) {
        SCOPED_TRACE(c.src);
        EXPECT_FALSE(compiles(c.src));
        EXPECT_EQ(err_.message, c.message);
        EXPECT_EQ(err_.line, c.line);
        if (c.column >= 0) {
            EXPECT_EQ(err_.column, c.column);
        }
    }
}

// Sources that sit close to the failing ones but must compile. For example 08 is accepted as a
// decimal here, while 0778 in kErrors is an invalid octal number.
TEST_F(CompilerTest, NotErrors) {
    const char *const ok[] = {
        "local x = 1; local x = x + 1;",         // duplicate local in one scope
        "function q(a, a) { return a; }",        // duplicate parameter names
        "local a = 08, b = 089, c = 0x;",        // decimal with a leading zero; bare 0x
        "local i = 0; do i++ while (i < 3)",     // no separator before 'while'
        "function f() {} class C {} local t = {} local u = 1",  // '}' ends a statement
        "return",
        "",
    };
    for (const char *src : ok) {
        SCOPED_TRACE(src);
        // The compiler's message is printed on failure because a bare false would not say what it
        // objected to.
        EXPECT_TRUE(compiles(src)) << err_.message;
    }
}

// Calls sq_compilebuffer directly with SQFalse, where compiles() passes SQTrue, to show that the
// message can be fetched with sq_getlasterror even when the error is not raised to the handler.
TEST_F(CompilerTest, CompileErrorSetsLastError) {
    const std::string src = "local = 1";
    SQInteger top = sq_gettop(v_);
    ASSERT_TRUE(SQ_FAILED(sq_compilebuffer(v_, src.data(), (SQInteger)src.size(), "t", SQFalse)));
    sq_getlasterror(v_);
    const SQChar *s = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v_, -1, &s)));
    EXPECT_STREQ(s, "expected 'IDENTIFIER'");
    // s points into the string object on the stack, so the comparison has to come before this
    // drops it.
    sq_settop(v_, top);
}

// Each construct is nested 300,000 deep and must end in a reported error instead of exhausting the
// native stack. The second half nests 1,000 deep and must still work, so the limit cannot simply
// be lowered to pass the first half.
TEST_F(CompilerTest, DeepNestingEndsInAnError) {
    const std::string n(300000, '(');  // beyond the limit of 200,000 levels
    std::string minus;
    // The space keeps the signs apart: "--" would be read as a single decrement operator.
    for (int i = 0; i < 300000; i++) minus += "- ";
    struct Deep { std::string src; const char *message; };
    const Deep deep[] = {
        {"local x = " + n + "1" + std::string(300000, ')'), "expression too deeply nested"},
        {std::string(300000, '{') + std::string(300000, '}'), "expression too deeply nested"},
        {"local x = " + std::string(300000, '!') + "1", "expression too deeply nested"},
        {"local x = " + minus + "1", "expression too deeply nested"},
        // each array level holds a register: the frame fills up first
        {"local x = " + std::string(300000, '[') + std::string(300000, ']'), "internal compiler error: too many locals"},
    };
    // A trace of the source, as in the other loops, would put 600,011 characters into the log for
    // the first row alone.
    for (const Deep &d : deep) {
        EXPECT_FALSE(compiles(d.src));
        EXPECT_EQ(err_.message, d.message);
    }
    // Function bodies nest through statements as well as expressions, so they get a case of their
    // own. At 19 characters to open and 1 to close a level, the source is about 6 MB.
    std::string f = "local f = ";
    for (int i = 0; i < 300000; i++) f += "function(){ return ";
    f += "1";
    for (int i = 0; i < 300000; i++) f += "}";
    EXPECT_FALSE(compiles(f));
    EXPECT_EQ(err_.message, "expression too deeply nested");

    // a thousand levels of each construct compile
    const int k = 1000;
    // Repeats a string of any length; the std::string(k, c) constructor used beside it repeats a
    // single character.
    auto times = [](const std::string &s, int n) { std::string r; for (int i = 0; i < n; i++) r += s; return r; };
    EXPECT_EQ(run("print(" + std::string(k, '(') + "7" + std::string(k, ')') + ")"), "7");
    EXPECT_EQ(run(std::string(k, '{') + "print(8)" + std::string(k, '}')), "8");
    EXPECT_EQ(run(times("if (1) ", k) + "print(9)"), "9");
    // The outer loop never enters its body, and print(0) is the innermost body, so nothing but the
    // statement after the semicolon prints.
    EXPECT_EQ(run(times("while (0) ", k) + "print(0); print(10)"), "10");
    // k is even, so the signs cancel out and 11 stays positive; an odd k would print -11. The
    // chain of '!' below relies on the same.
    EXPECT_EQ(run("print(" + times("- ", k) + "11)"), "11");
    EXPECT_EQ(run("print(" + times("!", k) + "true)"), "true");
    // f() returns the second function and f()() the third, which is not null. The print needs no
    // separator, as '}' ends the statement before it.
    EXPECT_EQ(run("local f = " + times("function() { return ", k) + "12" + std::string(k, '}') + " print(f()() != null)"),
              "true");
    // The lambdas are compiled but not called, so the output comes from the separate print.
    EXPECT_EQ(run("local f = " + times("@() ", k) + "13; print(13)"), "13");
    EXPECT_EQ(run("local a = 0; " + times("a = ", k) + "14; print(a)"), "14");
}

#if defined(__linux__)
// The compiler keeps to the stack it has: on a thread with a small stack deep nesting ends in
// the same error instead of a crash.
TEST_F(CompilerTest, DeepNestingOnASmallStack) {
    // pthread_create passes a single void pointer to a plain function, so the capturing lambda
    // travels inside a Job by address.
    struct Job {
        std::function<void()> fn;
    };
    // 100,000 levels are under the 200,000 limit named above, so counting levels alone would let
    // this through. The error has to come from the compiler noticing how little stack is left.
    const std::string deep = "local x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
    // Starts as true so that a thread which never compiled anything fails the check at the end.
    bool ok = true;
    std::string message;
    // Captures the locals by reference, which holds because the thread is joined before they go
    // out of scope.
    Job job{[&] {
        ok = compiles(deep);
        message = err_.message;
    }};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // 256 * 1024 is 262,144 bytes for the whole thread.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t th;
    // This lambda captures nothing, which is what lets it convert to the function pointer
    // pthread_create expects.
    ASSERT_EQ(pthread_create(&th, &attr, [](void *p) -> void * {
        static_cast<Job *>(p)->fn();
        return nullptr;
    }, &job), 0);
    // ok, message and err_ are written by the other thread, so they may be read only after the
    // join.
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "expression too deeply nested");
}
#endif

// Uses up a frame's registers in three ways, with locals, call arguments and parameters. All of
// them report the same message, even where the source declares no local.
TEST_F(CompilerTest, RegisterLimit) {
    std::string locals;
    for (int i = 0; i < 300; i++) {
        const std::string n = std::to_string(i);
        locals.append("local v").append(n).append(" = ").append(n).append(";\n");
    }
    EXPECT_FALSE(compiles(locals));
    EXPECT_EQ(err_.message, "internal compiler error: too many locals");

    // The 300 argument values are all held at once until the call, each in its own register.
    std::string args = "print(";
    for (int i = 0; i < 300; i++) {
        if (i) args += ',';
        args += std::to_string(i);
    }
    EXPECT_FALSE(compiles(args + ")"));
    EXPECT_EQ(err_.message, "internal compiler error: too many locals");

    // The list is left open, so each check below can close it and add a body of its own.
    std::string params = "function f(";
    for (int i = 0; i < 300; i++) {
        if (i) params += ',';
        params += 'p';
        params += std::to_string(i);
    }
    // 300 parameters are accepted; those beyond the registers an instruction names cannot be used
    EXPECT_TRUE(compiles(params + ") {}"));
    // p0 sits in a low register that an instruction can name, so the number of parameters behind
    // it does no harm.
    EXPECT_TRUE(compiles(params + ") { return p0 }"));
    // as in the reference, one past them can be returned and nothing else
    EXPECT_TRUE(compiles(params + ") { return p299 }")) << err_.message;
    EXPECT_FALSE(compiles(params + ") { return p299 + 1 }"));
    EXPECT_EQ(err_.message, "internal compiler error: too many locals");
    // Unlike a plain return of p299, this has to copy the value into a new local, which would lie
    // behind all the parameters.
    EXPECT_FALSE(compiles(params + ") { local q = p299; return q; }"));
    EXPECT_EQ(err_.message, "internal compiler error: too many locals");
    // Even a constant must be loaded into a register before it is returned, and none is left.
    EXPECT_FALSE(compiles(params + ") { return 1 }"));
    EXPECT_EQ(err_.message, "internal compiler error: too many locals");

    // the same number of locals spread over closed blocks reuses registers
    std::string blocks;
    // Each v ends with its block, so at most one of the 300 is alive at a time.
    for (int i = 0; i < 300; i++) {
        blocks += "{ local v = ";
        blocks += std::to_string(i);
        blocks += "; }\n";
    }
    EXPECT_TRUE(compiles(blocks)) << err_.message;
}

TEST_F(CompilerTest, ArbitraryBytesNeverCrash) {
    // The two inputs with embedded zero bytes give their length, as a plain literal would stop at
    // the first zero: "local x = 1" is 11 bytes, the zero 1 and "garbage" 7, together 19.
    const std::string inputs[] = {
        std::string("\0\0\0", 3),
        std::string("local x = 1\0garbage", 19),
        "\xff\xfe\x80\x81",
        "local \xc3\xa9 = 1",
        "local s = \"\x80\xff\"; print(s.len())",
        "\x01\x02\x03 \x7f",
        "@", "@\"", "'", "\"\\", "0x", "1.", "1e+", "/", "/*", "</", "...", "..", "::", "<=>",
    };
    for (const std::string &s : inputs) {
        SCOPED_TRACE(s);
        // Both outcomes are accepted. The rule is that a refusal comes with a message.
        if (!compiles(s)) {
            EXPECT_FALSE(err_.message.empty());
        }
    }
    // Both bytes are above 0x7F and count as one each, so the string is not decoded as text.
    EXPECT_EQ(run("local s = \"\x80\xff\"; print(s.len())"), "2");
}

TEST_F(CompilerTest, EveryPrefixOfAProgramCompilesOrFailsCleanly) {
    // Packs many constructs close together, so that cutting it at each byte lands inside strings,
    // numbers, comments, attributes and half-finished statements.
    const std::string program =
        "// prefix test\n"
        "const K = -1; enum E { a, b = \"s\", c = 2.5 }\n"
        "local t = { x = 1, [\"y\"] = @\"v\"\"q\", \"z\": 0x1f, function f(a, b = 2) { return a + b; }, function h(...) {} };\n"
        "class A extends Object </ tag = 1 /> { </ m = 2 /> v = 'c'; static s = 1.5e3; constructor(q) { v = q; }\n"
        "  function get() { return base.get() + ::root + this.v; } }\n"
        "function A::ext(x) { switch (x) { case 1: return \"\\x41\\t\"; default: break; } }\n"
        "foreach (i, v in [1, 2, 3]) { if (i % 2 == 0) continue; else { try { throw v; } catch (e) {} } }\n"
        "for (local i = 0, j = 9; i < j; i++, j--) { local c = @(n) n <=> i; while (i > 100) break; }\n"
        "do { t.x += 1; t.x++; --t.x; } while (t.x < 5)\n"
        "local g = function() { yield 1; return resume clone [1]; }; /* done */ return typeof g ? delete t.x : null;\n";
    SQInteger good = 0;
    // Runs from the empty prefix to the whole program, both included.
    for (size_t n = 0; n <= program.size(); n++) {
        const std::string prefix = program.substr(0, n);
        if (compiles(prefix)) {
            good++;
        } else {
            EXPECT_FALSE(err_.message.empty()) << prefix;
            EXPECT_GE(err_.line, 1);
            EXPECT_GE(err_.column, 0);
        }
    }
    EXPECT_TRUE(compiles(program)) << err_.message;
    // A compiler that refused every prefix would pass the loop above unnoticed; this rules that
    // out.
    EXPECT_GT(good, 10);
}

// Register 255 is a register like the others where an instruction can also say "none": what
// it holds is returned and yielded (the reference yields null there).
TEST_F(CompilerTest, Register255IsAValue) {
    std::string locals;
    // 'this' takes register 0 and v0 to v253 take 1 to 254, so the z declared next lands in 255.
    // Changing the count moves z off the register under test.
    for (int i = 0; i < 254; i++) locals += "local v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    EXPECT_EQ(run("function f() {\n" + locals + "local z = 7;\nreturn z;\n}\nprint(f());"), "7");
    // The first resume prints the yielded 8 and the second the returned 8, so one string covers
    // both paths.
    EXPECT_EQ(run("function g() {\n" + locals + "local z = 8;\nyield z;\nreturn z;\n}\n"
                  "local c = g(); print(resume c); print(resume c);"), "88");
    std::string params;
    for (int i = 0; i < 300; i++) params += (i ? ", p" : "p") + std::to_string(i);
    // acall takes 'this' from element 0, so p299 receives the last value appended, 299 * 3 = 897.
    // The second call shows that the first left the array and closure intact.
    EXPECT_EQ(run("local f = function(" + params + ") { return p299; };\n"
                  "local a = [this]; for (local i = 0; i < 300; i++) a.append(i * 3);\n"
                  "print(f.acall(a) + \" \" + f.acall(a));"),
              "897 897");
}
