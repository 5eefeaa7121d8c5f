// The grammar: statements over a fixed set of locals (v0..v5), functions, classes with
// inheritance, metamethods and attributes, generators, threads, delegates, weak references,
// errors, loops and the base library. Every value may flow anywhere, so most runs end in a
// runtime error somewhere: that is part of what is tested.
#include "program_generator.h"

#include <string>

namespace {

// Turns input bytes into Squirrel source by walking a grammar: each choice takes the next byte,
// and the chosen production returns text built from the productions it calls. Program starts the
// walk with Stmt, which calls Expr, which can reach Stmt again through function and class bodies.
// All of them share the cursor p_, so one changed byte can alter the meaning of those after it.
// The recursion ends because a path back to the same method raises depth, until Stmt and Expr
// return a simple form.
class Gen {
public:
    Gen(const uint8_t *d, size_t n) : d_(d), n_(n) {}

    std::string Program() {
        // Var() draws from exactly these six names, so a wider Pick there needs a further
        // declaration here. Each starts with a different type: integer, string, array, table, null
        // and float.
        std::string s = "local v0 = 0, v1 = \"s\", v2 = [], v3 = {}, v4 = null, v5 = 1.5;\n";
        int n = 1 + Pick(12);
        // The input's length also limits the count. The single byte 5 asks for 6 statements but
        // leaves nothing to read, so none is written; bytes 5 and 19 give one collectgarbage().
        // Empty input gives just the declarations and the return.
        for (int i = 0; i < n && !Done(); i++) s += Stmt(0);
        s += "return v0;\n";
        return s;
    }

private:
    bool Done() const { return p_ >= n_; }
    // Past the end this gives 0 and leaves p_ alone, so a construct begun on the last byte is
    // still completed: Stmt then falls to v0 = v0, and Expr up to depth 4 to v0.
    unsigned Byte() { return p_ < n_ ? d_[p_++] : 0; }
    // k must be above 0, and choices past 256 would be out of one byte's reach. Byte 47 under
    // Pick(20) gives 7, the for loop in Stmt. Changing a k or reordering cases makes stored inputs
    // stand for other programs.
    int Pick(int k) { return (int)(Byte() % (unsigned)k); }
    template <size_t N> const char *Of(const char *const (&choices)[N]) { return choices[Pick((int)N)]; }

    std::string Var() { return "v" + std::to_string(Pick(6)); }
    std::string Int() {
        static const char *const special[] = {"0", "1", "-1", "2", "7", "255", "65536", "2147483647",
                                              "-2147483648", "0x7fffffffffffffff", "1000000"};
        // About a third of the byte values lead to the list of special values; the rest give a
        // number from 0 to 19.
        return Pick(3) ? std::to_string(Pick(20)) : Of(special);
    }
    std::string Str() {
        static const char *const strs[] = {"\"\"", "\"a\"", "\"abc\"", "\"x y z\"", "\"10\"", "\"1.5\"",
                                           "\"_add\"", "\"len\"", "\"\\n\\t\\\\\"", "@\"verbatim\"\"q\""};
        return Of(strs);
    }
    std::string Key() {
        static const char *const keys[] = {"a", "b", "len", "x", "constructor", "_get", "weakref", "tostring"};
        return Of(keys);
    }

    std::string Expr(int depth) {
        // From depth 5 on an expression is a single variable or integer, which stops the nesting.
        if (depth > 4) return Pick(2) ? Var() : Int();
        switch (Pick(26)) {
        case 0: case 1: return Var();
        case 2: return Int();
        case 3: return Str();
        case 4: return Pick(2) ? "1.25" : "-0.0";
        case 5: return "null";
        case 6: case 7: {
            static const char *const ops[] = {"+", "-", "*", "/", "%", "==", "!=", "<", "<=", ">", ">=",
                                              "<=>", "&&", "||", "&", "|", "^", "<<", ">>", ">>>", "in",
                                              "instanceof"};
            // The parentheses keep the tree as it was built, whatever the precedence of the
            // operators inside the operands.
            return "(" + Expr(depth + 1) + " " + Of(ops) + " " + Expr(depth + 1) + ")";
        }
        case 8: {
            static const char *const un[] = {"-", "!", "~", "typeof ", "clone ", "delete "};
            int k = Pick(6);
            // delete needs a slot to remove, not just a value, so it gets a member access instead
            // of a free expression.
            if (k == 5) return "(delete " + Var() + "." + Key() + ")";
            return "(" + std::string(un[k]) + Expr(depth + 1) + ")";
        }
        case 9: {
            std::string s = "[";
            int n = Pick(5);
            for (int i = 0; i < n; i++) s += (i ? ", " : "") + Expr(depth + 1);
            return s + "]";
        }
        case 10: {
            std::string s = "{";
            int n = Pick(4);
            for (int i = 0; i < n; i++) s += std::string(i ? ", " : "") + Key() + " = " + Expr(depth + 1);
            return s + "}";
        }
        case 11: return Var() + "." + Key();
        case 12: return Var() + "[" + Expr(depth + 1) + "]";
        case 13: return Call(depth);
        case 14: return Function(depth);
        case 15: return "(" + Expr(depth + 1) + " ? " + Expr(depth + 1) + " : " + Expr(depth + 1) + ")";
        case 16: return Class(depth);
        case 17: return "(" + Var() + " = " + Expr(depth + 1) + ")";
        case 18: return "(" + Var() + (Pick(2) ? "++" : "--") + ")";
        case 19: return "newthread(" + Function(depth) + ")";
        case 20: return Var() + ".weakref()";
        case 21: return "(" + Var() + " <- " + Expr(depth + 1) + ")";
        // The body goes two levels deeper, so functions nested in functions use up the depth
        // allowance faster than plain operands do.
        case 22: return "(function() { " + Stmt(depth + 2) + " return " + Expr(depth + 1) + "; })()";
        case 23: return "resume " + Var();
        case 24: return "compilestring(" + Str() + ")";
        default: return "(" + Var() + " += " + Expr(depth + 1) + ")";
        }
    }

    std::string Args(int depth) {
        std::string s;
        int n = Pick(4);
        for (int i = 0; i < n; i++) s += (i ? ", " : "") + Expr(depth + 1);
        return s;
    }

    std::string Call(int depth) {
        static const char *const methods[] = {
            "len", "tostring", "tointeger", "tofloat", "slice", "find", "push", "append", "pop", "top",
            "insert", "remove", "resize", "sort", "reverse", "map", "apply", "reduce", "filter", "extend",
            "clear", "rawget", "rawset", "rawdelete", "rawin", "setdelegate", "getdelegate", "call", "pcall",
            "acall", "bindenv", "getinfos", "keys", "values", "tolower", "toupper", "wakeup", "getstatus",
            "ref", "getattributes", "setattributes", "instance", "getclass", "newmember", "rawnewmember",
            "indexof", "weakref", "hasattr", "getbase"};
        static const char *const globals[] = {"print", "array", "type", "assert", "collectgarbage",
                                              "getroottable", "setroottable", "getconsttable", "suspend",
                                              "resurrectunreachable", "format", "split", "strip", "abs"};
        switch (Pick(4)) {
        case 0: return std::string(Of(globals)) + "(" + Args(depth) + ")";
        case 1: return Var() + "(" + Args(depth) + ")";
        // Results 2 and 3 both land here, so about half of the calls are method calls.
        default: return Var() + "." + Of(methods) + "(" + Args(depth) + ")";
        }
    }

    std::string Function(int depth) {
        std::string s = "function(";
        int n = Pick(3);
        for (int i = 0; i < n; i++) s += (i ? ", " : "") + std::string("p") + std::to_string(i);
        // The separator depends on n: two parameters give (p0, p1, ...), none gives (...).
        if (Pick(4) == 0) s += n ? ", ..." : "...";
        s += ") { ";
        int m = 1 + Pick(3);
        for (int i = 0; i < m; i++) s += Stmt(depth + 2);
        // A yield makes the function a generator: calling it returns a generator object, which
        // resume and the foreach over a call in Stmt can then drive.
        if (Pick(3) == 0) s += "yield " + Expr(depth + 1) + "; ";
        return s + "return " + Expr(depth + 1) + "; }";
    }

    std::string Class(int depth) {
        std::string s = "class ";
        // Whether the variable holds a class is decided when the program runs, so any of the six
        // names compiles here.
        if (Pick(2)) s += "extends " + Var() + " ";
        s += Pick(3) ? "{ " : "</ a = " + Expr(depth + 1) + " /> { ";
        int n = 1 + Pick(4);
        for (int i = 0; i < n; i++) {
            static const char *const mms[] = {"_add", "_sub", "_mul", "_cmp", "_tostring", "_get", "_set",
                                              "_call", "_typeof", "_cloned", "_nexti", "_newslot",
                                              "_inherited", "_newmember", "_unm", "_div", "_modulo"};
            switch (Pick(5)) {
            case 0: s += "constructor(" + std::string(Pick(2) ? "x" : "") + ") { " + Stmt(depth + 2) + "} "; break;
            case 1: s += std::string(Of(mms)) + " = " + Function(depth + 1) + "; "; break;
            case 2: s += "static " + Key() + " = " + Expr(depth + 1) + "; "; break;
            case 3: s += "</ attr = " + Expr(depth + 1) + " /> " + Key() + " = " + Expr(depth + 1) + "; "; break;
            default: s += Key() + " = " + Expr(depth + 1) + "; "; break;
            }
        }
        return "(" + s + "})";
    }

    std::string Stmt(int depth) {
        if (depth > 6) return Var() + " = " + Expr(depth) + ";\n";
        switch (Pick(20)) {
        case 0: case 1: case 2: return Var() + " = " + Expr(depth) + ";\n";
        case 3: return Var() + "." + Key() + " <- " + Expr(depth) + ";\n";
        case 4: return Var() + "[" + Expr(depth) + "] = " + Expr(depth) + ";\n";
        case 5: return Call(depth) + ";\n";
        case 6: return "if (" + Expr(depth) + ") { " + Stmt(depth + 1) + "} else { " + Stmt(depth + 1) + "}\n";
        // Var() cannot return i, so the body never changes the counter. A bound of -1 skips the
        // loop, while 2147483647 leaves it to the caller's instruction budget to end the run.
        case 7: return "for (local i = 0; i < " + Int() + "; i++) { " + Stmt(depth + 1) + Stmt(depth + 1) + "}\n";
        case 8: return "while (" + Expr(depth) + ") { " + Stmt(depth + 1) + (Pick(2) ? "break; " : "") + "}\n";
        case 9: return "foreach (k, v in " + Var() + ") { " + Stmt(depth + 1) + "}\n";
        case 10: return "try { " + Stmt(depth + 1) + Stmt(depth + 1) + "} catch (e) { " + Stmt(depth + 1) + "}\n";
        case 11: return "throw " + Expr(depth) + ";\n";
        case 12: return "print(" + Expr(depth) + ");\n";
        case 13: {
            std::string s = "switch (" + Expr(depth) + ") { ";
            int n = 1 + Pick(3);
            // Without the break, control falls through into the next case, so both forms get
            // generated.
            for (int i = 0; i < n; i++) s += "case " + Int() + ": " + Stmt(depth + 1) + (Pick(2) ? "break; " : "");
            return s + "default: " + Stmt(depth + 1) + "}\n";
        }
        // The name carries the depth, as in l2 at depth 2, which keeps it apart from locals of
        // enclosing statements. Var() never returns such a name, so the value is copied to a v
        // variable for later statements to use.
        case 14: return "local l" + std::to_string(depth) + " = " + Expr(depth) + "; " + Var() + " = l" +
                        std::to_string(depth) + ";\n";
        case 15: return Var() + ".setdelegate(" + Expr(depth) + ");\n";
        case 16: return "do { " + Stmt(depth + 1) + "} while (" + Expr(depth) + ");\n";
        case 17: return "{ " + Stmt(depth + 1) + Stmt(depth + 1) + "}\n";
        case 18: return "foreach (x in (" + Function(depth) + ")()) { " + Stmt(depth + 1) + "}\n";
        default: return "collectgarbage();\n";
        }
    }

    // Borrowed, not copied: the buffer must stay valid while the Gen is in use. With n_ at 0 it is
    // never read.
    const uint8_t *d_;
    size_t n_;
    size_t p_ = 0;
};

}  // namespace

// A new Gen for each call starts at the first byte, so nothing carries over from one input to the
// next.
std::string GenerateProgram(const uint8_t *data, size_t size) { return Gen(data, size).Program(); }
