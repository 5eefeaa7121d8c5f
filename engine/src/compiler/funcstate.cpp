// Code buffer, literal pool, register allocation, locals and free variables of one function.
#include "compiler/funcstate.h"

#include "objects/sharedstate.h"

#include <cstring>

// Collects the bytecode of one function as it is parsed and turns it into a prototype. Emit
// appends instructions and line entries, while registers work as a stack, with locals below
// _nactive and temporaries from there up to _freereg. States are chained through _parent, so
// resolving a free variable can add entries to enclosing states and mark one of their locals as
// captured. BuildProto moves the buffers out, so it has to come last, once the jumps are patched.
SQFuncState::SQFuncState(SQSharedState *ss, SQFuncState *parent, const SQLexer *lex)
    : _ss(ss), _parent(parent), _lex(lex) {}

size_t SQFuncState::Emit(unsigned char op, SQInteger a0, SQInteger a1, SQInteger a2, SQInteger a3) {
    if (_currentline != _lastline) {
        // An entry that starts at the index about to be written covers no instruction yet, so its
        // line is replaced rather than giving one index two entries.
        if (!_lineinfos.empty() && _lineinfos.back()._op == (SQInteger)_code.size())
            _lineinfos.back()._line = _currentline;
        else
            _lineinfos.push_back(SQLineInfo{_currentline, (SQInteger)_code.size()});
        _lastline = _currentline;
    }
    _code.emplace_back(op, a0, a1, a2, a3);
    return _code.size() - 1;
}

void SQFuncState::PatchJumpTo(size_t j, size_t target) {
    // The offset counts from the instruction after the jump: with j = 4, target 10 gives 5 and
    // target 2 gives -3.
    _code[j]._arg1 = (SQInt32)((SQInteger)target - (SQInteger)(j + 1));
}

void SQFuncState::PatchJumpHere(size_t j) {
    PatchJumpTo(j, _code.size());
    // Without the mark, a later peephole could alter the last instruction, although a jump landing
    // here skips it.
    MarkTarget();
}

void SQFuncState::JumpBack(size_t target) {
    size_t j = Emit(OP_JMP, 0, 0);
    PatchJumpTo(j, target);
}

bool SQFuncState::LastIsRetargetable(SQInteger reg) const {
    // When _lasttarget equals the code size, another path joins here, and changing the last
    // instruction's destination would miss the value that path left in reg.
    if (_code.empty() || _lasttarget >= (SQInteger)_code.size()) return false;
    const SQInstruction &i = _code.back();
    if (i._arg0 != reg) return false;
    switch (i.op) {
    case OP_LOAD: case OP_LOADINT: case OP_LOADFLOAT: case OP_LOADBOOL: case OP_LOADROOT:
    case OP_MOVE: case OP_GETOUTER: case OP_GET: case OP_GETK: case OP_ADD: case OP_SUB:
    case OP_MUL: case OP_DIV: case OP_MOD: case OP_BITW: case OP_NEG: case OP_NOT: case OP_BWNOT:
    case OP_EQ: case OP_NE: case OP_CMP: case OP_EXISTS: case OP_INSTANCEOF: case OP_TYPEOF:
    case OP_CLONE: case OP_CALL: case OP_CLOSURE: case OP_RESUME: case OP_DELETE:
    case OP_INC: case OP_INCL: case OP_INCOUTER: case OP_NEWTABLE: case OP_NEWARRAY:
    case OP_ADDI: case OP_SUBI: case OP_MULI: case OP_DIVI: case OP_MODI: case OP_EQI: case OP_NEI:
    case OP_CMPK:
        return true;
    case OP_LOADNULLS:
        return i._arg1 == 1;
    default:
        return false;
    }
}

void SQFuncState::DropLast() {
    _code.pop_back();
    // An entry at or past the new end belonged to the dropped instruction. Going back to the
    // previous entry's line lets the next Emit see correctly whether the line changes; -1 forces a
    // new entry.
    if (!_lineinfos.empty() && _lineinfos.back()._op >= (SQInteger)_code.size()) {
        _lineinfos.pop_back();
        _lastline = _lineinfos.empty() ? -1 : _lineinfos.back()._line;
    }
}

SQInteger SQFuncState::Literal(const SQObjectPtr &o) {
    uint64_t bits = 0;
    switch (sqtype(o)) {
    case OT_INTEGER: bits = (uint64_t)_integer(o); break;
    // Floats are matched by their bits instead of by value, since a comparison by value would
    // merge 0.0 with -0.0.
    case OT_FLOAT: { uint32_t f; std::memcpy(&f, &_float(o), sizeof f); bits = f; break; }
    case OT_BOOL: bits = (uint64_t)_integer(o); break;
    case OT_NULL: break;
    default: bits = (uint64_t)(uintptr_t)o._unVal.pRefCounted; break;
    }
    // The type is part of the key because values of different types can share bits, as integer 0
    // and null do.
    auto key = std::make_pair((int)sqtype(o), bits);
    auto it = _literalmap.find(key);
    if (it != _literalmap.end()) return it->second;
    SQInteger idx = (SQInteger)_literals.size();
    // This reference also keeps an object alive while its address serves as a key, so a new object
    // cannot turn up at the same address and match the old entry.
    _literals.push_back(o);
    _literalmap.emplace(key, idx);
    return idx;
}

SQInteger SQFuncState::StringLiteral(const SQChar *s, SQInteger len) {
    return Literal(SQObjectPtr(_ss->Str(s, len)));
}

SQInteger SQFuncState::AllocReg() {
    if (_freereg >= SQ_MAX_REGISTERS) _lex->Error("internal compiler error: too many locals");
    SQInteger r = _freereg++;
    // _stacksize is a high-water mark that freeing does not lower, and it becomes the frame size
    // of the prototype.
    Touch(r);
    return r;
}

SQInteger SQFuncState::AllocTarget() {
    if (_freereg >= NOREG) _lex->Error("internal compiler error: too many locals");
    return AllocReg();
}

bool SQFuncState::TargetMayBeNone(unsigned char op) {
    switch (op) {
    case OP_CALL: case OP_TAILCALL: case OP_RESUME: case OP_DELETE: case OP_INC: case OP_INCL:
    case OP_INCOUTER: case OP_RETURN: case OP_YIELD:
        return true;
    default:
        return false;
    }
}

void SQFuncState::FreeReg(SQInteger r) {
    // Temporaries have to be freed from the top down. With _nactive 2 and _freereg 5, freeing 4
    // works, but freeing 3 first does nothing and leaves it reserved. Passing a local's register
    // is harmless, as it is ignored.
    if (r >= _nactive && r == _freereg - 1) _freereg--;
}

void SQFuncState::DeclareLocal(const SQObjectPtr &name, SQInteger reg, bool param) {
    // Parameters may lie beyond the registers that instructions can name; using one is an error.
    if (reg >= SQ_MAX_REGISTERS && !param) _lex->Error("internal compiler error: too many locals");
    SQLocal l;
    l.name = name;
    l.reg = reg;
    // The live range begins at the next instruction to be emitted, so code that computed the
    // initial value lies outside it.
    l.start_op = (SQUnsignedInteger)_code.size();
    _locals.push_back(std::move(l));
    // A value already in the top temporary becomes a local because _nactive moves past it.
    // Parameters have had no AllocReg, so raising _freereg here is what reserves their registers.
    if (reg + 1 > _nactive) _nactive = reg + 1;
    if (_freereg < _nactive) _freereg = _nactive;
    Touch(reg);
}

SQLocal *SQFuncState::FindLocalEntry(const SQString *name) {
    // Searching from the newest entry lets an inner local shadow an outer one. Names are compared
    // by address, so the caller must pass the shared string object, not a copy of its text.
    for (size_t i = _locals.size(); i-- > 0;) {
        const SQObjectPtr &n = _locals[i].name;
        if (sqtype(n) == OT_STRING && _string(n) == name) return &_locals[i];
    }
    return nullptr;
}

SQInteger SQFuncState::FindLocal(const SQString *name) {
    SQLocal *l = FindLocalEntry(name);
    return l ? l->reg : -1;
}

void SQFuncState::RetireLocal(SQLocal &l) {
    if (sqtype(l.name) != OT_STRING) return;
    SQLocalVarInfo info;
    info._name = l.name;
    info._pos = (SQUnsignedInteger)l.reg;
    info._start_op = l.start_op;
    SQUnsignedInteger n = (SQUnsignedInteger)_code.size();
    // Live through the last instruction of its scope; an empty range (end < start) is never live.
    info._end_op = n > 0 ? n - 1 : 0;
    if (n == 0) info._start_op = 1;
    _localvarinfos.push_back(std::move(info));
}

bool SQFuncState::ScopeHasCaptured(const Scope &s) const {
    for (size_t i = s.nlocals; i < _locals.size(); i++)
        if (_locals[i].captured) return true;
    return false;
}

void SQFuncState::EndScope(const Scope &s) {
    // This comes before the locals are retired, while their captured flags can still be read, and
    // it puts the CLOSE inside their live ranges.
    if (ScopeHasCaptured(s)) Emit(OP_CLOSE, s.nactive);
    while (_locals.size() > s.nlocals) {
        RetireLocal(_locals.back());
        _locals.pop_back();
    }
    _nactive = s.nactive;
    // Temporaries above the scope's base are given up too, so a result needed afterwards must not
    // be left in one.
    _freereg = _nactive;
}

SQInteger SQFuncState::FindOuter(const SQString *name) {
    for (size_t i = 0; i < _outers.size(); i++)
        if (_string(_outers[i]._name) == name) return (SQInteger)i;
    if (!_parent) return -1;
    SQOuterVarInfo ov;
    ov._name = SQObjectPtr(const_cast<SQString *>(name));
    if (SQLocal *l = _parent->FindLocalEntry(name)) {
        // Tells the EndScope of the owning function to emit a CLOSE for this local.
        l->captured = true;
        ov._src = l->reg;
        ov._type = otLOCAL;
    } else {
        // Each function in between gets its own entry. For a grandparent's local in register 3,
        // the parent records otLOCAL with _src 3, say at index 0, and this function records
        // otOUTER with _src 0. A failed search returns before anything is added at any level.
        SQInteger idx = _parent->FindOuter(name);
        if (idx < 0) return -1;
        ov._src = idx;
        ov._type = otOUTER;
    }
    _outers.push_back(std::move(ov));
    return (SQInteger)_outers.size() - 1;
}

// A conditional jump that lands on a test of the same register (the end of an && or || chain
// tested again by an if) goes on to where that test leads: the landing test has no effect of
// its own. Forward jumps only.
void SQFuncState::ThreadJumps() {
    const size_t n = _code.size();
    for (size_t i = 0; i < n; i++) {
        SQInstruction &j = _code[i];
        if ((j.op != OP_JZ && j.op != OP_JNZ) || j._arg1 < 0) continue;
        size_t dest = i + 1 + (size_t)j._arg1;
        // A JZ at 2 with offset 3 lands on 6. If 6 holds a JZ on the same register with offset 4,
        // dest becomes 11 and the new offset is 8; a JNZ there gives dest 7 and offset 4. The hop
        // limit bounds the work on long chains.
        for (int hops = 0; hops < 16 && dest < n; hops++) {
            const SQInstruction &k = _code[dest];
            if ((k.op != OP_JZ && k.op != OP_JNZ) || k._arg0 != j._arg0 || k._arg1 < 0) break;
            // the same test jumps on; the opposite one falls through
            dest = k.op == j.op ? dest + 1 + (size_t)k._arg1 : dest + 1;
        }
        j._arg1 = (SQInt32)(dest - i - 1);
    }
}

SQFunctionProto *SQFuncState::BuildProto() {
    ThreadJumps();
    SQFunctionProto *p = SQFunctionProto::Create(_ss);
    p->_sourcename = _sourcename;
    p->_name = _name;
    p->_instructions = std::move(_code);
    p->_literals = std::move(_literals);
    p->_functions = std::move(_functions);
    p->_parameters = std::move(_parameters);
    p->_outervalues = std::move(_outers);
    p->_localvarinfos = std::move(_localvarinfos);
    p->_lineinfos = std::move(_lineinfos);
    p->_debuginfo = _ss->_debuginfo;
    p->_defaultparams = std::move(_defaultparams);
    p->_stacksize = _stacksize;
    p->_bgenerator = _generator;
    p->_bodyline = _bodyline;
    p->_varparams = _varparams;
    SQInteger nparams = (SQInteger)p->_parameters.size();
    // The count includes the implicit this. Generators, vararg functions and frames smaller than
    // their parameter list leave _plainargs at its default.
    if (!p->_bgenerator && !p->_varparams && p->_stacksize >= nparams) p->_plainargs = nparams;
    return p;
}
