// SQVM life cycle: creation, stack growth, frames, free variables, error raising, GC hooks.
#include "vm/vm.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "vm/api_boundary.h"
#include "vm/generator.h"

SQVM::SQVM(SQSharedState *ss) : _sharedstate(ss) {
    AddToChain(ss);
}

SQVM::~SQVM() { Finalize(); }

bool SQVM::Init(SQVM *friendvm, SQInteger stacksize) {
    if (stacksize < 16) stacksize = 16;
    _stack.resize((size_t)stacksize);
    _callsstack.resize(friendvm ? 4 : 16);  // a thread grows its own as it calls
    ci = nullptr;
    UpdateLimits();
    _top = 0;
    _stackbase = 0;
    if (friendvm) {
        _roottable = friendvm->_roottable;
        _errorhandler = friendvm->_errorhandler;
        _debughook_closure = friendvm->_debughook_closure;
        _debughook_native = friendvm->_debughook_native;
        _debughookon = friendvm->_debughookon;
        UpdateLimits();
    } else {
        _roottable = SQTable::Create(_sharedstate, 0);
    }
    return true;
}

void SQVM::Release() {
    if (_releasehook) { SQRELEASEHOOK h = _releasehook; _releasehook = nullptr; h(_foreignptr, 0); }
    sq_delete_collectable(this);
}

void SQVM::Mark() {
    // most slots hold no counted value (the free part above the top holds none): skip them here
    for (const SQObjectPtr &o : _stack)
        if (ISREFCOUNTED(sqtype(o))) SQSharedState::MarkObject(o);
    SQSharedState::MarkObject(_roottable);
    SQSharedState::MarkObject(_lasterror);
    SQSharedState::MarkObject(_errorhandler);
    SQSharedState::MarkObject(_debughook_closure);
    const SQInteger nframes = CallsStackSize();
    for (SQInteger i = 0; i < nframes; i++) SQSharedState::MarkObject(_callsstack[(size_t)i]._closure);
    for (SQInteger i = 0; i < nframes; i++)
        if (_callsstack[(size_t)i]._generator) SQSharedState::MarkCollectable(_callsstack[(size_t)i]._generator);
    // The collection does not count the open list as a reference (an open outer no closure holds
    // is counted, but stays usable: its value lives in the stack, marked above).
    if (SQSharedState::OpenOutersAreRoots())
        for (SQOuter *o = _openouters; o; o = o->_next) SQSharedState::MarkCollectable(o);
}

void SQVM::Finalize() {
    // Close every open outer so nothing points into the stack any more.
    CloseOuters(0);
    _roottable.Null();
    _lasterror.Null();
    _errorhandler.Null();
    _debughook_closure.Null();
    for (SQInteger i = 0, n = CallsStackSize(); i < n; i++) {
        CallInfo &c = _callsstack[(size_t)i];
        c._closure.Null();
        c._generator.reset();
    }
    ci = nullptr;
    for (auto &s : _stack) s.Null();
    _etraps.clear();
    _top = 0;
    _stackbase = 0;
}

void SQVM::RelocateOuters() {
    for (SQOuter *o = _openouters; o; o = o->_next) o->_valptr = &_stack[(size_t)o->_idx];
}

void SQVM::GrowStackIfNeeded(SQInteger n) {
    size_t need = (size_t)(_top + n);
    if (need <= _stack.size()) return;
    SQInteger cap = SQ_MAX_STACK_SLOTS + _reserve * 16 + 16;
    if ((SQInteger)need > cap) sq_throw_oom();
    size_t ns = _stack.size() * 2;
    if (ns < need + 64) ns = need + 64;
    if ((SQInteger)ns > cap) ns = (size_t)cap;
    _stack.resize(ns);
    UpdateLimits();
    RelocateOuters();
}

void SQVM::Remove(SQInteger n) {
    for (SQInteger i = n; i < _top - 1; i++) _stack[(size_t)i] = std::move(_stack[(size_t)i + 1]);
    _stack[(size_t)--_top].Null();
}

// --- free variables -------------------------------------------------------------------------

SQOuter *SQVM::FindOuter(SQInteger idx) {
    Ref<SQOuter> *pp = &_openouters;
    while (*pp && (*pp)->_idx > idx) pp = &(*pp)->_next;
    if (*pp && (*pp)->_idx == idx) return *pp;
    Ref<SQOuter> o(SQOuter::Create(_sharedstate, &_stack[(size_t)idx]));  // the open list's count
    o->_idx = idx;
    o->_next = std::move(*pp);
    *pp = std::move(o);
    return *pp;
}

void SQVM::CloseOuters(SQInteger idx) {
    while (_openouters && _openouters->_idx >= idx) {
        Ref<SQOuter> o = std::move(_openouters);
        _openouters = std::move(o->_next);
        o->_value = *o->_valptr;
        o->_valptr = &o->_value;
    }
}

// --- errors ---------------------------------------------------------------------------------

// Raising an error never throws: when its message cannot be made, the error is "out of memory".
void SQVM::Raise_Error(const SQChar *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    try {
        if (n >= (int)sizeof(buf)) {
            std::string big((size_t)n + 1, '\0');
            va_start(ap, fmt);
            vsnprintf(big.data(), big.size(), fmt, ap);
            va_end(ap);
            _lasterror = SQString::Create(_sharedstate, big.c_str(), n);
            return;
        }
        _lasterror = SQString::Create(_sharedstate, buf, n < 0 ? 0 : n);
    }
    SQ_CATCH_OOM(this)
}

void SQVM::Raise_Error(const SQObjectPtr &desc) { _lasterror = desc; }

void SQVM::Raise_OutOfMemory() {
    _sharedstate->OnOutOfMemory();
    _lasterror = _sharedstate->_oom_error;
}

void SQVM::Raise_IdxError(const SQObjectPtr &o) {
    SQObjectPtr s(PrintObjVal(o));
    Raise_Error("the index '%s' does not exist", _stringval(s));
}

void SQVM::Raise_CompareError(const SQObject &o1, const SQObject &o2) {
    SQObjectPtr a(PrintObjVal(o1)), b(PrintObjVal(o2));
    Raise_Error("comparison between '%s' and '%s'", _stringval(a), _stringval(b));
}

static SQObjectType raw_to_type(SQInteger bit) {
    static const SQObjectType types[] = {OT_NULL,     OT_INTEGER,  OT_FLOAT,    OT_BOOL,  OT_STRING,
                                         OT_TABLE,    OT_ARRAY,    OT_USERDATA, OT_CLOSURE,
                                         OT_NATIVECLOSURE, OT_GENERATOR, OT_USERPOINTER, OT_THREAD,
                                         OT_FUNCPROTO, OT_CLASS,   OT_INSTANCE, OT_WEAKREF, OT_OUTER};
    return types[bit];
}

void SQVM::Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type) {
    std::string exp;
    // Types are named up to instance only: a mask of weak references reads as ''.
    for (SQInteger i = 0; i < 16; i++) {
        if (typemask & (SQInteger(1) << i)) {
            if (!exp.empty()) exp += "|";
            exp += sq_typename(raw_to_type(i));
        }
    }
    // the space before ';' is the reference's exact text
    Raise_Error("parameter %d has an invalid type '%s' ; expected: '%s'", (int)nparam,
                sq_typename((SQObjectType)type), exp.c_str());
}
