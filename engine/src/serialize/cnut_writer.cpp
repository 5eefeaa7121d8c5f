// The writer of compiled scripts: each engine instruction becomes the library's instruction, or
// the short sequence of them the library's compiler would emit for it, and the line and
// local-variable infos follow the new instruction indices.
#include "serialize/cnut_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "bytecode/opcodes.h"
#include "objects/object.h"
#include "serialize/cnut_format.h"

namespace cnut {

namespace {

constexpr SQInteger kMaxLibRegisters = 256;  // registers are bytes in the library's instructions

unsigned char LibCmp(unsigned char c) {
    switch (c) {
    case ::CMP_G: return Cmp::CMP_G;
    case ::CMP_GE: return Cmp::CMP_GE;
    case ::CMP_L: return Cmp::CMP_L;
    case ::CMP_LE: return Cmp::CMP_LE;
    default: return Cmp::CMP_3W;
    }
}

unsigned char LibBitw(unsigned char c) {
    switch (c) {
    case ::BW_AND: return Bitw::BW_AND;
    case ::BW_OR: return Bitw::BW_OR;
    case ::BW_XOR: return Bitw::BW_XOR;
    case ::BW_SHIFTL: return Bitw::BW_SHL;
    case ::BW_SHIFTR: return Bitw::BW_SHR;
    default: return Bitw::BW_USHR;
    }
}

unsigned char LibArith(unsigned char op) {
    switch (op) {
    case OP_ADD: case OP_ADDI: return Op::ADD;
    case OP_SUB: case OP_SUBI: return Op::SUB;
    case OP_MUL: case OP_MULI: return Op::MUL;
    case OP_DIV: case OP_DIVI: return Op::DIV;
    default: return Op::MOD;
    }
}

bool IsJump(unsigned char op) {
    switch (op) {
    case OP_JMP: case OP_JZ: case OP_JNZ: case OP_JCMP: case OP_JCMPK: case OP_JCMPI: case OP_JEQK:
    case OP_JNEK: case OP_JEQ: case OP_JNE: case OP_FOREACH: case OP_PUSHTRAP: case OP_FORLOOP:
    case OP_FORLOOPI: case OP_FORLOOPK:
        return true;
    default:
        return false;
    }
}

// Emits the library's code for one function. Run twice: the first pass only learns how long
// each instruction's sequence is (jump offsets are not known yet), the second writes them.
class Translator {
public:
    explicit Translator(const SQFunctionProto *f) : _f(f), _n(f->_instructions.size()) {}

    bool Run(LibCode &out, std::string &error) {
        _scratch = _f->_stacksize;
        if (_scratch > kMaxLibRegisters) return TooMany(error);
        // jump targets: no sequence that spans several engine instructions may start at one
        _targets.assign(_n + 1, false);
        for (size_t i = 0; i < _n; i++) {
            const SQInstruction &ins = _f->_instructions[i];
            if (IsJump(ins.op)) {
                SQInteger t = (SQInteger)i + 1 + ins._arg1;
                if (t >= 0 && t <= (SQInteger)_n) _targets[(size_t)t] = true;
            }
        }
        FindCompoundAssignments();
        _start.assign(_n + 1, 0);
        for (int pass = 0; pass < 2; pass++) {
            _final = pass == 1;
            _code.clear();
            _retreg.assign(_n, -1);
            for (size_t i = 0; i < _n; i++) {
                if (!_final) _start[i] = _code.size();
                _pc = i;
                if (_compound[i] == kFolded) continue;
                if (_compound[i] == kCompound) EmitCompound(i);
                else Emit(_f->_instructions[i]);
            }
            if (!_final) _start[_n] = _code.size();
        }
        // both passes emit the same sequences (offsets aside)
        if (_code.size() != _start[_n]) _bad = true;
        if (_bad) {
            error = "cannot write the function: an instruction has no form in the compiled-script format";
            return false;
        }
        if (_scratch + _nscratch > kMaxLibRegisters) return TooMany(error);
        out.code = std::move(_code);
        out.starts = _start;
        out.stacksize = _scratch + _nscratch;
        out.lines.clear();
        // The library reports a frame that has just been entered (a debug hook's call event) on
        // the line of entry 0: the engine's line for it goes first, the later entries at op 0
        // still give the first instruction's line.
        const SQInteger entry = _f->EntryLine();
        if (_f->_lineinfos.empty() || _f->_lineinfos[0]._line != entry) out.lines.emplace_back(entry, 0);
        // instructions before the first entry have its line, as the engine looks them up
        if (!_f->_lineinfos.empty() && _f->_lineinfos[0]._op > 0 && _f->_lineinfos[0]._line != entry)
            out.lines.emplace_back(_f->_lineinfos[0]._line, 0);
        for (const SQLineInfo &li : _f->_lineinfos)
            out.lines.emplace_back(li._line, (SQInteger)_start[(size_t)std::clamp<SQInteger>(li._op, 0, (SQInteger)_n)]);
        // The library lists the live locals in record order; the engine lists the latest
        // declared first, and of those declared together the highest register first.
        out.locals.clear();
        std::vector<size_t> order(_f->_localvarinfos.size());
        for (size_t i = 0; i < order.size(); i++) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            const SQLocalVarInfo &x = _f->_localvarinfos[a], &y = _f->_localvarinfos[b];
            if (x._start_op != y._start_op) return x._start_op > y._start_op;
            return x._pos > y._pos;
        });
        for (size_t i : order) {
            const SQLocalVarInfo &lv = _f->_localvarinfos[i];
            const size_t first = std::min<SQUnsignedInteger>(lv._start_op, _n);
            const size_t after = std::min<SQUnsignedInteger>(lv._end_op + 1, _n);
            // live over whole sequences: from the first of its first instruction's to the last of
            // its last instruction's (an empty range stays empty)
            out.locals.push_back(LibCode::Local{i, _start[first], (SQUnsignedInteger)_start[after] - 1});
        }
        return true;
    }

private:
    bool TooMany(std::string &error) {
        error = "cannot write the function '";
        error += sqtype(_f->_name) == OT_STRING ? _stringval(_f->_name) : "unknown";
        error += "': it needs more than 256 registers in the compiled-script format";
        return false;
    }

    // A compound assignment to a slot, GET(K) t; ADD..MOD d, t, v; SET(K) of d to the same
    // slot, is the library's COMPARITH (whose % raises "modulo by zero" where its MOD does not).
    enum { kPlain = 0, kCompound, kFolded };
    void FindCompoundAssignments() {
        _compound.assign(_n, kPlain);
        for (size_t i = 0; i + 2 < _n; i++) {
            const SQInstruction &g = _f->_instructions[i], &m = _f->_instructions[i + 1], &st = _f->_instructions[i + 2];
            if (_targets[i + 1] || _targets[i + 2]) continue;
            if (m.op != OP_ADD && m.op != OP_SUB && m.op != OP_MUL && m.op != OP_DIV && m.op != OP_MOD) continue;
            if (m._arg1 != g._arg0 || m._arg2 == g._arg0 || st._arg3 != m._arg0) continue;
            bool same;
            if (g.op == OP_GETK) same = st.op == OP_SETK && st._arg1 == g._arg1 && st._arg2 == g._arg2;
            else if (g.op == OP_GET) same = st.op == OP_SET && st._arg1 == g._arg2 && st._arg2 == (unsigned char)g._arg1;
            else continue;
            if (!same || g._arg1 < 0) continue;
            _compound[i] = kCompound;
            _compound[i + 1] = _compound[i + 2] = kFolded;
            i += 2;
        }
    }

    void EmitCompound(size_t i) {
        const SQInstruction &g = _f->_instructions[i], &m = _f->_instructions[i + 1];
        SQInteger key = g._arg1;
        if (g.op == OP_GETK) {
            Put(Op::LOAD, S(0), g._arg1);
            key = S(0);
        }
        const SQInteger obj = g._arg2, value = m._arg2;
        const char opch = m.op == OP_ADD ? '+' : m.op == OP_SUB ? '-' : m.op == OP_MUL ? '*' : m.op == OP_DIV ? '/' : '%';
        Put(Op::COMPARITH, m._arg0, (obj << 16) | value, key, opch);
    }

    // The scratch register, above the engine's registers (one is enough for every sequence).
    unsigned char S(SQInteger n) {
        if (n + 1 > _nscratch) _nscratch = n + 1;
        return (unsigned char)(_scratch + n);
    }

    void Put(unsigned char op, SQInteger a0 = 0, SQInteger a1 = 0, SQInteger a2 = 0, SQInteger a3 = 0) {
        LibInstruction li;
        li.op = op;
        li.arg0 = (unsigned char)a0;
        li.arg1 = (SQInt32)a1;
        li.arg2 = (unsigned char)a2;
        li.arg3 = (unsigned char)a3;
        _code.push_back(li);
    }

    // A jump instruction at the current end of code to the start of engine instruction
    // (pc + 1 + offset); its offset counts from the instruction after it.
    SQInt32 Offset(SQInt32 engineoffset) const {
        if (!_final) return 0;
        SQInteger t = (SQInteger)_pc + 1 + engineoffset;
        t = std::clamp<SQInteger>(t, 0, (SQInteger)_n);
        return (SQInt32)((SQInteger)_start[(size_t)t] - ((SQInteger)_code.size() + 1));
    }

    // CALL/TAILCALL: the library reads a call's target as a signed byte for script callees, so
    // a target at 0x80 or above goes through register 0. Its value waits in the window's first
    // register, free once the arguments move up one (the target itself may be a local that a
    // closure reads during the call).
    void Call(unsigned char op, unsigned char tgt, SQInteger callee, SQInteger first, SQInteger n) {
        if (tgt == NOREG || tgt < 0x80) {
            Put(op, tgt, callee, first, n);
            return;
        }
        if (op == Op::TAILCALL && _pc + 1 < _n && !_targets[_pc + 1]) {
            const SQInstruction &next = _f->_instructions[_pc + 1];
            if (next.op == OP_RETURN && next._arg0 == tgt) {
                // the register is only returned: any register will do
                Put(op, 0, callee, first, n);
                _retreg[_pc + 1] = 0;
                return;
            }
        }
        if (callee >= first) {
            _bad = true;
            return;
        }
        // the window's last register moves to the scratch one at most
        for (SQInteger k = n - 1; k >= 0; k--) Put(Op::MOVE, first + k + 1 < _scratch ? first + k + 1 : S(0), first + k);
        const SQInteger stash = first, win = first + 1;
        Put(Op::MOVE, stash, 0);
        Put(op, 0, callee, win, n);
        Put(Op::MOVE, win, 0);
        Put(Op::MOVE, 0, stash);
        Put(Op::MOVE, tgt, win);
        // nothing keeps the moved values alive longer than the engine's own call would
        if (win != tgt) Put(Op::LOADNULLS, win, 1);
    }

    void Emit(const SQInstruction &i) {
        const unsigned char A = i._arg0, a2 = i._arg2, a3 = i._arg3;
        const SQInt32 a1 = i._arg1;
        const signed char step = (a3 & INCF_DEC) ? -1 : 1;
        const bool postfix = (a3 & INCF_POSTFIX) != 0;
        switch ((SQOpcode)i.op) {
        case OP_LOAD: Put(Op::LOAD, A, a1); break;
        case OP_LOADINT: Put(Op::LOADINT, A, a1); break;
        case OP_LOADFLOAT: Put(Op::LOADFLOAT, A, a1); break;
        case OP_LOADBOOL: Put(Op::LOADBOOL, A, a1 != 0); break;
        case OP_LOADNULLS: Put(Op::LOADNULLS, A, a1); break;
        case OP_LOADROOT: Put(Op::LOADROOT, A); break;
        case OP_MOVE: Put(Op::MOVE, A, a1); break;
        case OP_GETOUTER: Put(Op::GETOUTER, A, a1); break;
        case OP_SETOUTER: Put(Op::SETOUTER, NOREG, a1, a2); break;
        // the root-table fallback is the library's rule for object register 0; the engine's
        // compiler asks for it on no other register
        case OP_GET:
            if ((a3 & GETF_ROOTFALLBACK) && a2 != 0) _bad = true;
            Put(Op::GET, A, a2, a1);
            break;
        case OP_GETK:
            if ((a3 & GETF_ROOTFALLBACK) && a2 != 0) _bad = true;
            Put(Op::GETK, A, a1, a2);
            break;
        case OP_GETKTHIS:
            if (a2 == 0) {
                Put(Op::PREPCALLK, A, a1, 0, A + 1);
            } else {
                Put(Op::GETK, A, a1, a2);
                Put(Op::MOVE, A + 1, 0);
            }
            break;
        case OP_SET:
            if ((A & SETF_ROOTFALLBACK) && a1 != 0) _bad = true;
            Put(Op::SET, NOREG, a1, a2, a3);
            break;
        case OP_SETK:
            if ((A & SETF_ROOTFALLBACK) && a2 != 0) _bad = true;
            Put(Op::LOAD, S(0), a1);
            Put(Op::SET, NOREG, a2, S(0), a3);
            break;
        case OP_NEWSLOT:
            if (A & NSF_CLASSBODY) {
                unsigned char flags = (A & NSF_STATIC) ? kNewSlotStatic : 0;
                if (A & NSF_ATTRS) {
                    // the library finds the attributes just below the key, the engine just
                    // above: the two temporaries swap (both are dead after the instruction)
                    flags |= kNewSlotAttrs;
                    Put(Op::MOVE, S(0), a2);
                    Put(Op::MOVE, a2, a2 + 1);
                    Put(Op::MOVE, a2 + 1, S(0));
                    Put(Op::NEWSLOTA, flags, a1, a2 + 1, a3);
                } else {
                    Put(Op::NEWSLOTA, flags, a1, a2, a3);
                }
            } else {
                Put(Op::NEWSLOT, NOREG, a1, a2, a3);
            }
            break;
        case OP_DELETE: Put(Op::DELETE, A == NOREG ? S(0) : A, a1, a2); break;
        case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: Put(LibArith(i.op), A, a2, a1); break;
        case OP_BITW: Put(Op::BITW, A, a2, a1, LibBitw(a3)); break;
        case OP_NEG: Put(Op::NEG, A, a1); break;
        case OP_NOT: Put(Op::NOT, A, a1); break;
        case OP_BWNOT: Put(Op::BWNOT, A, a1); break;
        case OP_EQ: Put(Op::EQ, A, a2, a1, 0); break;
        case OP_NE: Put(Op::NE, A, a2, a1, 0); break;
        case OP_CMP: Put(Op::CMP, A, a2, a1, LibCmp(a3)); break;
        case OP_EXISTS: Put(Op::EXISTS, A, a2, a1); break;
        case OP_INSTANCEOF: Put(Op::INSTANCEOF, A, a2, a1); break;
        case OP_TYPEOF: Put(Op::TYPEOF, A, a1); break;
        case OP_CLONE: Put(Op::CLONE, A, a1); break;
        case OP_JMP: Put(Op::JMP, 0, Offset(a1)); break;
        case OP_JZ: Put(Op::JZ, A, Offset(a1)); break;
        // jump when true: OR copies the register onto itself
        case OP_JNZ: Put(Op::OR, A, Offset(a1), A); break;
        case OP_JCMP: Put(Op::JCMP, a2, Offset(a1), A, LibCmp(a3)); break;
        case OP_CALL: Call(Op::CALL, A, a1, a2, a3); break;
        case OP_TAILCALL: Call(Op::TAILCALL, A, a1, a2, a3); break;
        case OP_PREPCALL: Put(Op::PREPCALL, A, a1, a2, a3); break;
        case OP_PREPCALLK: Put(Op::PREPCALLK, A, a1, a2, a3); break;
        case OP_RETURN: {
            const bool wide = A == NOREG && a2 == REGWIDE;  // register 255 (or a parameter past it)
            const SQInteger r = _retreg[_pc] >= 0 ? _retreg[_pc] : wide ? a1 : A;
            if (A == NOREG && !wide) Put(Op::RETURN, NOREG, 0, 0);
            else Put(Op::RETURN, 1, r, 0);
            break;
        }
        case OP_CLOSURE: Put(Op::CLOSURE, A, a1, 0); break;
        case OP_NEWTABLE: Put(Op::NEWOBJ, A, a1, 0, NewObj::NOT_TABLE); break;
        case OP_NEWARRAY: Put(Op::NEWOBJ, A, a1, 0, NewObj::NOT_ARRAY); break;
        case OP_NEWCLASS: Put(Op::NEWOBJ, A, a1, a2, NewObj::NOT_CLASS); break;
        case OP_APPENDARRAY: {
            static const unsigned char kinds[] = {Append::AAT_STACK, Append::AAT_LITERAL, Append::AAT_INT,
                                                  Append::AAT_FLOAT, Append::AAT_BOOL};
            const unsigned char k = a2 <= APPK_BOOL ? kinds[a2] : (unsigned char)Append::AAT_BOOL;
            Put(Op::APPENDARRAY, A, k == Append::AAT_BOOL ? (a1 != 0) : a1, k, 0);
            break;
        }
        case OP_INC:
            Put(postfix ? Op::PINC : Op::INC, A == NOREG ? S(0) : A, a1, a2, (unsigned char)step);
            break;
        case OP_INCL:
            if (postfix && A != NOREG) {
                Put(Op::PINCL, A, a1, 0, (unsigned char)step);
            } else {
                Put(Op::INCL, a1, a1, 0, (unsigned char)step);
                if (A != NOREG && A != a1) Put(Op::MOVE, A, a1);
            }
            break;
        case OP_INCOUTER:
            Put(Op::GETOUTER, S(0), a1);
            if (postfix && A != NOREG) {
                Put(Op::PINCL, A, S(0), 0, (unsigned char)step);
                Put(Op::SETOUTER, NOREG, a1, S(0));
            } else {
                Put(Op::INCL, S(0), S(0), 0, (unsigned char)step);
                Put(Op::SETOUTER, A, a1, S(0));
            }
            Put(Op::LOADNULLS, S(0), 1);
            break;
        case OP_FOREACH: {
            const SQInt32 off = Offset(a1);
            // POSTFOREACH counts its exit from itself: the same offset reaches the same place
            Put(Op::FOREACH, A, off, a2);
            Put(Op::POSTFOREACH, A, off, a2);
            break;
        }
        case OP_PUSHTRAP: Put(Op::PUSHTRAP, A, Offset(a1)); break;
        case OP_POPTRAP: Put(Op::POPTRAP, a1); break;
        case OP_THROW: Put(Op::THROW, A); break;
        // the whole frame is kept across a yield, as the engine keeps it
        case OP_YIELD:
            if (A == NOREG && a2 == REGWIDE) Put(Op::YIELD, 1, a1, FrameSize());
            else Put(Op::YIELD, A == NOREG ? NOREG : 1, A == NOREG ? 0 : A, FrameSize());
            break;
        case OP_RESUME: Put(Op::RESUME, A, a1); break;
        case OP_CLOSE: Put(Op::CLOSE, 0, A); break;
        case OP_GETBASE: Put(Op::GETBASE, A); break;
        case OP_ADDI: case OP_SUBI: case OP_MULI: case OP_DIVI: case OP_MODI:
            Put(Op::LOADINT, S(0), a1);
            if (a3 & IMMF_LEFT) Put(LibArith(i.op), A, a2, S(0));
            else Put(LibArith(i.op), A, S(0), a2);
            break;
        case OP_EQI: case OP_NEI:
            Put(Op::LOADINT, S(0), a1);
            Put(i.op == OP_EQI ? Op::EQ : Op::NE, A, S(0), a2, 0);
            break;
        case OP_CMPK:
            Put(Op::LOAD, S(0), a2);
            Put(Op::CMP, A, S(0), a1, LibCmp(a3));
            break;
        case OP_JCMPK:
            Put(Op::LOAD, S(0), a2);
            Put(Op::JCMP, S(0), Offset(a1), A, LibCmp(a3));
            break;
        case OP_JCMPI:
            Put(Op::LOADINT, S(0), (SQInt32)(signed char)a2);
            Put(Op::JCMP, S(0), Offset(a1), A, LibCmp(a3));
            break;
        // the opposite comparison, then a jump on its result: with a literal right operand
        // (arg3 0xFF) or of two registers
        case OP_JEQK: case OP_JNEK: case OP_JEQ: case OP_JNE: {
            const bool eq = i.op == OP_JEQK || i.op == OP_JEQ, lit = i.op == OP_JEQK || i.op == OP_JNEK;
            Put(eq ? Op::NE : Op::EQ, S(0), a2, A, lit ? 0xFF : 0);
            Put(Op::JZ, S(0), Offset(a1));
            break;
        }
        case OP_LINE: Put(Op::LINE, 0, a1); break;
        // the increment, jump back and test that follow it are the loop in the library's terms
        case OP_FORLOOP: case OP_FORLOOPI: case OP_FORLOOPK: break;
        default: _bad = true; break;
        }
    }

    // The frame with the scratch registers (known in the second pass).
    SQInteger FrameSize() const { return std::min<SQInteger>(_scratch + _nscratch, 0xFF); }

    const SQFunctionProto *_f;
    const size_t _n;
    SQInteger _scratch = 0;   // first scratch register: the engine's stack size
    SQInteger _nscratch = 0;  // scratch registers used
    bool _final = false;
    bool _bad = false;  // an instruction that cannot be written
    size_t _pc = 0;
    std::vector<size_t> _start;     // library index of each engine instruction's sequence
    std::vector<bool> _targets;     // engine instructions some jump lands on
    std::vector<SQInteger> _retreg; // a RETURN's register replaced by the TAILCALL before it
    std::vector<unsigned char> _compound;  // kCompound / kFolded: the three of a COMPARITH
    std::vector<LibInstruction> _code;
};

// The stream, written through a buffer; the first failed write ends it.
class Stream {
public:
    Stream(SQWRITEFUNC w, SQUserPointer up) : _w(w), _up(up) {}
    void Bytes(const void *p, size_t n) {
        const unsigned char *b = static_cast<const unsigned char *>(p);
        while (n > 0 && _ok) {
            if (_used == sizeof _buf) Flush();
            const size_t k = std::min(n, sizeof _buf - _used);
            std::memcpy(_buf + _used, b, k);
            _used += k;
            b += k;
            n -= k;
        }
    }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void Int(SQInteger v) { Bytes(&v, sizeof v); }
    void UInt(SQUnsignedInteger v) { Bytes(&v, sizeof v); }
    void Part() { U32(kPartTag); }
    bool Flush() {
        if (_ok && _used > 0 && _w(_up, _buf, (SQInteger)_used) != (SQInteger)_used) _ok = false;
        _used = 0;
        return _ok;
    }

private:
    SQWRITEFUNC _w;
    SQUserPointer _up;
    unsigned char _buf[16384];
    size_t _used = 0;
    bool _ok = true;
};

// A function with its translated code and its nested functions, all checked before anything
// is written.
struct Node {
    const SQFunctionProto *f;
    LibCode code;
    std::vector<std::unique_ptr<Node>> children;
};

bool CheckObject(const SQObjectPtr &o, std::string &error) {
    switch (sqtype(o)) {
    case OT_NULL: case OT_INTEGER: case OT_FLOAT: case OT_BOOL: case OT_STRING: return true;
    default:
        error = std::string("cannot serialize a ") + sq_typename(o);
        return false;
    }
}

bool Build(const SQFunctionProto *f, Node &node, std::string &error, int depth) {
    if (depth > 10000) {
        error = "cannot write the function: too deeply nested";
        return false;
    }
    node.f = f;
    if (!Translate(f, node.code, error)) return false;
    for (const SQObjectPtr &l : f->_literals)
        if (!CheckObject(l, error)) return false;
    for (const SQObjectPtr &p : f->_functions) {
        if (sqtype(p) != OT_FUNCPROTO) {
            error = std::string("cannot serialize a ") + sq_typename(p);
            return false;
        }
        node.children.push_back(std::make_unique<Node>());
        if (!Build(_funcproto(p), *node.children.back(), error, depth + 1)) return false;
    }
    return true;
}

void WriteObject(Stream &s, const SQObjectPtr &o) {
    switch (sqtype(o)) {
    case OT_NULL: s.U32(kNull); break;
    case OT_INTEGER: s.U32(kInteger); s.Int(_integer(o)); break;
    case OT_FLOAT: s.U32(kFloat); s.Bytes(&_float(o), sizeof(SQFloat)); break;
    case OT_BOOL: s.U32(kBool); s.Int(_integer(o) ? 1 : 0); break;
    default: {  // a string (Build checked the kinds)
        SQString *str = _string(o);
        s.U32(kString);
        s.Int(str->_len);
        s.Bytes(str->_val, (size_t)str->_len * sizeof(SQChar));
        break;
    }
    }
}

void WriteNode(Stream &s, const Node &node) {
    const SQFunctionProto *f = node.f;
    const LibCode &c = node.code;
    s.Part();
    WriteObject(s, f->_sourcename);
    WriteObject(s, f->_name);
    s.Part();
    s.Int((SQInteger)f->_literals.size());
    s.Int((SQInteger)f->_parameters.size());
    s.Int((SQInteger)f->_outervalues.size());
    s.Int((SQInteger)c.locals.size());
    s.Int((SQInteger)c.lines.size());
    s.Int((SQInteger)f->_defaultparams.size());
    s.Int((SQInteger)c.code.size());
    s.Int((SQInteger)f->_functions.size());
    s.Part();
    for (const SQObjectPtr &l : f->_literals) WriteObject(s, l);
    s.Part();
    for (const SQObjectPtr &p : f->_parameters) WriteObject(s, p);
    s.Part();
    for (const SQOuterVarInfo &ov : f->_outervalues) {
        s.UInt(ov._type == otLOCAL ? kOuterLocal : kOuterOuter);
        WriteObject(s, SQObjectPtr(ov._src));
        WriteObject(s, ov._name);
    }
    s.Part();
    for (const LibCode::Local &l : c.locals) {
        const SQLocalVarInfo &lv = f->_localvarinfos[l.info];
        WriteObject(s, lv._name);
        s.UInt(lv._pos);
        s.UInt(l.first);
        s.UInt(l.last);
    }
    s.Part();
    for (const auto &li : c.lines) {
        s.Int(li.first);
        s.Int(li.second);
    }
    s.Part();
    for (SQInteger d : f->_defaultparams) s.Int(d);
    s.Part();
    for (const LibInstruction &i : c.code) {
        unsigned char b[8];
        std::memcpy(b, &i.arg1, 4);
        b[4] = i.op;
        b[5] = i.arg0;
        b[6] = i.arg2;
        b[7] = i.arg3;
        s.Bytes(b, 8);
    }
    s.Part();
    for (const auto &child : node.children) WriteNode(s, *child);
    s.Int(c.stacksize);
    const unsigned char gen = f->_bgenerator ? 1 : 0;
    s.Bytes(&gen, 1);
    s.Int(f->_varparams ? 1 : 0);
}

}  // namespace

bool Translate(const SQFunctionProto *f, LibCode &out, std::string &error) {
    Translator t(f);
    return t.Run(out, error);
}

bool WriteFunction(const SQFunctionProto *f, SQWRITEFUNC writef, SQUserPointer up, std::string &error) {
    Node root;
    if (!Build(f, root, error, 0)) return false;
    Stream s(writef, up);
    const uint16_t mark = kMark;
    s.Bytes(&mark, 2);
    s.U32(kHeadTag);
    s.U32((uint32_t)sizeof(SQChar));
    s.U32((uint32_t)sizeof(SQInteger));
    s.U32((uint32_t)sizeof(SQFloat));
    WriteNode(s, root);
    s.U32(kTailTag);
    if (!s.Flush()) {
        error = "io error (write function failure)";
        return false;
    }
    return true;
}

}  // namespace cnut
