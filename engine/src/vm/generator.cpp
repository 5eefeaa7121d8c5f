// Generators: saving a frame at yield and putting it back on a VM at resume.
#include "vm/generator.h"
#include "vm/frames.h"

#include <cstring>

namespace {

// Moves n values from src to dst, which holds only nulls; src is left null. Yield moves whole
// frames: a plain copy of the bits without per-value reference counting.
inline void move_to_nulls(SQObjectPtr *dst, SQObjectPtr *src, SQInteger n) {
    for (SQObjectPtr *end = dst + n; dst < end; dst++, src++) {
        SQ_INVARIANT(!ISREFCOUNTED(dst->_type));
        std::memcpy(static_cast<void *>(dst), static_cast<const void *>(src), sizeof(SQObjectPtr));
        src->_type = OT_NULL;
        src->_unVal.pUserPointer = nullptr;
    }
}

// The same onto slots that may hold counted values: they are released (resume puts a frame
// above the running frame's top, where a caller further out may have dead registers).
inline void move_over(SQObjectPtr *dst, SQObjectPtr *src, SQInteger n) {
    for (SQObjectPtr *end = dst + n; dst < end; dst++, src++) {
        SQObjectType t = dst->_type;
        SQRefCounted *r = dst->_unVal.pRefCounted;
        std::memcpy(static_cast<void *>(dst), static_cast<const void *>(src), sizeof(SQObjectPtr));
        src->_type = OT_NULL;
        src->_unVal.pUserPointer = nullptr;
        if (ISREFCOUNTED(t) && --r->_uiRef == 0) sqframes::release_value(r);
    }
}

}  // namespace

SQGenerator *SQGenerator::Create(SQSharedState *ss, SQClosure *closure) {
    SQGenerator *g = new SQGenerator();
    g->_closure = closure;
    g->AddToChain(ss);
    return g;
}

SQGenerator::~SQGenerator() {}

void SQGenerator::Release() { sq_delete_collectable(this); }

void SQGenerator::Mark() {
    SQSharedState::MarkObject(_closure);
    for (const SQObjectPtr &o : _stack) SQSharedState::MarkObject(o);
    SQSharedState::MarkObject(_ci._closure);
}

// The function stays until the generator is freed (the collector counts it on its own).
void SQGenerator::Finalize() {
    _stack.clear();
    _etraps.clear();
    _state = eDead;
}

void SQGenerator::Save(SQVM *v) {
    SQVM::CallInfo *ci = v->ci;
    // free variables of the frame keep their current values
    v->CloseOutersFrom(v->_stackbase);
    SQInteger size = v->_top - v->_stackbase;
    // all null (left so by Resume, or new): sized once, refilled at each yield
    if ((SQInteger)_stack.size() != size) _stack.resize((size_t)size);
    move_to_nulls(_stack.data(), v->_stack.data() + v->_stackbase, size);
    // the frame's slots are all null now: LeaveFrame has nothing left to release
    v->_top = v->_stackbase;
    _thisweak = size > 0 && ISREFCOUNTED(sqtype(_stack[0]));
    if (_thisweak) _stack[0] = _refcounted(_stack[0])->GetWeakRef(sqtype(_stack[0]));
    // the frame's traps move into the generator, relative to its base
    _etraps.clear();
    size_t nt = (size_t)ci->_etraps;
    size_t first = v->_etraps.size() - nt;
    for (size_t i = first; i < v->_etraps.size(); i++) {
        SQExceptionTrap t = v->_etraps[i];
        t._stackbase -= v->_stackbase;
        t._stacksize -= v->_stackbase;
        _etraps.push_back(t);
    }
    v->_etraps.resize(first);
    _ci._ip = ci->_ip;
    _ci._literals = ci->_literals;
    _ci._closure = std::move(ci->_closure);  // the frame is left right after this
    _ci._ncalls = ci->_ncalls;
    ci->_etraps = 0;
    if (ci->_generator == this) {
        // drop the running frame's reference; the yielding code holds another one
        ci->_generator.reset();
        ci->_flags &= (unsigned char)~SQVM::CI_GENERATOR;
    }
    _state = eSuspended;
}

bool SQGenerator::Resume(SQVM *v, SQInt32 target) {
    if (_state == eDead) { v->Raise_Error("resuming dead generator"); return false; }
    if (_state == eRunning) { v->Raise_Error("resuming active generator"); return false; }
    SQObjectPtr keep(this);
    SQInteger size = (SQInteger)_stack.size();
    SQInteger newbase = v->_top;
    if (!v->EnterFrame(newbase, newbase + size, false)) return false;
    SQVM::CallInfo *ci = v->ci;
    // The frame lies above the running frame's top, which may lie below a caller's top: the
    // dead registers of that caller there can still hold counted values (calls leave them).
    move_over(v->_stack.data() + newbase, _stack.data(), size);
    if (_thisweak) {
        SQObjectPtr &self = v->_stack[(size_t)newbase];
        if (sqtype(self) == OT_WEAKREF) self = _weakref(self)->_obj;
        _thisweak = false;
    }
    for (SQExceptionTrap t : _etraps) {
        t._stackbase += newbase;
        t._stacksize += newbase;
        v->_etraps.push_back(t);
    }
    ci->_etraps = (SQInt32)_etraps.size();
    _etraps.clear();
    ci->_ip = _ci._ip;
    ci->_literals = _ci._literals;
    ci->_closure = _ci._closure;
    ci->_ncalls = _ci._ncalls;
    ci->_generator = this;  // the running frame keeps the generator alive
    ci->_flags |= SQVM::CI_GENERATOR;
    ci->_target = target;
    _state = eRunning;
    if (v->_debughookon) {  // reported where it stopped: its start, or the yield
        SQFunctionProto *f = _closure(ci->_closure)->_function;
        v->CallDebugHook('c', ci->_ip == f->_instructions.data() ? f->EntryLine() : f->GetLine(ci->_ip - 1));
    }
    return true;
}

void SQGenerator::Kill() {
    _state = eDead;
    _stack.clear();
    _etraps.clear();
}
