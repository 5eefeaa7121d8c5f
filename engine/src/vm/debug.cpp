// Debug interface: call stack inspection, locals of a frame, line numbers.
#include <algorithm>
#include <vector>

#include "vm/api_boundary.h"

// Maps a frame on the call stack back to its source: instruction positions become lines, and stack
// slots become named locals. The sq_ functions pick a frame by level, 0 being the innermost;
// sq_stackinfos and sq_getlocal then pass current_op's index on to GetLine or GetLocal of the
// function's prototype. CallDebugHook works the other way round: the interpreter calls it to
// report calls, lines and returns to a native or script hook. Values found are pushed on the VM
// stack, while names are returned as pointers into existing string objects.
SQInteger SQFunctionProto::GetLine(const SQInstruction *curr) const {
    if (_lineinfos.empty()) return 0;
    SQInteger op;
    // A pointer outside the instruction array, such as a frame's shared tail return, counts as
    // past the end and gets the last entry's line.
    if (!_instructions.empty() && curr >= _instructions.data() && curr < _instructions.data() + _instructions.size())
        op = curr - _instructions.data();
    else
        op = (SQInteger)_instructions.size();
    // the last entry that starts at or before op
    auto it = std::upper_bound(_lineinfos.begin(), _lineinfos.end(), op,
                               [](SQInteger o, const SQLineInfo &li) { return o < li._op; });
    // Needs _lineinfos sorted by _op. With entries at 0, 4 and 9, op 6 finds the entry at 9 and
    // steps back to the one at 4.
    if (it == _lineinfos.begin()) return _lineinfos[0]._line;
    return (it - 1)->_line;
}

SQInteger SQFunctionProto::EntryLine() const {
    if (_debuginfo || !_bodyline) return _lineinfos.empty() ? 0 : _lineinfos[0]._line;
    return _bodyline;
}

// Pushes the value only when a local is found; nullptr means nothing was pushed, and a local
// without a string name returns "" instead.
const SQChar *SQFunctionProto::GetLocal(SQVM *v, SQUnsignedInteger stackbase, SQUnsignedInteger nseq,
                                        SQUnsignedInteger nop) {
    // live locals, newest first; among those live from the start (this and the parameters),
    // the highest slot first
    const SQLocalVarInfo *best = nullptr;
    std::vector<const SQLocalVarInfo *> live;
    for (const SQLocalVarInfo &lv : _localvarinfos)
        if (lv._start_op <= nop && lv._end_op >= nop) live.push_back(&lv);
    // With this (start 0, slot 0), a (0, 1), x (5, 2) and y (7, 3) live, nseq 0 to 3 give y, x, a,
    // this.
    std::stable_sort(live.begin(), live.end(), [](const SQLocalVarInfo *a, const SQLocalVarInfo *b) {
        if (a->_start_op != b->_start_op) return a->_start_op > b->_start_op;
        return a->_pos > b->_pos;
    });
    if (nseq < live.size()) best = live[nseq];
    if (!best) return nullptr;
    v->Push(v->_stack[(size_t)(stackbase + best->_pos)]);
    return sqtype(best->_name) == OT_STRING ? _stringval(best->_name) : "";
}

void SQVM::CallDebugHook(SQInteger type, SQInteger line) {
    // Without the _inhook test, the calls and lines of a script hook would report themselves and
    // recurse.
    if (_inhook || !ci || sqtype(ci->_closure) != OT_CLOSURE) return;
    SQFunctionProto *f = _closure(ci->_closure)->_function;
    const SQChar *src = sqtype(f->_sourcename) == OT_STRING ? _stringval(f->_sourcename) : nullptr;
    const SQChar *fname = sqtype(f->_name) == OT_STRING ? _stringval(f->_name) : nullptr;
    _inhook = true;
    if (_debughook_native) {
        _debughook_native(this, type, src, line, fname);
    } else if (sqtype(_debughook_closure) != OT_NULL) {
        // The hook may run during unwinding, so the pending error is put back afterwards; a
        // failure of the hook itself is dropped.
        SQObjectPtr hook(_debughook_closure), tmp, saved(_lasterror);
        SQInteger base = _top;
        Push(_roottable);
        Push(SQObjectPtr(type));
        Push(src ? SQObjectPtr(_sharedstate->Str(src)) : SQObjectPtr());
        Push(SQObjectPtr(line));
        Push(fname ? SQObjectPtr(_sharedstate->Str(fname)) : SQObjectPtr());
        Call(hook, 5, base, tmp, SQFalse);
        Pop(5);
        _lasterror = saved;
    }
    _inhook = false;
}

namespace {

// The frame 'level' steps below the innermost one and its stack base.
SQVM::CallInfo *frame_at(HSQUIRRELVM v, SQUnsignedInteger level, SQInteger &base) {
    if ((SQInteger)level >= v->CallsStackSize()) return nullptr;
    base = v->_stackbase;
    SQInteger idx = v->CallsStackSize() - 1;
    // _prevstkbase is the distance to the caller's base: with bases 0, 10 and 25, level 1 gives 25
    // - 15 = 10.
    for (SQUnsignedInteger i = 0; i < level; i++, idx--) base -= v->_callsstack[(size_t)idx]._prevstkbase;
    return &v->_callsstack[(size_t)idx];
}

// Index of the instruction a frame is at (the one running or the call in progress).
SQInteger current_op(const SQVM::CallInfo &c, SQFunctionProto *f) {
    if (!c._ip) return 0;
    // _ip already points at the next instruction, hence the - 1.
    SQInteger op = (c._ip - f->_instructions.data()) - 1;
    if (op < 0 || op >= (SQInteger)f->_instructions.size()) op = (SQInteger)f->_instructions.size() - 1;
    return op < 0 ? 0 : op;
}

}  // namespace

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si) try {
    if (level < 0 || level >= v->CallsStackSize()) return SQ_ERROR;
    SQVM::CallInfo *c = &v->_callsstack[(size_t)(v->CallsStackSize() - 1 - level)];
    si->funcname = nullptr;  // an anonymous function; a native's is "unknown"
    si->source = "NATIVE";
    si->line = -1;
    switch (sqtype(c->_closure)) {
    case OT_CLOSURE: {
        SQFunctionProto *f = _closure(c->_closure)->_function;
        if (sqtype(f->_name) == OT_STRING) si->funcname = _stringval(f->_name);
        if (sqtype(f->_sourcename) == OT_STRING) si->source = _stringval(f->_sourcename);
        SQInteger op = current_op(*c, f);
        si->line = f->GetLine(f->_instructions.data() + op);
        break;
    }
    case OT_NATIVECLOSURE: {
        const SQObjectPtr &n = _nativeclosure(c->_closure)->_name;
        si->funcname = sqtype(n) == OT_STRING ? _stringval(n) : "unknown";
        break;
    }
    default: break;
    }
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) try {
    SQInteger base;
    SQVM::CallInfo *c = frame_at(v, level, base);
    if (!c || sqtype(c->_closure) != OT_CLOSURE) return nullptr;
    SQClosure *cl = _closure(c->_closure);
    SQFunctionProto *f = cl->_function;
    size_t nouters = f->_outervalues.size();
    // Captured variables come first, then locals: with 2 outers, idx 3 asks GetLocal for local 1.
    if (idx < nouters) {
        v->Push(*_outer(cl->Outers()[idx])->_valptr);
        const SQObjectPtr &n = f->_outervalues[idx]._name;
        return sqtype(n) == OT_STRING ? _stringval(n) : "";
    }
    idx -= nouters;
    return f->GetLocal(v, (SQUnsignedInteger)base, idx, (SQUnsignedInteger)current_op(*c, f));
}
SQ_API_CATCH(v, nullptr)

SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi) try {
    SQInteger base;
    // Must precede the cast to unsigned, which would turn a negative level into a huge one.
    if (level < 0) return SQ_ERROR;
    SQVM::CallInfo *c = frame_at(v, (SQUnsignedInteger)level, base);
    if (!c || sqtype(c->_closure) != OT_CLOSURE) return sq_throwerror(v, "the object is not a closure");
    SQFunctionProto *f = _closure(c->_closure)->_function;
    // The prototype identifies the function, so closures made from the same one share a funcid.
    fi->funcid = f;
    fi->name = sqtype(f->_name) == OT_STRING ? _stringval(f->_name) : "unknown";
    fi->source = sqtype(f->_sourcename) == OT_STRING ? _stringval(f->_sourcename) : "unknown";
    fi->line = f->EntryLine();  // the line its call reports to the debug hook
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)
