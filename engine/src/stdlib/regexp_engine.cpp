// The regular-expression engine behind sqstd_rex_* and the `regexp` class.
//
// The pattern compiles to a tree of nodes. Matching walks it as the library does: a repetition
// takes as many as it can, but stops early once the node after it matches there (it does not
// give back what it took); an alternation takes the first branch that matches; a group takes
// its capture slot only in turn (see Op::Expr). The walk recurses only through the pattern's
// nesting and along a row of repetitions, both bounded (kMaxDepth), and every node visited
// costs one step of a budget, so a hostile pattern or text ends a search quickly: it then
// reports no match and sqstd_rex_gaveup tells it apart.
#include "regexp_engine.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

enum class Op : unsigned char { Char, Any, Class, Named, Bol, Eol, WordB, NotWordB, Expr, Group, Or, Repeat };

constexpr unsigned kUnbounded = 0xFFFF;  // a repetition's upper bound for "no bound"
constexpr int kMaxNesting = 200;         // groups and classes in groups, when compiling
constexpr int kMaxDepth = 1000;          // nested node visits, when matching
// Steps a match or search may take (a step takes a few nanoseconds): a fixed allowance, enough
// for the quadratic work of a repetition on a text of some thousands of bytes, plus some per
// byte of text, so that plain searches of any text finish and hostile ones give up in time.
constexpr SQInteger kBaseBudget = 100000000;
constexpr SQInteger kBudgetPerByte = 256;

struct Node {
    Op op;
    unsigned char ch = 0;  // Char: the byte; Named: the class letter
    bool negated = false;  // Class
    int next = -1;         // the node after this one in its sequence
    int left = -1;         // Expr/Group: first node; Or: first branch; Repeat: what repeats
    int right = -1;        // Or: the other branches
    int first = 0, count = 0;  // Class: its items
    unsigned min = 0, max = 0;  // Repeat
    int index = 0;              // Expr: its capture slot, numbered in the order of the '('
};

struct ClassItem {
    unsigned char lo, hi;  // a byte range; for a named class, lo is the letter and hi is 0
    bool named;
};

struct CompileError {
    const char *message;
};

bool namedClass(unsigned char letter, unsigned char c) {
    switch (letter) {
    case 'a': return std::isalpha(c);
    case 'A': return !std::isalpha(c);
    case 'w': return std::isalnum(c) || c == '_';
    case 'W': return !std::isalnum(c) && c != '_';
    case 's': return std::isspace(c);
    case 'S': return !std::isspace(c);
    case 'd': return std::isdigit(c);
    case 'D': return !std::isdigit(c);
    case 'x': return std::isxdigit(c);
    case 'X': return !std::isxdigit(c);
    case 'c': return std::iscntrl(c);
    case 'C': return !std::iscntrl(c);
    case 'p': return std::ispunct(c);
    case 'P': return !std::ispunct(c);
    case 'l': return std::islower(c);
    case 'u': return std::isupper(c);
    default: return false;
    }
}

bool isClassLetter(char c) { return c && std::strchr("aAwWsSdDxXcCpPlu", c) != nullptr; }

// \t \n \r \f stand for their control characters; any other escaped byte for itself.
unsigned char escaped(char c) {
    switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'v': return '\v';
    default: return (unsigned char)c;
    }
}

}  // namespace

struct SQRex {
    std::vector<Node> nodes;
    std::vector<ClassItem> items;
    std::vector<SQRexMatch> matches;
    int root = -1;
    // matching state
    const char *bol = nullptr, *eol = nullptr;
    int nextCapture = 0;
    int depth = 0;
    SQInteger steps = 0, budget = kBaseBudget;
    bool fixedBudget = false;  // set by sqstd_rex_setstepbudget: no allowance per byte
    bool gaveUp = false;
};

namespace {

class Compiler {
public:
    Compiler(SQRex &rex, const char *pattern) : _rex(rex), _p(pattern) {}

    void Compile() {
        int root = NewNode(Op::Expr);
        _rex.root = root;
        _captures = 1;
        if (*_p) {
            int list = List(0);
            _rex.nodes[(size_t)root].left = list;
        }
        // an empty pattern matches the empty text; the library's would crash
        if (*_p) throw CompileError{"unexpected character"};
        _rex.matches.assign((size_t)_captures, SQRexMatch{nullptr, 0});
    }

private:
    int NewNode(Op op) {
        Node n;
        n.op = op;
        _rex.nodes.push_back(n);
        return (int)_rex.nodes.size() - 1;
    }
    Node &At(int i) { return _rex.nodes[(size_t)i]; }

    void Expect(char c) {
        if (*_p != c) throw CompileError{"expected paren"};  // whatever was expected, as the library says
        _p++;
    }

    // branch ('|' branch)*: Or nodes nested to the right
    int List(int nesting) {
        if (nesting > kMaxNesting) throw CompileError{"pattern nested too deeply"};
        std::vector<int> branches;
        for (;;) {
            branches.push_back(Sequence(nesting));
            if (*_p != '|') break;
            _p++;
        }
        int r = branches.back();
        for (size_t i = branches.size() - 1; i-- > 0;) {
            int o = NewNode(Op::Or);
            At(o).left = branches[i];
            At(o).right = r;
            r = o;
        }
        return r;
    }

    // ['^'] element element*: the first element is always read, even a byte that ends others
    int Sequence(int nesting) {
        int head, tail;
        if (*_p == '^') {
            _p++;
            head = tail = NewNode(Op::Bol);
            int e = Element(nesting);
            At(tail).next = e;
            tail = e;
        } else {
            head = tail = Element(nesting);
        }
        while (*_p && *_p != '|' && *_p != ')' && *_p != '*' && *_p != '+') {
            int e = Element(nesting);
            At(tail).next = e;
            tail = e;
        }
        return head;
    }

    // A count keeps its low 16 bits; more than nine digits (leading zeros too) is refused.
    unsigned Number() {
        if (!std::isdigit((unsigned char)*_p)) throw CompileError{"number expected"};
        unsigned n = 0;
        for (int digits = 0; std::isdigit((unsigned char)*_p); digits++) {
            if (digits == 9) throw CompileError{"overflow in numeric constant"};
            n = (n * 10 + (unsigned)(*_p++ - '0')) & 0xFFFFu;
        }
        return n;
    }

    int Element(int nesting) {
        int atom;
        switch (*_p) {
        case '\0':
            throw CompileError{"letter expected"};
        case '(': {
            _p++;
            Op op = Op::Expr;
            if (*_p == '?') {
                _p++;
                Expect(':');
                op = Op::Group;
            }
            atom = NewNode(op);
            if (op == Op::Expr) At(atom).index = _captures++;
            int list = List(nesting + 1);
            At(atom).left = list;
            Expect(')');
            break;
        }
        case '[':
            _p++;
            atom = Class();
            break;
        case '$':
            _p++;
            atom = NewNode(Op::Eol);
            break;
        case '.':
            _p++;
            atom = NewNode(Op::Any);
            break;
        case '\\': {
            _p++;
            char c = *_p;
            // a trailing backslash (the library reads on past the pattern's end)
            if (!c) throw CompileError{"letter expected"};
            _p++;
            if (c == 'b' || c == 'B') {
                atom = NewNode(c == 'b' ? Op::WordB : Op::NotWordB);
            } else if (isClassLetter(c)) {
                atom = NewNode(Op::Named);
                At(atom).ch = (unsigned char)c;
            } else {
                atom = NewNode(Op::Char);
                At(atom).ch = escaped(c);
            }
            break;
        }
        default:
            atom = NewNode(Op::Char);
            At(atom).ch = (unsigned char)*_p++;
            break;
        }
        unsigned lo, hi;
        switch (*_p) {
        case '*': lo = 0; hi = kUnbounded; _p++; break;
        case '+': lo = 1; hi = kUnbounded; _p++; break;
        case '?': lo = 0; hi = 1; _p++; break;
        case '{':
            _p++;
            lo = hi = Number();
            if (*_p == ',') {
                _p++;
                hi = std::isdigit((unsigned char)*_p) ? Number() : kUnbounded;
                Expect('}');
            } else if (*_p == '}') {
                _p++;
            } else {
                throw CompileError{", or } expected"};
            }
            break;
        default:
            return atom;
        }
        int r = NewNode(Op::Repeat);
        At(r).left = atom;
        At(r).min = lo;
        At(r).max = hi;
        return r;
    }

    // One item of a class: a byte, or a named class (returns false for those).
    bool ClassChar(unsigned char &out) {
        if (!*_p) throw CompileError{"letter expected"};
        if (*_p == '\\') {
            _p++;
            char c = *_p;
            if (!c) throw CompileError{"letter expected"};
            _p++;
            if (isClassLetter(c)) {
                out = (unsigned char)c;
                return false;
            }
            out = escaped(c);
            return true;
        }
        out = (unsigned char)*_p++;
        return true;
    }

    int Class() {
        int n = NewNode(Op::Class);
        if (*_p == '^') {
            At(n).negated = true;
            _p++;
        }
        if (*_p == ']') throw CompileError{"empty class"};
        int first = (int)_rex.items.size();
        while (*_p != ']') {
            unsigned char a;
            bool plain = ClassChar(a);
            if (*_p == '-') {
                // a range: the byte after '-' is compared as it stands (so "[a-]" and a class
                // before the '-' are invalid), then read as its escape, a class letter as
                // itself; the range may end in ']', as the library's does
                _p++;
                if (!plain || a > (unsigned char)*_p) throw CompileError{"invalid range"};
                unsigned char b;
                if (*_p == '\\') {
                    _p++;
                    if (!*_p) throw CompileError{"letter expected"};
                    b = escaped(*_p++);
                } else {
                    b = (unsigned char)*_p++;
                }
                _rex.items.push_back(ClassItem{a, b, false});
            } else if (plain) {
                _rex.items.push_back(ClassItem{a, a, false});
            } else {
                _rex.items.push_back(ClassItem{a, 0, true});
            }
        }
        _p++;
        At(n).first = first;
        At(n).count = (int)_rex.items.size() - first;
        return n;
    }

    SQRex &_rex;
    const char *_p;
    int _captures = 0;
};

class Matcher {
public:
    explicit Matcher(SQRex &rex) : _r(rex) {}

    // Where node n, matched at s, ends (null if it does not match there); next is what
    // follows it in the enclosing sequence (-1 for nothing), which a repetition looks at.
    const char *Match(int n, const char *s, int next) {
        if (_r.gaveUp) return nullptr;
        if (++_r.steps > _r.budget || _r.depth >= kMaxDepth) {
            _r.gaveUp = true;
            return nullptr;
        }
        _r.depth++;
        const char *e = Visit(n, s, next);
        _r.depth--;
        return _r.gaveUp ? nullptr : e;
    }

private:
    const Node &At(int i) const { return _r.nodes[(size_t)i]; }

    // the byte at p, or 0 past the end (as the terminator of a C string)
    unsigned char ByteAt(const char *p) const { return p >= _r.bol && p < _r.eol ? (unsigned char)*p : 0; }

    bool InClass(const Node &n, unsigned char c) const {
        for (int i = 0; i < n.count; i++) {
            const ClassItem &it = _r.items[(size_t)(n.first + i)];
            if (it.named ? namedClass(it.lo, c) : (c >= it.lo && c <= it.hi)) return true;
        }
        return false;
    }

    // Word boundaries are told by spaces, as the library tells them.
    bool AtBoundary(const char *s) const {
        bool here = std::isspace(ByteAt(s)) != 0;
        bool after = std::isspace(ByteAt(s + 1)) != 0;
        if (s == _r.bol && !here) return true;
        if (s == _r.eol && s > _r.bol && !std::isspace(ByteAt(s - 1))) return true;
        return here != after;
    }

    // A sequence from node n, each node followed by the next of the sequence, the last by
    // next (which is -1 inside an alternation).
    const char *Sequence(int n, const char *s, int next) {
        while (n != -1) {
            int after = At(n).next != -1 ? At(n).next : next;
            s = Match(n, s, after);
            if (!s) return nullptr;
            n = At(n).next;
        }
        return s;
    }

    const char *Visit(int idx, const char *s, int next) {
        const Node &n = At(idx);
        switch (n.op) {
        case Op::Char: return s < _r.eol && (unsigned char)*s == n.ch ? s + 1 : nullptr;
        case Op::Any: return s < _r.eol ? s + 1 : nullptr;
        case Op::Class:
            if (s >= _r.eol) return nullptr;
            return InClass(n, (unsigned char)*s) != n.negated ? s + 1 : nullptr;
        case Op::Named: return s < _r.eol && namedClass(n.ch, (unsigned char)*s) ? s + 1 : nullptr;
        case Op::Bol: return s == _r.bol ? s : nullptr;
        case Op::Eol: return s == _r.eol ? s : nullptr;
        case Op::WordB: return AtBoundary(s) ? s : nullptr;
        case Op::NotWordB: return AtBoundary(s) ? nullptr : s;
        case Op::Expr:
        case Op::Group: {
            // A group fills its slot only when the count of slots taken so far is its number,
            // so a group repeated or looked at again keeps the first match it made; once it
            // has matched, the groups inside it give their slots back.
            int slot = -1;
            if (n.op == Op::Expr && n.index == _r.nextCapture) {
                slot = n.index;
                _r.matches[(size_t)slot] = SQRexMatch{s, 0};
                _r.nextCapture++;
            }
            const int taken = _r.nextCapture;
            const char *e = n.left == -1 ? s : Sequence(n.left, s, next);
            if (!e) {
                if (slot >= 0) _r.matches[(size_t)slot] = SQRexMatch{nullptr, 0};
                return nullptr;
            }
            _r.nextCapture = taken;
            if (slot >= 0) _r.matches[(size_t)slot].len = (SQInteger)(e - s);
            return e;
        }
        case Op::Or: {
            int alt = idx;
            for (;;) {
                const char *e = Sequence(At(alt).left, s, -1);
                if (e || _r.gaveUp) return e;
                int right = At(alt).right;
                if (At(right).op != Op::Or || At(right).next != -1) return Sequence(right, s, -1);
                alt = right;
            }
        }
        case Op::Repeat: return Repeat(n, s, next);
        }
        return nullptr;
    }

    static bool InRange(unsigned count, unsigned lo, unsigned hi) {
        return count >= lo && (hi == kUnbounded || count <= hi);
    }

    const char *Repeat(const Node &n, const char *s, int next) {
        const unsigned lo = n.min, hi = n.max;
        const int stop = n.next != -1 ? n.next : next;
        // whether to stop as soon as what follows matches (not when that can match nothing)
        const bool looks = stop != -1 && (At(stop).op != Op::Repeat || At(stop).min != 0);
        int afterStop = -1;
        if (looks) afterStop = At(stop).next != -1 ? At(stop).next : (next != -1 ? At(next).next : -1);
        unsigned count = 0;
        const char *good = s, *cur = s;
        // an unbounded repetition stops after 65536 rounds, as the library's does
        while (count == kUnbounded || count < hi) {
            const char *e = Match(n.left, cur, stop);
            if (!e) break;
            bool moved = e != cur;
            count++;
            good = cur = e;
            if (looks && Match(stop, cur, afterStop) && InRange(count, lo, hi)) break;
            if (_r.gaveUp) return nullptr;
            if (cur >= _r.eol) break;
            if (!moved) {
                // every further round matches the same nothing
                if (count < lo) count = lo;
                break;
            }
        }
        if (_r.gaveUp) return nullptr;
        return InRange(count, lo, hi) ? good : nullptr;
    }

    SQRex &_r;
};

void startMatch(SQRex *exp, const char *bol, const char *eol) {
    exp->bol = bol;
    exp->eol = eol;
    exp->steps = 0;
    if (!exp->fixedBudget) {
        SQInteger len = (SQInteger)(eol - bol);
        const SQInteger most = std::numeric_limits<SQInteger>::max();
        exp->budget = len > (most - kBaseBudget) / kBudgetPerByte ? most : kBaseBudget + kBudgetPerByte * len;
    }
    exp->depth = 0;
    exp->gaveUp = false;
    for (auto &m : exp->matches) m = SQRexMatch{nullptr, 0};
}

}  // namespace

SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error) {
    if (error) *error = nullptr;
    if (!pattern) {
        if (error) *error = "letter expected";
        return nullptr;
    }
    SQRex *exp = new (std::nothrow) SQRex;
    if (!exp) {
        if (error) *error = "out of memory";
        return nullptr;
    }
    try {
        Compiler(*exp, pattern).Compile();
    } catch (const CompileError &e) {
        if (error) *error = e.message;
        delete exp;
        return nullptr;
    } catch (const std::exception &) {
        if (error) *error = "out of memory";
        delete exp;
        return nullptr;
    }
    return exp;
}

void sqstd_rex_free(SQRex *exp) { delete exp; }

SQBool sqstd_rex_match(SQRex *exp, const SQChar *text) {
    if (!exp || !text) return SQFalse;
    const char *end = text + std::strlen(text);
    startMatch(exp, text, end);
    exp->nextCapture = 0;
    const char *e = Matcher(*exp).Match(exp->root, text, -1);
    return e == end ? SQTrue : SQFalse;
}

SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *text_begin, const SQChar *text_end,
                             const SQChar **out_begin, const SQChar **out_end) {
    if (!exp || !text_begin || !text_end || text_begin >= text_end) return SQFalse;
    startMatch(exp, text_begin, text_end);
    Matcher m(*exp);
    // every start but the end itself, as the library tries them
    for (const char *p = text_begin; p < text_end; p++) {
        exp->nextCapture = 0;
        const char *e = m.Match(exp->root, p, -1);
        if (e) {
            if (out_begin) *out_begin = p;
            if (out_end) *out_end = e;
            return SQTrue;
        }
        if (exp->gaveUp) break;
    }
    return SQFalse;
}

SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **out_begin, const SQChar **out_end) {
    if (!text) return SQFalse;
    return sqstd_rex_searchrange(exp, text, text + std::strlen(text), out_begin, out_end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex *exp) { return exp ? (SQInteger)exp->matches.size() : 0; }

SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp) {
    if (!exp || !subexp || n < 0 || n >= (SQInteger)exp->matches.size()) return SQFalse;
    *subexp = exp->matches[(size_t)n];
    return SQTrue;
}

bool sqstd_rex_gaveup(SQRex *exp) { return exp && exp->gaveUp; }

SQInteger sqstd_rex_steps(SQRex *exp) { return exp ? exp->steps : 0; }

void sqstd_rex_setstepbudget(SQRex *exp, SQInteger steps) {
    if (!exp) return;
    exp->budget = steps > 0 ? steps : 1;
    exp->fixedBudget = true;
}
