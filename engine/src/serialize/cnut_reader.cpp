// Reading a compiled script. Three passes: the record tree is read as it is stored (no size
// is trusted: containers grow with what was actually read), then every function is checked
// against what the library's instructions may do, then each is translated into the engine's
// instructions. Nothing is built before the whole stream has passed.
#include "serialize/cnut_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bytecode/opcodes.h"
#include "objects/sharedstate.h"
#include "serialize/cnut_format.h"

namespace {

// Loads a compiled Squirrel script from a read callback and produces the engine's tree of function
// prototypes, or a message that says why the stream was refused. sq_read_compiled drives it: it
// compares the header's type widths with this build, lets read_func fill a RawFunc tree through
// Stream, runs a Checker over each record, and has build_tree run a Translator for each. The order
// is binding, because Translator indexes registers, literals and jump positions without testing
// them and leans on what Checker has proved. Any refusal travels as a thrown Refused to
// sq_read_compiled, which turns it into the message and an empty result.
constexpr const char *kIoError = "io error, read function failure, the origin stream could be corrupted/trucated";
constexpr const char *kCorrupt = "invalid or corrupted closure stream";
// The top-level function has depth 0, so depth 100 is still accepted and 101 is refused. The limit
// is tested in read_func alone; check_tree and build_tree recurse over the same tree and are
// bounded by it too.
constexpr int kMaxDepth = 100;                   // nesting of function records
// The limit is inclusive: 16777216 passes. It bounds a count, not an allocation: the vectors are
// not reserved from it, so a large count in a short stream fails at the first read past the end.
constexpr SQInteger kMaxCount = SQInteger(1) << 24;  // any count of a record
// The most a string buffer grows before the bytes for that growth have been read.
constexpr size_t kStringChunk = 4096;

// The one exception type of this code. It does not derive from std::exception, so a handler has to
// name it to catch it.
struct Refused {
    std::string msg;
};

[[noreturn]] void refuse(const std::string &m) { throw Refused{m}; }

// ---------------------------------------------------------------------------------------------
// Pass 1: the stream as stored.

struct RawOuter {
    // Decides what src counts: registers of the enclosing frame, or entries in the enclosing
    // function's own list of outer values.
    uint32_t kind;
    // Kept as objects because the stream stores them with a type word; CheckRecord makes sure that
    // src is an integer and name a string before anything reads them as such.
    SQObjectPtr src, name;
};

struct RawLocal {
    SQObjectPtr name;
    // start and end are indexes of library instructions and both belong to the range. They may
    // equal the code size, and an end below start marks a local that is never live.
    SQUnsignedInteger reg, start, end;
};

struct RawFunc {
    SQObjectPtr sourcename, name;
    SQInteger counts[8];  // as stored, in record order
    std::vector<SQObjectPtr> literals, params;
    std::vector<RawOuter> outers;
    std::vector<RawLocal> locals;
    std::vector<SQLineInfo> lines;
    // Registers of the enclosing frame, from which the default values are taken; they are not
    // values themselves.
    std::vector<SQInteger> defaults;
    // Uses the engine's instruction struct as a container, but op still holds the library's
    // number. Compare it with the cnut:: names until Translator has run.
    std::vector<SQInstruction> code;
    std::vector<std::unique_ptr<RawFunc>> funcs;
    SQInteger stacksize = 0;
    unsigned char generator = 0;
    SQInteger varparams = 0;
    std::string path;  // "main/adder" in messages
};

// Typed reads over the callback. Multi-byte values are copied as they lie in the stream, so they
// are taken in the byte order of the running machine. The object keeps no position of its own;
// where the next read starts is the callback's affair.
class Stream {
public:
    Stream(SQSharedState *ss, SQREADFUNC read, SQUserPointer up) : _ss(ss), _read(read), _up(up) {}

    // A short read is a failure, with no second call for the remainder. For n of zero or less the
    // callback is not called and dst stays as it was, so callers pass real sizes when they go on
    // to use dst.
    void Bytes(void *dst, SQInteger n) {
        if (n > 0 && _read(_up, dst, n) != n) refuse(kIoError);
    }
    uint32_t U32() {
        uint32_t v;
        Bytes(&v, sizeof v);
        return v;
    }
    // Takes as many bytes as this build's SQInteger has. The header's integer width must therefore
    // have been compared before the first call, or all later reads would be out of step.
    SQInteger Int() {
        SQInteger v;
        Bytes(&v, sizeof v);
        return v;
    }
    SQUnsignedInteger UInt() {
        SQUnsignedInteger v;
        Bytes(&v, sizeof v);
        return v;
    }
    // Records carry no byte lengths, so a tag between two sections is where a reader that has
    // drifted off the layout gets noticed.
    void Tag(uint32_t want) {
        if (U32() != want) refuse(kCorrupt);
    }
    SQInteger Count(const char *what) {
        SQInteger n = Int();
        if (n < 0 || n > kMaxCount) {
            char b[128];
            std::snprintf(b, sizeof b, "%s: %s count %lld", kCorrupt, what, (long long)n);
            refuse(b);
        }
        return n;
    }
    // Reads a type word and then the payload that the type implies; null has none. A type that is
    // not handled has to end the reading, since the size of its payload is not known and it could
    // not be skipped.
    SQObjectPtr Object() {
        uint32_t t = U32();
        switch (t) {
        case cnut::kNull: return SQObjectPtr();
        case cnut::kInteger: return SQObjectPtr(Int());
        case cnut::kFloat: {
            SQFloat f;
            Bytes(&f, sizeof f);
            return SQObjectPtr(f);
        }
        case cnut::kBool: {
            // A bool takes a whole integer in the stream, not one byte.
            SQInteger b = Int();
            if (b != 0 && b != 1) refuse(std::string(kCorrupt) + ": a bool other than true and false");
            return SQObjectPtr(b != 0);
        }
        case cnut::kString: {
            SQInteger len = Int();
            // Must precede the loop, which compares unsigned values: a length of -1 would become
            // the largest unsigned number there.
            if (len < 0) refuse(std::string(kCorrupt) + ": a string of negative length");
            // read as it comes: a length the stream cannot hold fails at its end
            _text.clear();
            // A string of 10000 characters is read as 4096, 4096 and 1808. With length 0 the loop
            // does not run and the empty buffer makes an empty string.
            while ((SQUnsignedInteger)_text.size() < (SQUnsignedInteger)len) {
                size_t n = (size_t)std::min<SQUnsignedInteger>(kStringChunk, (SQUnsignedInteger)len - _text.size());
                size_t at = _text.size();
                _text.resize(at + n);
                Bytes(&_text[at], (SQInteger)n);
            }
            // _text is shared by all strings of the stream and overwritten by the next one, so the
            // string object is made here. The length is handed over, so a zero character inside
            // the text does not end it.
            return SQObjectPtr(_ss->Str(_text.data(), len));
        }
        default: {
            const char *name = nullptr;
            // The top byte of a type word holds flags, and the mask drops it: 0x05000002 gives
            // 0x02. The names of the five accepted types are reached when the low bits match but
            // the flags differ from the expected word.
            switch (t & 0x00FFFFFF) {
            case 0x01: name = "null"; break;
            case 0x02: name = "integer"; break;
            case 0x04: name = "float"; break;
            case 0x08: name = "bool"; break;
            case 0x10: name = "string"; break;
            case 0x20: name = "table"; break;
            case 0x40: name = "array"; break;
            case 0x80: name = "userdata"; break;
            case 0x100: case 0x200: case 0x2000: name = "function"; break;
            case 0x400: name = "generator"; break;
            case 0x800: name = "userpointer"; break;
            case 0x1000: name = "thread"; break;
            case 0x4000: name = "class"; break;
            case 0x8000: name = "instance"; break;
            case 0x10000: name = "weakref"; break;
            case 0x20000: name = "outer"; break;
            default: break;
            }
            refuse(std::string("cannot serialize a ") + (name ? name : "(null)"));
        }
        }
    }

private:
    SQSharedState *_ss;
    SQREADFUNC _read;
    SQUserPointer _up;
    std::string _text;
};

// Reads one function record, its nested functions included, and returns it with the caller as
// owner. The nested records lie before the stack size, generator flag and varargs flag of the
// function around them. A child's outer values and default values are limited by the parent's
// stack size, which is why they cannot be checked here and wait until the tree is complete.
std::unique_ptr<RawFunc> read_func(Stream &s, int depth, const std::string &parent, size_t index) {
    if (depth > kMaxDepth) refuse(std::string(kCorrupt) + ": functions nested too deeply");
    auto f = std::make_unique<RawFunc>();
    s.Tag(cnut::kPartTag);
    f->sourcename = s.Object();
    f->name = s.Object();
    // The name may still be any storable object here, since its type is checked in the next pass;
    // whatever is not a string shows as "(anonymous)".
    if (depth == 0) {
        f->path = sqtype(f->name) == OT_STRING ? _stringval(f->name) : "(anonymous)";
    } else {
        char b[32];
        // The position among the siblings keeps functions of the same name apart in messages: the
        // third function inside main, named adder, becomes "main/2:adder".
        std::snprintf(b, sizeof b, "/%lld:", (long long)index);
        f->path = parent + b + (sqtype(f->name) == OT_STRING ? _stringval(f->name) : "(anonymous)");
    }
    s.Tag(cnut::kPartTag);
    static const char *const names[8] = {"literal", "parameter", "outer value", "local info",
                                         "line info", "default value", "instruction", "function"};
    // The eight counts stand together ahead of the sections. The index used here is the one that
    // the loops below use, so the order of names and the order of the loops belong together.
    for (int i = 0; i < 8; i++) f->counts[i] = s.Count(names[i]);
    s.Tag(cnut::kPartTag);
    for (SQInteger i = 0; i < f->counts[0]; i++) f->literals.push_back(s.Object());
    s.Tag(cnut::kPartTag);
    for (SQInteger i = 0; i < f->counts[1]; i++) f->params.push_back(s.Object());
    s.Tag(cnut::kPartTag);
    for (SQInteger i = 0; i < f->counts[2]; i++) {
        RawOuter o;
        o.kind = (uint32_t)s.UInt();  // the low half: the writer leaves the rest uninitialised
        o.src = s.Object();
        o.name = s.Object();
        f->outers.push_back(std::move(o));
    }
    s.Tag(cnut::kPartTag);
    for (SQInteger i = 0; i < f->counts[3]; i++) {
        RawLocal l;
        l.name = s.Object();
        l.reg = s.UInt();
        l.start = s.UInt();
        l.end = s.UInt();
        f->locals.push_back(std::move(l));
    }
    s.Tag(cnut::kPartTag);
    for (SQInteger i = 0; i < f->counts[4]; i++) {
        SQLineInfo li;
        li._line = s.Int();
        li._op = s.Int();
        f->lines.push_back(li);
    }
    s.Tag(cnut::kPartTag);
    for (SQInteger i = 0; i < f->counts[5]; i++) f->defaults.push_back(s.Int());
    s.Tag(cnut::kPartTag);
    for (SQInteger i = 0; i < f->counts[6]; i++) {
        unsigned char b[8];
        s.Bytes(b, 8);
        SQInstruction ins;
        // The operands are not stored in numeric order: arg1 fills bytes 0 to 3, then come op,
        // arg0, arg2 and arg3. On a little-endian machine the bytes 05 00 00 00 01 02 00 00 are
        // LOAD into register 2 of literal 5.
        std::memcpy(&ins._arg1, b, 4);
        ins.op = b[4];
        ins._arg0 = b[5];
        ins._arg2 = b[6];
        ins._arg3 = b[7];
        f->code.push_back(ins);
    }
    s.Tag(cnut::kPartTag);
    for (SQInteger i = 0; i < f->counts[7]; i++) f->funcs.push_back(read_func(s, depth + 1, f->path, (size_t)i));
    // These last three fields have no tag before them; they follow directly on the last nested
    // record, or on the section's tag when there is none.
    f->stacksize = s.Int();
    s.Bytes(&f->generator, 1);
    f->varparams = s.Int();
    return f;
}

// ---------------------------------------------------------------------------------------------
// Pass 2: checks. Everything the library's instructions would take on trust.

class Checker {
public:
    // Keeps references, so both records must outlive the checker. parent is null for the top-level
    // function and for no other.
    Checker(const RawFunc &f, const RawFunc *parent) : _f(f), _parent(parent), _n((SQInteger)f.code.size()) {}

    // Each step relies on the one before. CheckRecord proves that there is at least one
    // instruction and that the stack size is in range, CheckInstruction proves the operands and
    // jump destinations, and CheckTraps then follows those jumps without testing them again.
    void Run() {
        CheckRecord();
        for (SQInteger pc = 0; pc < _n; pc++) CheckInstruction(pc);
        CheckTraps();
    }

private:
    const RawFunc &_f;
    const RawFunc *_parent;
    SQInteger _n;
    // The instruction that Fail names in its message; -1 while the record as a whole is being
    // checked.
    SQInteger _pc = -1;

    // The format attribute counts the hidden object argument as 1, hence 2 and 3. A detail longer
    // than 199 characters is cut, while the function's path is added outside the buffer and stays
    // complete.
    [[noreturn]] void Fail(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
        char detail[200];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(detail, sizeof detail, fmt, ap);
        va_end(ap);
        std::string m = std::string(kCorrupt) + ": function " + _f.path;
        if (_pc >= 0) m += ", instruction " + std::to_string(_pc);
        refuse(m + ": " + detail);
    }

    void CheckRecord() {
        const RawFunc &f = _f;
        SQInteger np = (SQInteger)f.params.size();
        if (sqtype(f.sourcename) != OT_STRING && sqtype(f.sourcename) != OT_NULL) Fail("source name is not a string");
        if (sqtype(f.name) != OT_STRING && sqtype(f.name) != OT_NULL) Fail("name is not a string");
        if (f.stacksize < 1 || f.stacksize > SQ_MAX_REGISTERS) Fail("stack size %lld", (long long)f.stacksize);
        if (np < 1) Fail("no parameters ('this' is missing)");
        if (np > f.stacksize) Fail("%lld parameters in a frame of %lld", (long long)np, (long long)f.stacksize);
        for (const SQObjectPtr &p : f.params)
            if (sqtype(p) != OT_STRING) Fail("a parameter name is not a string");
        if (f.generator > 1) Fail("generator flag %d", f.generator);
        if (f.varparams != 0 && f.varparams != 1) Fail("varparams flag %lld", (long long)f.varparams);
        if (f.varparams) {
            const SQObjectPtr &last = f.params.back();
            // The string access relies on the loop above, which has proved that each parameter
            // name is a string. Two parameters are the least possible: 'this' and 'vargv'.
            if (np < 2 || std::strcmp(_stringval(last), "vargv") != 0) Fail("varargs without 'vargv'");
            if (!f.defaults.empty()) Fail("both varargs and default values");
        }
        // 'this' cannot have a default value, so a function with three stored parameters may have
        // two at most.
        if ((SQInteger)f.defaults.size() > np - 1) Fail("%lld default values for %lld parameters", (long long)f.defaults.size(), (long long)np);
        for (const SQObjectPtr &l : f.literals)
            if (sqtype(l) == OT_NULL) Fail("a null literal");
        // Has to come before the loop over the outer values, which reads _parent without a test:
        // for the top-level function the list is now known to be empty.
        if (!_parent && !f.outers.empty()) Fail("outer values in the top-level function");
        for (long long i = 0; i < (long long)f.outers.size(); i++) {
            const RawOuter &o = f.outers[(size_t)i];
            if (sqtype(o.name) != OT_STRING) Fail("outer value %lld: name is not a string", i);
            if (sqtype(o.src) != OT_INTEGER) Fail("outer value %lld: source is not an integer", i);
            SQInteger src = _integer(o.src);
            // The same number is measured against different limits. Source 5 needs a frame of at
            // least six registers in the enclosing function when the kind is local, and at least
            // six outer values there when it is outer.
            if (o.kind == cnut::kOuterLocal) {
                if (src < 0 || src >= _parent->stacksize) Fail("outer value %lld: register %lld of the enclosing frame (stack size %lld)", i, (long long)src, (long long)_parent->stacksize);
            } else if (o.kind == cnut::kOuterOuter) {
                if (src < 0 || src >= (SQInteger)_parent->outers.size()) Fail("outer value %lld: outer %lld of the enclosing function (it has %lld)", i, (long long)src, (long long)_parent->outers.size());
            } else {
                Fail("outer value %lld: unknown kind %u", i, o.kind);
            }
        }
        for (long long i = 0; i < (long long)f.defaults.size(); i++) {
            // the top-level closure's default values are null, read from nowhere
            if (_parent && (f.defaults[(size_t)i] < 0 || f.defaults[(size_t)i] >= _parent->stacksize))
                Fail("default value %lld: register %lld of the enclosing frame", i, (long long)f.defaults[(size_t)i]);
        }
        for (long long i = 0; i < (long long)f.locals.size(); i++) {
            const RawLocal &l = f.locals[(size_t)i];
            if (sqtype(l.name) != OT_STRING) Fail("local info %lld: name is not a string", i);
            if (l.reg >= (SQUnsignedInteger)f.stacksize) Fail("local info %lld: register %llu outside the frame", i, (unsigned long long)l.reg);
            // A bound equal to _n is accepted because Translator's position map has one entry more
            // than there are instructions.
            if (l.start > (SQUnsignedInteger)_n || l.end > (SQUnsignedInteger)_n) Fail("local info %lld: instructions outside the code", i);
        }
        if (f.lines.empty()) Fail("no line infos");
        // Starting from 0 also refuses a negative position. Equal neighbours pass, as does a
        // position just past the last instruction. Translation maps positions without reversing
        // them, so the list stays in order.
        SQInteger last = 0;
        for (long long i = 0; i < (long long)f.lines.size(); i++) {
            if (f.lines[(size_t)i]._op < last || f.lines[(size_t)i]._op > _n) Fail("line info %lld: instruction %lld out of order", i, (long long)f.lines[(size_t)i]._op);
            last = f.lines[(size_t)i]._op;
        }
        // CheckTraps starts at instruction 0 without asking whether it exists.
        if (_n < 1) Fail("no instructions");
        if (f.funcs.size() != (size_t)f.counts[7]) Fail("function count");
    }

    void Reg(SQInteger r, const char *what) {
        // The register arrives as a full SQInteger, so a negative arg1 is refused here before
        // anything uses it as an index.
        if (r < 0 || r >= _f.stacksize) Fail("%s register %lld outside the frame (stack size %lld)", what, (long long)r, (long long)_f.stacksize);
    }
    // Targets the engine reads as "no register" when they are 255 (only RETURN and YIELD can
    // name register 255 as their value, through REGWIDE).
    void Kept(SQInteger r) {
        if (r == NOREG) Fail("register 255 as the target of an instruction that can discard its result");
    }
    void Tgt(SQInteger r) {
        // For instructions whose result may be unwanted: 255 means that there is no target, and
        // any other number must lie in the frame.
        if (r != NOREG) Reg(r, "target");
    }
    void Lit(SQInteger k) {
        if (k < 0 || k >= (SQInteger)_f.literals.size()) Fail("literal %lld out of range (there are %lld)", (long long)k, (long long)_f.literals.size());
    }
    // (in 64 bits: an offset near the int32 limits overflows a 32-bit SQInteger)
    SQInteger Dest(SQInteger pc, SQInt32 off) {
        // Offsets count from the instruction after the jump. From instruction 10, offset 0 leads
        // to 11 and offset -3 to 8.
        int64_t d = (int64_t)pc + 1 + (int64_t)off;
        if (d < 0 || d >= (int64_t)_n) Fail("jump to %lld outside the function", (long long)d);
        // The second half of a foreach yields no engine instruction of its own and has meaning
        // only directly after its first half, so no jump may name it.
        if (_f.code[(size_t)d].op == cnut::POSTFOREACH) Fail("jump into a foreach");
        return (SQInteger)d;
    }
    // Conditional jumps go forward (every loop closes with a JMP, where the engine notices a
    // stop request and charges the budget).
    SQInteger Forward(SQInteger pc, SQInt32 off) {
        if (off < 0) Fail("conditional jump backwards");
        return Dest(pc, off);
    }
    void Step(unsigned char a3) {
        // The byte is a signed step: 0x01 is +1 and 0xFF is -1. Translator has a flag for counting
        // down and no way to express another step.
        if (a3 != 0x01 && a3 != 0xFF) Fail("increment by %d", (int)(signed char)a3);
    }
    void CmpCode(unsigned char c) {
        if (c != cnut::CMP_G && c != cnut::CMP_GE && c != cnut::CMP_L && c != cnut::CMP_LE && c != cnut::CMP_3W)
            Fail("comparison code %d", c);
    }

    // Checks each operand for the role it plays in this instruction, so the same field may be a
    // register in one case, a literal index or a jump offset in another. Translate must not use an
    // operand in a role that is not proved here. An opcode without a case is refused, which is why
    // Translate can ignore unknown ones.
    void CheckInstruction(SQInteger pc) {
        _pc = pc;
        const SQInstruction &i = _f.code[(size_t)pc];
        const SQInteger a0 = i._arg0, a1 = i._arg1, a2 = i._arg2, a3 = i._arg3;
        const SQInteger n = _f.stacksize;
        switch (i.op) {
        case cnut::LINE: break;
        case cnut::LOAD: Reg(a0, "target"); Lit(a1); break;
        case cnut::LOADINT: case cnut::LOADFLOAT: case cnut::LOADBOOL: case cnut::LOADROOT: case cnut::GETBASE:
            // The other operands of this group are immediate values or unused, and no index is
            // formed from them.
            Reg(a0, "target");
            break;
        case cnut::DLOAD: Reg(a0, "target"); Lit(a1); Reg(a2, "target"); Lit(a3); break;
        case cnut::TAILCALL: case cnut::CALL:
            // Targets 0x80..0xFE are registers: the library's compiler writes them in frames of
            // more than 128 registers (its VM reads them as negative for script functions only).
            if (i.op == cnut::TAILCALL) {
                // as the compiler writes it: the frame's result is the call's (the engine's tail
                // call returns whatever it called, the library's goes on after a native)
                const SQInstruction *next = pc + 1 < _n ? &_f.code[(size_t)pc + 1] : nullptr;
                // A tail call into register 3 passes when the next instruction is a RETURN that
                // has a value and takes it from register 3.
                if (a0 == NOREG || !next || next->op != cnut::RETURN || next->_arg0 == NOREG || next->_arg1 != a0)
                    Fail("a tail call whose result is not returned");
            }
            Tgt(a0);
            Reg(a1, "callee");
            // a3 counts the arguments with 'this' included, and a2 is the register of the first.
            // With a2 = 5 and a3 = 3 the call uses registers 5 to 7, so the frame needs at least
            // eight.
            if (a3 < 1) Fail("a call without 'this'");
            if (a2 + a3 > n) Fail("call arguments outside the frame");
            break;
        case cnut::PREPCALL: Reg(a0, "target"); Reg(a1, "key"); Reg(a2, "object"); Reg(a3, "this"); break;
        case cnut::PREPCALLK: Reg(a0, "target"); Lit(a1); Reg(a2, "object"); Reg(a3, "this"); break;
        case cnut::GETK: Reg(a0, "target"); Lit(a1); Reg(a2, "object"); break;
        case cnut::MOVE: case cnut::NEG: case cnut::NOT: case cnut::BWNOT: case cnut::CLONE: case cnut::TYPEOF:
        case cnut::RESUME:
            Reg(a0, "target");
            Reg(a1, "source");
            if (i.op == cnut::RESUME) Kept(a0);
            break;
        case cnut::NEWSLOT: case cnut::SET: Tgt(a0); Reg(a1, "object"); Reg(a2, "key"); Reg(a3, "value"); break;
        case cnut::DELETE: case cnut::GET: case cnut::EXISTS: case cnut::INSTANCEOF:
            Reg(a0, "target");
            Reg(a1, "object");
            Reg(a2, "key");
            if (i.op == cnut::DELETE) Kept(a0);
            break;
        case cnut::EQ: case cnut::NE:
            Reg(a0, "target");
            Reg(a2, "left");
            // A nonzero a3 turns a1 from a register into a literal index.
            if (a3 != 0) Lit(a1);
            else Reg(a1, "right");
            break;
        case cnut::ADD: case cnut::SUB: case cnut::MUL: case cnut::DIV: case cnut::MOD:
            Reg(a0, "target");
            Reg(a1, "right");
            Reg(a2, "left");
            break;
        case cnut::BITW:
            Reg(a0, "target");
            Reg(a1, "right");
            Reg(a2, "left");
            // Code 1 does not exist: the values go from 0 directly to 2 and on to 6.
            if (a3 != cnut::BW_AND && (a3 < cnut::BW_OR || a3 > cnut::BW_USHR)) Fail("bitwise code %lld", (long long)a3);
            break;
        case cnut::CMP:
            Reg(a0, "target");
            Reg(a1, "right");
            Reg(a2, "left");
            CmpCode((unsigned char)a3);
            break;
        case cnut::RETURN:
            // a0 only says whether there is a value, so a1 is left unchecked when nothing is
            // returned.
            if (a0 != NOREG) Reg(a1, "returned");
            break;
        case cnut::LOADNULLS:
            Reg(a0, "target");
            // The sum is formed in 64 bits because a count near the int32 limit plus a0 could
            // overflow a 32-bit SQInteger and slip below n. A count of 0 passes and clears
            // nothing.
            if (a1 < 0 || (int64_t)a0 + (int64_t)a1 > (int64_t)n) Fail("nulls outside the frame");
            break;
        case cnut::DMOVE: Reg(a0, "target"); Reg(a1, "source"); Reg(a2, "target"); Reg(a3, "source"); break;
        case cnut::JMP: Dest(pc, i._arg1); break;
        case cnut::JZ: Reg(a0, "tested"); Forward(pc, i._arg1); break;
        case cnut::JCMP:
            Reg(a0, "right");
            Reg(a2, "left");
            CmpCode((unsigned char)a3);
            Forward(pc, i._arg1);
            break;
        case cnut::AND: case cnut::OR: Reg(a0, "target"); Reg(a2, "tested"); Forward(pc, i._arg1); break;
        case cnut::SETOUTER:
            Tgt(a0);
            Reg(a2, "source");
            if (a1 < 0 || a1 >= (SQInteger)_f.outers.size()) Fail("outer value %lld out of range", (long long)a1);
            break;
        case cnut::GETOUTER:
            Reg(a0, "target");
            if (a1 < 0 || a1 >= (SQInteger)_f.outers.size()) Fail("outer value %lld out of range", (long long)a1);
            break;
        case cnut::NEWOBJ:
            Reg(a0, "target");
            if (a3 == cnut::NOT_CLASS) {
                // -1 stands for a class without a base, and 255 in a2 for one without attributes;
                // neither is a register.
                if (a1 != -1) Reg(a1, "base class");
                if (a2 != NOREG) Reg(a2, "attributes");
            } else if (a3 == cnut::NOT_TABLE || a3 == cnut::NOT_ARRAY) {
                // each element needs an instruction of its own
                if (a1 < 0 || a1 > _n) Fail("size hint %lld", (long long)a1);
            } else {
                Fail("object kind %lld", (long long)a3);
            }
            break;
        case cnut::APPENDARRAY:
            Reg(a0, "array");
            switch (a2) {
            case cnut::AAT_STACK: Reg(a1, "value"); break;
            case cnut::AAT_LITERAL: Lit(a1); break;
            case cnut::AAT_INT: case cnut::AAT_FLOAT: break;
            case cnut::AAT_BOOL:
                if (a1 != 0 && a1 != 1) Fail("a bool other than true and false");
                break;
            default: Fail("append kind %lld", (long long)a2);
            }
            break;
        case cnut::COMPARITH:
            Reg(a0, "target");
            // a1 packs two registers of 16 bits each: 0x00030005 means object 3 and value 5. Going
            // through uint32_t fills the shift with zeros even when a1 is negative.
            Reg((SQInteger)(((uint32_t)a1 >> 16) & 0xFFFF), "object");
            Reg(a1 & 0xFFFF, "value");
            Reg(a2, "key");
            if (a3 != '+' && a3 != '-' && a3 != '*' && a3 != '/' && a3 != '%') Fail("compound operator %lld", (long long)a3);
            break;
        case cnut::INC: case cnut::PINC:
            Reg(a0, "target");
            Kept(a0);
            Reg(a1, "object");
            Reg(a2, "key");
            Step((unsigned char)a3);
            break;
        case cnut::INCL: Reg(a1, "local"); Step((unsigned char)a3); break;
        case cnut::PINCL: Reg(a0, "target"); Kept(a0); Reg(a1, "local"); Step((unsigned char)a3); break;
        case cnut::CLOSURE:
            Reg(a0, "target");
            if (a1 < 0 || a1 >= (SQInteger)_f.funcs.size()) Fail("function %lld out of range", (long long)a1);
            break;
        case cnut::YIELD:
            if (!_f.generator) Fail("yield outside a generator");
            // As with RETURN, a0 is a flag and the yielded register is in a1.
            if (a0 != NOREG) Reg(a1, "yielded");
            if (a2 > n) Fail("yield keeps %lld registers", (long long)a2);
            break;
        case cnut::FOREACH: {
            Reg(a0, "container");
            // The loop uses three registers in a row from a2 on: with a2 = 4 these are 4, 5 and 6,
            // so the frame needs at least seven.
            if (a2 + 3 > n) Fail("foreach registers outside the frame");
            SQInteger exit = Dest(pc, i._arg1);
            const SQInstruction *post = pc + 1 < _n ? &_f.code[(size_t)pc + 1] : nullptr;
            // Both halves carry the same registers and, as it works out, the same offset. For a
            // FOREACH at 10 with offset 20 the exit is 31; the second half at 11 must satisfy 11 +
            // arg1 = 31, so its arg1 is 20 as well.
            if (!post || post->op != cnut::POSTFOREACH || post->_arg0 != i._arg0 || post->_arg2 != i._arg2 ||
                pc + 1 + (SQInteger)post->_arg1 != exit)
                Fail("foreach without its second half");
            break;
        }
        case cnut::POSTFOREACH:
            // Its registers and offset need no check of their own: the FOREACH directly before it
            // has compared them with its own checked ones.
            if (pc < 1 || _f.code[(size_t)pc - 1].op != cnut::FOREACH) Fail("foreach without its first half");
            break;
        case cnut::PUSHTRAP: Reg(a0, "error target"); Dest(pc, i._arg1); break;
        case cnut::POPTRAP: break;  // counted in CheckTraps
        case cnut::THROW: Reg(a0, "thrown"); break;
        case cnut::NEWSLOTA:
            // a0 is a set of flags here and not a target; any bit beyond the two known ones is
            // refused.
            if (a0 & ~(cnut::kNewSlotAttrs | cnut::kNewSlotStatic)) Fail("member flags 0x%02llX", (unsigned long long)a0);
            Reg(a1, "class");
            Reg(a2, "key");
            Reg(a3, "value");
            // The attributes lie one register below the key. With the key in register 0 this asks
            // for register -1, which Reg refuses.
            if (a0 & cnut::kNewSlotAttrs) Reg(a2 - 1, "attributes");
            break;
        case cnut::CLOSE: Reg(a1, "first closed"); break;
        default: Fail("opcode 0x%02X out of range", i.op);
        }
        _pc = -1;
    }

    // Protected regions along every path: POPTRAP never drops more than were pushed, each
    // instruction is reached with one count, and no path runs past the last instruction.
    void CheckTraps() {
        // -1 marks an instruction not reached yet. An instruction enters the work list when its
        // count is first set, so each is walked at most once and loops in the code end the walk. A
        // list is used in place of recursion because a path can be as long as the code.
        // Instructions that no path reaches keep -1 and are not judged.
        std::vector<SQInteger> depth((size_t)_n, -1);
        std::vector<SQInteger> work;
        auto reach = [&](SQInteger from, SQInteger to, SQInteger d) {
            // Running off the end is reported at the instruction that did it, whereas two
            // different counts are reported at the place where the paths meet.
            _pc = from;
            if (to >= _n) Fail("the code runs past its end");
            if (depth[(size_t)to] == -1) {
                depth[(size_t)to] = d;
                work.push_back(to);
            } else if (depth[(size_t)to] != d) {
                _pc = to;
                Fail("reached with %lld and with %lld protected regions", (long long)depth[(size_t)to], (long long)d);
            }
        };
        depth[0] = 0;
        work.push_back(0);
        while (!work.empty()) {
            SQInteger pc = work.back();
            work.pop_back();
            const SQInstruction &i = _f.code[(size_t)pc];
            SQInteger d = depth[(size_t)pc];
            // jumps were checked: their destinations lie in the code
            SQInteger dest = 0;
            switch (i.op) {
            case cnut::JMP: case cnut::JZ: case cnut::JCMP: case cnut::AND: case cnut::OR: case cnut::FOREACH:
            case cnut::POSTFOREACH: case cnut::PUSHTRAP:
                dest = (SQInteger)((int64_t)pc + 1 + (int64_t)i._arg1);
                break;
            default: break;
            }
            switch (i.op) {
            // Both end the path. Where a thrown value lands is covered already, by the second edge
            // of the PUSHTRAP that protects the region.
            case cnut::RETURN: case cnut::THROW: break;
            case cnut::JMP: reach(pc, dest, d); break;
            case cnut::JZ: case cnut::JCMP: case cnut::AND: case cnut::OR: case cnut::FOREACH:
                reach(pc, pc + 1, d);
                reach(pc, dest, d);
                break;
            case cnut::POSTFOREACH:
                reach(pc, pc + 1, d);
                // The second half's offset is one too far when counted like a jump. At 11 with
                // offset 20, dest is 32, while the loop's exit is 31.
                reach(pc, dest - 1, d);
                break;
            case cnut::PUSHTRAP:
                // The code after the push runs with one region more. The handler is entered with
                // the count from before the push, since the region is gone once its error has been
                // caught.
                reach(pc, pc + 1, d + 1);
                reach(pc, dest, d);
                break;
            case cnut::POPTRAP:
                _pc = pc;
                // One POPTRAP may drop several regions. With d = 2 the counts 1 and 2 pass; 0 and
                // 3 are refused.
                if (i._arg0 < 1 || i._arg0 > d) Fail("drops %d of %lld protected regions", i._arg0, (long long)d);
                reach(pc, pc + 1, d - i._arg0);
                break;
            default: reach(pc, pc + 1, d); break;
            }
        }
        _pc = -1;
    }
};

// Parent before children: a child's check measures against the parent's stack size and outer
// values, which by then have passed their own.
void check_tree(const RawFunc &f, const RawFunc *parent) {
    Checker(f, parent).Run();
    for (const auto &sub : f.funcs) check_tree(*sub, &f);
}

// ---------------------------------------------------------------------------------------------
// Pass 3: the engine's instructions. One library instruction becomes zero (the second half of
// a foreach), one or a few; jumps, line infos and local infos follow the new positions.
// Translations that need a value in a register of their own use scratch registers above the
// function's frame. Such registers must not keep values the library would not keep (their
// release is visible through weak references): what a translation leaves there as an object is
// cleared at once, and what a callee's frame left there after each call.

class Translator {
public:
    explicit Translator(const RawFunc &f) : _f(f) {}

    // Fills p from the record and is meant for one call per Translator, since the finished code is
    // moved out of _out. Both refusals come before p is touched.
    void Run(SQFunctionProto *p) {
        const SQInteger n = (SQInteger)_f.code.size();
        _s = _f.stacksize;
        // first to learn whether scratch registers are needed, then for good
        for (int pass = 0; pass < 2; pass++) {
            // _scratch is deliberately not reset along with these. The second round must know from
            // its first instruction how many scratch registers the whole function needs, because
            // ClearScratch clears that many and an early clear would otherwise miss registers
            // first claimed further down.
            _out.clear();
            _fixes.clear();
            _map.assign((size_t)n + 1, 0);
            _hasline = false;
            // Clearing after calls waits for the second round: during the first, a call may be
            // translated before the instruction that turns out to need a scratch register.
            _clearcalls = pass == 1 && _scratch > 0;
            for (SQInteger pc = 0; pc < n; pc++) {
                // Holds the place of the first engine instruction for each library instruction.
                // One that yields nothing shares its place with the next, and entry n is the end
                // of the code.
                _map[(size_t)pc] = _out.size();
                Translate(pc);
            }
            _map[(size_t)n] = _out.size();
            if (_scratch == 0) break;
        }
        for (const Fix &fx : _fixes) {
            // Offsets count from the instruction after the jump here too: a jump at position 12
            // whose destination landed at 20 gets 20 - 13 = 7. This has to wait until the map is
            // complete, as a forward jump's destination has no position while the jump is being
            // written.
            SQInteger off = (SQInteger)_map[(size_t)fx.dest] - (SQInteger)(fx.at + 1);
            _out[fx.at]._arg1 = (SQInt32)off;
        }
        SQInteger stack = _f.stacksize + _scratch;
        // The frame itself was within the limit, but the scratch registers count as well: a
        // function with a full frame passes only if no translation needed one.
        if (stack > SQ_MAX_REGISTERS) refuse(std::string(kCorrupt) + ": function " + _f.path + ": too many registers");
        // Keeps each offset narrowed above within SQInt32; a longer function is refused before its
        // code is handed on.
        if (_out.size() > (size_t)INT32_MAX / 2) refuse(std::string(kCorrupt) + ": function " + _f.path + ": too long");

        p->_sourcename = _f.sourcename;
        p->_name = _f.name;
        p->_instructions = std::move(_out);
        p->_literals = _f.literals;
        p->_parameters = _f.params;
        for (const RawOuter &o : _f.outers) {
            SQOuterVarInfo ov;
            ov._name = o.name;
            // Register numbers carry over unchanged, because scratch registers are added above the
            // frame and move nothing in it.
            ov._src = _integer(o.src);
            ov._type = o.kind == cnut::kOuterLocal ? otLOCAL : otOUTER;
            p->_outervalues.push_back(std::move(ov));
        }
        // Taken from the prototype, since _out has been moved away by now.
        const SQUnsignedInteger total = (SQUnsignedInteger)p->_instructions.size();
        for (const RawLocal &l : _f.locals) {
            SQLocalVarInfo lv;
            lv._name = l.name;
            lv._pos = l.reg;
            // The end is found by looking at the next library instruction and stepping back one.
            // If a local ends at instruction 4 and instruction 5 starts at position 9, its last
            // position is 8.
            lv._start_op = (SQUnsignedInteger)_map[(size_t)l.start];
            // through the last engine instruction of the library's last one
            lv._end_op = l.end < (SQUnsignedInteger)n ? (SQUnsignedInteger)_map[(size_t)l.end + 1] - 1 : total;
            if (l.end < l.start) {  // never live
                // The range from 1 to 0 contains no position.
                lv._start_op = 1;
                lv._end_op = 0;
            }
            p->_localvarinfos.push_back(std::move(lv));
        }
        for (const SQLineInfo &li : _f.lines) p->_lineinfos.push_back(SQLineInfo{li._line, (SQInteger)_map[(size_t)li._op]});
        p->_defaultparams = _f.defaults;
        p->_stacksize = stack;
        p->_bgenerator = _f.generator != 0;
        p->_varparams = _f.varparams != 0;
        // True once the code has held at least one LINE instruction, whatever the line infos say.
        p->_debuginfo = _hasline;
        p->_bodyline = 0;  // the entry line is line info 0's
        SQInteger nparams = (SQInteger)p->_parameters.size();
        if (!p->_bgenerator && !p->_varparams && p->_stacksize >= nparams) p->_plainargs = nparams;
    }

private:
    struct Fix {
        // Position of the jump in _out whose offset is still to be set.
        size_t at;
        SQInteger dest;  // the library's instruction index
    };
    const RawFunc &_f;
    SQInteger _s = 0;        // first scratch register
    // A high-water mark for the function: it grows in Scratch and is not lowered.
    SQInteger _scratch = 0;  // scratch registers used
    bool _clearcalls = false;
    bool _hasline = false;
    std::vector<SQInstruction> _out;
    std::vector<size_t> _map;
    std::vector<Fix> _fixes;

    void E(unsigned char op, SQInteger a0 = 0, SQInteger a1 = 0, SQInteger a2 = 0, SQInteger a3 = 0) {
        _out.emplace_back(op, a0, a1, a2, a3);
    }
    // RETURN/YIELD: the library's a0 says whether a1 holds the value; register 255 goes
    // through REGWIDE, since A == 255 is "no value" to the engine
    void Wide(unsigned char op, SQInteger a0, SQInteger a1) {
        // Returning register 7 gives a RETURN with A = 7. Returning register 300 gives A = 255
        // with 300 in the second operand and REGWIDE in the third, and no value gives A = 255
        // alone.
        if (a0 == NOREG) E(op, NOREG);
        else if (a1 >= NOREG) E(op, NOREG, a1, REGWIDE);
        else E(op, a1);
    }
    // a jump to the library's instruction dest (its offset set once all positions are known)
    void J(unsigned char op, SQInteger a0, SQInteger dest, SQInteger a2 = 0, SQInteger a3 = 0) {
        // Must be recorded before E appends, while the size of _out is still the index the jump
        // will get. Short jumps inside one translation do not come this way, as their offsets are
        // known at once.
        _fixes.push_back(Fix{_out.size(), dest});
        E(op, a0, 0, a2, a3);
    }
    SQInteger Scratch(SQInteger k) {
        // k counts from 0. In a frame of ten registers Scratch(1) returns register 11 and makes
        // the count at least two.
        if (_scratch < k + 1) _scratch = k + 1;
        return _s + k;
    }
    void ClearScratch() { E(OP_LOADNULLS, _s, _scratch); }
    static unsigned char Cmp(unsigned char c) {
        switch (c) {
        case cnut::CMP_G: return CMP_G;
        case cnut::CMP_GE: return CMP_GE;
        case cnut::CMP_L: return CMP_L;
        case cnut::CMP_LE: return CMP_LE;
        // CMP_3W is the one code that gets here, since CmpCode has refused the rest.
        default: return CMP_3W;
        }
    }
    static unsigned char Bitw(unsigned char c) {
        switch (c) {
        case cnut::BW_AND: return BW_AND;
        case cnut::BW_OR: return BW_OR;
        case cnut::BW_XOR: return BW_XOR;
        case cnut::BW_SHL: return BW_SHIFTL;
        case cnut::BW_SHR: return BW_SHIFTR;
        default: return BW_USHIFTR;
        }
    }
    static unsigned char Arith(SQInteger ch) {
        switch (ch) {
        case '+': return OP_ADD;
        case '-': return OP_SUB;
        case '*': return OP_MUL;
        case '/': return OP_DIV;
        // Stands for '%': the checks on COMPARITH let no sixth operator through.
        default: return OP_MOD;
        }
    }
    // GET flags and SET flags of an object register: register 0 falls back to the root table
    static unsigned char GetF(SQInteger obj) { return obj == 0 ? GETF_ROOTFALLBACK : 0; }
    static unsigned char SetF(SQInteger obj) { return obj == 0 ? SETF_ROOTFALLBACK : 0; }

    // Appends the engine's form of one library instruction. It runs once or twice for the same pc
    // and must ask for the same scratch registers both times. Where one instruction becomes
    // several, no step may overwrite a register that a later step still reads, because the target
    // can be the same register as an operand.
    void Translate(SQInteger pc) {
        const SQInstruction &i = _f.code[(size_t)pc];
        const SQInteger a0 = i._arg0, a1 = i._arg1, a2 = i._arg2, a3 = i._arg3;
        // a jump's destination (checked); meaningless for the others
        const SQInteger dest = (SQInteger)((int64_t)pc + 1 + (int64_t)a1);
        switch (i.op) {
        case cnut::LINE: _hasline = true; E(OP_LINE, 0, a1); break;
        case cnut::LOAD: E(OP_LOAD, a0, a1); break;
        case cnut::LOADINT: E(OP_LOADINT, a0, a1); break;
        case cnut::LOADFLOAT: E(OP_LOADFLOAT, a0, a1); break;
        case cnut::DLOAD: E(OP_LOAD, a0, a1); E(OP_LOAD, a2, a3); break;
        // No clear is added here, since Checker has made sure that the frame returns directly
        // afterwards.
        case cnut::TAILCALL: E(OP_TAILCALL, a0, a1, a2, a3); break;
        case cnut::CALL:
            E(OP_CALL, a0, a1, a2, a3);
            if (_clearcalls) ClearScratch();
            break;
        case cnut::PREPCALL: case cnut::PREPCALLK: {
            // on r0 the fetch falls back to the root table: a GET with the flag, then 'this'
            bool k = i.op == cnut::PREPCALLK;
            if (a2 != 0) {
                E(k ? OP_PREPCALLK : OP_PREPCALL, a0, a1, a2, a3);
            } else if (k && a0 != 0 && a3 == a0 + 1) {
                // This form carries no register for 'this', so it is used only where 'this' goes
                // directly above the fetched function, as with a0 = 5 and a3 = 6.
                E(OP_GETKTHIS, a0, a1, 0, GETF_ROOTFALLBACK);
            } else if (a0 != 0) {
                // The fetch comes first because a3 may be the register that holds the key. It
                // leaves register 0 alone, so the object is still there for the move.
                E(k ? OP_GETK : OP_GET, a0, a1, 0, GETF_ROOTFALLBACK);
                E(OP_MOVE, a3, 0);
            } else {  // the fetch is stored last: r0 is read before
                // With register 0 as the target, a direct fetch would destroy the object before it
                // is copied to a3. So the function waits in the scratch register until the copy is
                // done.
                SQInteger s = Scratch(0);
                E(k ? OP_GETK : OP_GET, s, a1, 0, GETF_ROOTFALLBACK);
                E(OP_MOVE, a3, 0);
                E(OP_MOVE, a0, s);
                ClearScratch();
            }
            break;
        }
        case cnut::GETK: E(OP_GETK, a0, a1, a2, GetF(a2)); break;
        case cnut::MOVE: E(OP_MOVE, a0, a1); break;
        case cnut::NEWSLOT:
            E(OP_NEWSLOT, 0, a1, a2, a3);
            // The value is copied to the target by a separate move, after the slot is written, so
            // a target that is also the object or key register does no harm. Nothing is copied
            // when no result is wanted or the value is already in place.
            if (a0 != NOREG && a0 != a3) E(OP_MOVE, a0, a3);
            break;
        case cnut::DELETE: E(OP_DELETE, a0, a1, a2); break;
        case cnut::SET:
            E(OP_SET, SetF(a1), a1, a2, a3);
            if (a0 != NOREG && a0 != a3) E(OP_MOVE, a0, a3);
            break;
        // The library names the object first and the key second; the engine's GET wants them the
        // other way round, while its SET keeps the library's order.
        case cnut::GET: E(OP_GET, a0, a2, a1, GetF(a1)); break;
        case cnut::EQ: case cnut::NE: {
            unsigned char op = i.op == cnut::EQ ? OP_EQ : OP_NE;
            if (a3 == 0) {
                E(op, a0, a2, a1);
            } else if (a0 != a2) {
                // The target is about to be overwritten anyway and is not the tested register, so
                // it can hold the literal for one instruction.
                E(OP_LOAD, a0, a1);
                E(op, a0, a2, a0);
            } else if (a1 <= 0xFF) {
                // the tested register is the target: a jump on the literal, then the bool
                E(op == OP_EQ ? OP_JNEK : OP_JEQK, a2, 2, a1);
                // For EQ with the jump at position p: unequal goes to p + 3 and loads false; equal
                // loads true at p + 1, and the JMP at p + 2 leads to p + 4, past the false. NE
                // does the same with the opposite jump. The literal's index sits in an 8-bit
                // field, hence the limit of 255 on this form.
                E(OP_LOADBOOL, a0, 1);
                E(OP_JMP, 0, 1);
                E(OP_LOADBOOL, a0, 0);
            } else {
                // Reached for literal 256 and up when the target is also the tested register. The
                // literal may stay in the scratch register without a clear, as the prototype's own
                // literal list holds it in any case.
                SQInteger s = Scratch(0);
                E(OP_LOAD, s, a1);
                E(op, a0, a2, s);
            }
            break;
        }
        case cnut::ADD: E(OP_ADD, a0, a2, a1); break;
        // The library keeps the right operand in a1 and the left in a2, so they change places: a0
        // = 1, a1 = 2, a2 = 3 means r1 = r3 - r2. Subtraction, division and modulo would give
        // other results without this.
        case cnut::SUB: E(OP_SUB, a0, a2, a1); break;
        case cnut::MUL: E(OP_MUL, a0, a2, a1); break;
        case cnut::DIV: E(OP_DIV, a0, a2, a1); break;
        case cnut::MOD: E(OP_MOD, a0, a2, a1); break;
        case cnut::BITW: E(OP_BITW, a0, a2, a1, Bitw((unsigned char)a3)); break;
        case cnut::RETURN: Wide(OP_RETURN, a0, a1); break;
        case cnut::LOADNULLS: E(OP_LOADNULLS, a0, a1); break;
        case cnut::LOADROOT: E(OP_LOADROOT, a0); break;
        case cnut::LOADBOOL: E(OP_LOADBOOL, a0, a1); break;
        // The moves run one after the other, so the second sees the first one's result if it reads
        // that target.
        case cnut::DMOVE: E(OP_MOVE, a0, a1); E(OP_MOVE, a2, a3); break;
        case cnut::JMP: J(OP_JMP, 0, dest); break;
        case cnut::JCMP:
            if (a3 == cnut::CMP_3W) {  // the engine's jump has no three-way form: a zero result jumps
                SQInteger s = Scratch(0);
                // Here a0 is the right operand and not a target. The comparison leaves a number in
                // the scratch register, not an object, so no clear is needed on either way out of
                // the jump.
                E(OP_CMP, s, a2, a0, CMP_3W);
                J(OP_JZ, s, dest);
            } else {
                J(OP_JCMP, a2, dest, a0, Cmp((unsigned char)a3));
            }
            break;
        case cnut::JZ: J(OP_JZ, a0, dest); break;
        case cnut::SETOUTER:
            E(OP_SETOUTER, 0, a1, a2);
            if (a0 != NOREG && a0 != a2) E(OP_MOVE, a0, a2);
            break;
        case cnut::GETOUTER: E(OP_GETOUTER, a0, a1); break;
        case cnut::NEWOBJ:
            if (a3 == cnut::NOT_TABLE) E(OP_NEWTABLE, a0, a1);
            else if (a3 == cnut::NOT_ARRAY) E(OP_NEWARRAY, a0, a1);
            else E(OP_NEWCLASS, a0, a1, a2);
            break;
        case cnut::APPENDARRAY: {
            if (a2 == cnut::AAT_STACK) {
                E(OP_APPENDARRAY, a0, a1);
                break;
            }
            // the engine's immediate forms: no scratch register (a full frame has none)
            switch (a2) {
            case cnut::AAT_LITERAL: E(OP_APPENDARRAY, a0, a1, APPK_LITERAL); break;
            case cnut::AAT_INT: E(OP_APPENDARRAY, a0, a1, APPK_INT); break;
            case cnut::AAT_FLOAT: E(OP_APPENDARRAY, a0, a1, APPK_FLOAT); break;
            default: E(OP_APPENDARRAY, a0, a1, APPK_BOOL); break;
            }
            break;
        }
        case cnut::COMPARITH: {
            // object[key] op= value, through the get and the set of the register-0 rule
            SQInteger obj = (SQInteger)(((uint32_t)a1 >> 16) & 0xFFFF), val = a1 & 0xFFFF, s = Scratch(0);
            // The result is built in a scratch register because the target may also be the object,
            // key or value. With object 3, key 4, value 5, target 4, operator '+' and a frame of
            // ten: r10 = r3[r4], r10 = r10 + r5, r3[r4] = r10, then r4 = r10. Writing r4 any
            // earlier would store under the wrong key.
            E(OP_GET, s, a2, obj, GetF(obj));
            E(Arith(a3), s, s, val);
            E(OP_SET, SetF(obj), obj, a2, s);
            E(OP_MOVE, a0, s);
            ClearScratch();
            break;
        }
        case cnut::INC: case cnut::PINC: {
            unsigned char fl = (a3 == 0xFF ? INCF_DEC : 0) | (i.op == cnut::PINC ? INCF_POSTFIX : 0);
            E(OP_INC, a0, a1, a2, fl);
            break;
        }
        case cnut::INCL: E(OP_INCL, NOREG, a1, 0, a3 == 0xFF ? INCF_DEC : 0); break;
        case cnut::PINCL:
            if (a0 == a1) E(OP_INCL, NOREG, a1, 0, a3 == 0xFF ? INCF_DEC : 0);  // the new value wins
            else E(OP_INCL, a0, a1, 0, (a3 == 0xFF ? INCF_DEC : 0) | INCF_POSTFIX);
            break;
        case cnut::CMP: E(OP_CMP, a0, a2, a1, Cmp((unsigned char)a3)); break;
        case cnut::EXISTS: E(OP_EXISTS, a0, a2, a1); break;
        case cnut::INSTANCEOF: E(OP_INSTANCEOF, a0, a2, a1); break;
        case cnut::AND: case cnut::OR: {
            // the tested value decides: it is the result and the right operand is skipped
            bool isand = i.op == cnut::AND;
            if (a0 == a2) {
                // The tested value already sits in the target, so one conditional jump does the
                // work: AND leaves on a false value, OR on a true one.
                J(isand ? OP_JZ : OP_JNZ, a2, dest);
            } else {
                // The offset of 2 skips the move and the jump, which leads on to the right
                // operand. For AND with a false value the first jump is not taken, r[a2] is copied
                // to the target and the JMP leaves for dest.
                E(isand ? OP_JNZ : OP_JZ, a2, 2);
                E(OP_MOVE, a0, a2);
                J(OP_JMP, 0, dest);
            }
            break;
        }
        case cnut::NEG: E(OP_NEG, a0, a1); break;
        case cnut::NOT: E(OP_NOT, a0, a1); break;
        case cnut::BWNOT: E(OP_BWNOT, a0, a1); break;
        case cnut::CLOSURE: E(OP_CLOSURE, a0, a1); break;
        case cnut::YIELD: Wide(OP_YIELD, a0, a1); break;
        case cnut::RESUME: E(OP_RESUME, a0, a1); break;
        // The exit is the destination after both halves. As the second half yields nothing, the
        // loop body follows this instruction directly.
        case cnut::FOREACH: J(OP_FOREACH, a0, dest, a2); break;
        case cnut::POSTFOREACH: break;  // the engine's FOREACH ends a generator's loop itself
        case cnut::CLONE: E(OP_CLONE, a0, a1); break;
        case cnut::TYPEOF: E(OP_TYPEOF, a0, a1); break;
        case cnut::PUSHTRAP: J(OP_PUSHTRAP, a0, dest); break;
        case cnut::POPTRAP: E(OP_POPTRAP, 0, a0); break;
        case cnut::THROW: E(OP_THROW, a0); break;
        case cnut::NEWSLOTA: {
            unsigned char fl = NSF_CLASSBODY | ((a0 & cnut::kNewSlotStatic) ? NSF_STATIC : 0);
            if (a0 & cnut::kNewSlotAttrs) {
                // the engine finds the attributes after the key, the library before it
                SQInteger k = Scratch(0), at = Scratch(1);
                // Key and attributes go to two neighbouring scratch registers, which leaves the
                // frame as it was. With the key in 6, the attributes in 5 and a frame of ten: r10
                // = r6 and r11 = r5.
                E(OP_MOVE, k, a2);
                E(OP_MOVE, at, a2 - 1);
                E(OP_NEWSLOT, fl | NSF_ATTRS, a1, k, a3);
                ClearScratch();
            } else {
                E(OP_NEWSLOT, fl, a1, a2, a3);
            }
            break;
        }
        case cnut::GETBASE: E(OP_GETBASE, a0); break;
        case cnut::CLOSE: E(OP_CLOSE, a1); break;
        default: break;  // refused by the checks
        }
    }
};

// Builds one prototype and, below it, those of its nested functions. keep takes hold of the
// prototype before Run, which can still refuse: the exception then leaves it with an owner. The
// returned pointer is of use only as long as something holds the object.
SQFunctionProto *build_tree(SQSharedState *ss, const RawFunc &f, SQObjectPtr &keep) {
    SQFunctionProto *p = SQFunctionProto::Create(ss);
    keep = p;
    Translator(f).Run(p);
    for (const auto &sub : f.funcs) {
        SQObjectPtr k;
        build_tree(ss, *sub, k);
        // Appended in the order of the record, because the operand of a CLOSURE instruction is an
        // index into this list.
        p->_functions.push_back(std::move(k));
    }
    return p;
}

// Gives null for a width no type would have, which lets the caller tell a corrupt header from a
// script written for another build.
const char *width_text(uint32_t n) {
    switch (n) {
    case 1: return "1-byte";
    case 2: return "2-byte";
    case 4: return "4-byte";
    case 8: return "8-byte";
    default: return nullptr;
    }
}

}  // namespace

// Returns true with proto set and msg untouched, or false with msg set and proto null. Reading
// stops after the tail tag, so whatever follows in the stream is left to the caller.
bool sq_read_compiled(SQSharedState *ss, SQREADFUNC read, SQUserPointer up, SQObjectPtr &proto, std::string &msg) {
    try {
        Stream s(ss, read, up);
        unsigned char mark[2];
        // Goes to the callback directly and not through Stream, so that a null callback is caught
        // before its first use and a failure this early has a message of its own.
        if (!read || read(up, mark, 2) != 2) refuse("io error");
        if (mark[0] != (cnut::kMark & 0xFF) || mark[1] != (cnut::kMark >> 8)) refuse("invalid stream");
        s.Tag(cnut::kHeadTag);
        // The three initialisers run from left to right, which matches the order in the header:
        // character, integer, float.
        uint32_t csize = s.U32(), isize = s.U32(), fsize = s.U32();
        // The widths must match before the first record is read, as Int, UInt and the float case
        // take the sizes of this build. A stored 4 is reported as 32-bit integers; a width that is
        // neither 4 nor 8 is treated as corruption.
        if (isize != sizeof(SQInteger)) {
            if (isize == 4 || isize == 8) {
                char b[160];
                std::snprintf(b, sizeof b,
                              "the compiled script was written for %u-bit integers, this build reads %u-bit integers",
                              (unsigned)(isize * 8), (unsigned)(sizeof(SQInteger) * 8));
                refuse(b);
            }
            refuse(kCorrupt);
        }
        if (csize != sizeof(SQChar)) {
            if (!width_text(csize)) refuse(kCorrupt);
            refuse(std::string("the compiled script was written for ") + width_text(csize) +
                   " characters, this build reads " + width_text(sizeof(SQChar)) + " characters");
        }
        if (fsize != sizeof(SQFloat)) {
            if (!width_text(fsize)) refuse(kCorrupt);
            refuse(std::string("the compiled script was written for ") + width_text(fsize) +
                   " floats, this build reads " + width_text(sizeof(SQFloat)) + " floats");
        }
        std::unique_ptr<RawFunc> top = read_func(s, 0, std::string(), 0);
        // Tested before any check or building, so a stream that breaks off after its last record
        // is refused early.
        s.Tag(cnut::kTailTag);
        check_tree(*top, nullptr);
        build_tree(ss, *top, proto);
        return true;
    } catch (const Refused &r) {
        msg = r.msg;
        // Needed for refusals during building, such as a function with too many registers: proto
        // then already holds the top-level prototype and whatever was added to it, and the caller
        // must not receive half a tree.
        proto.Null();
        return false;
    }
}
