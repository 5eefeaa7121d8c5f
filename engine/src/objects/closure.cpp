// Function values: prototypes, script closures, native closures and free variables (outers).
#include "objects/sharedstate.h"

namespace {
template <class T> inline void AddRefRaw(T *p) { if (p) p->_uiRef++; }
template <class T> inline void ReleaseRaw(T *&p) {
    T *o = p;
    p = nullptr;
    SQ_INVARIANT(!o || o->_uiRef > 0);
    if (o && --o->_uiRef == 0) o->Release();
}
SQObjectPtr *NewValues(size_t n) { return n ? new SQObjectPtr[n] : nullptr; }
}

// --- prototypes ------------------------------------------------------------------------------

SQFunctionProto *SQFunctionProto::Create(SQSharedState *) { return new SQFunctionProto(); }

void SQFunctionProto::Release() { delete this; }

// --- outers ----------------------------------------------------------------------------------

SQOuter *SQOuter::Create(SQSharedState *ss, SQObjectPtr *outer) {
    SQOuter *o = new SQOuter();
    o->_valptr = outer;
    o->_idx = -1;
    o->AddToChain(ss);
    return o;
}

SQOuter::~SQOuter() {}

void SQOuter::Release() { sq_delete_collectable(this); }

void SQOuter::Mark() {
    // While open the slot belongs to a VM stack, which its VM marks.
    SQSharedState::MarkObject(_value);
}

void SQOuter::Finalize() { _value.Null(); }

// --- script closures -------------------------------------------------------------------------

SQClosure *SQClosure::Create(SQSharedState *ss, SQFunctionProto *func, SQWeakRef *root) {
    // one block (closures are made in loops): the closure, its outers, its default values
    size_t no = func->_outervalues.size(), nd = func->_defaultparams.size();
    void *mem = ::operator new(sizeof(SQClosure) + (no + nd) * sizeof(SQObjectPtr));
    SQClosure *c = new (mem) SQClosure();
    SQObjectPtr *vals = reinterpret_cast<SQObjectPtr *>(c + 1);
    for (size_t i = 0; i < no + nd; i++) new (vals + i) SQObjectPtr();
    c->_function = func;
    AddRefRaw(func);
    c->_root = root;
    AddRefRaw(root);
    c->AddToChain(ss);
    return c;
}

SQClosure::~SQClosure() {
    ReleaseRaw(_env);
    ReleaseRaw(_root);
    ReleaseRaw(_base);
    SQObjectPtr *vals = reinterpret_cast<SQObjectPtr *>(this + 1);
    size_t n = _function->_outervalues.size() + _function->_defaultparams.size();
    for (size_t i = 0; i < n; i++) vals[i].~SQObjectPtr();
    ReleaseRaw(_function);
}

void SQClosure::Release() { sq_delete_collectable(this); }

void SQClosure::Mark() {
    if (_base) SQSharedState::MarkCollectable(_base);
    size_t no = _function->_outervalues.size(), nd = _function->_defaultparams.size();
    for (size_t i = 0; i < no; i++) SQSharedState::MarkObject(Outers()[i]);
    for (size_t i = 0; i < nd; i++) SQSharedState::MarkObject(Defaults()[i]);
}

void SQClosure::Finalize() {
    size_t no = _function->_outervalues.size(), nd = _function->_defaultparams.size();
    for (size_t i = 0; i < no; i++) Outers()[i].Null();
    for (size_t i = 0; i < nd; i++) Defaults()[i].Null();
    ReleaseRaw(_base);
}

SQClosure *SQClosure::Clone() {
    SQClosure *c = Create(_sharedstate, _function, _root);
    c->_env = _env;
    AddRefRaw(_env);
    c->_base = _base;
    AddRefRaw(_base);
    size_t no = _function->_outervalues.size(), nd = _function->_defaultparams.size();
    for (size_t i = 0; i < no; i++) c->Outers()[i] = Outers()[i];
    for (size_t i = 0; i < nd; i++) c->Defaults()[i] = Defaults()[i];
    return c;
}

void SQClosure::SetRoot(SQWeakRef *r) {
    AddRefRaw(r);
    ReleaseRaw(_root);
    _root = r;
}

// --- native closures -------------------------------------------------------------------------

SQNativeClosure *SQNativeClosure::Create(SQSharedState *ss, SQFUNCTION func, SQInteger nouters) {
    if (nouters < 0 || nouters > 0xFFFF) sq_throw_oom();
    SQObjectPtr *outers = NewValues((size_t)nouters);
    SQNativeClosure *c;
    try { c = new SQNativeClosure(); } catch (...) { delete[] outers; throw; }
    c->_function = func;
    c->_noutervalues = nouters;
    c->_outervalues = outers;
    c->AddToChain(ss);
    return c;
}

SQNativeClosure::~SQNativeClosure() {
    ReleaseRaw(_env);
    delete[] _outervalues;
}

void SQNativeClosure::Release() { sq_delete_collectable(this); }

void SQNativeClosure::Mark() {
    for (SQInteger i = 0; i < _noutervalues; i++) SQSharedState::MarkObject(_outervalues[i]);
}

void SQNativeClosure::Finalize() {
    for (SQInteger i = 0; i < _noutervalues; i++) _outervalues[i].Null();
}

SQNativeClosure *SQNativeClosure::Clone() {
    SQNativeClosure *c = Create(_sharedstate, _function, _noutervalues);
    c->_nparamscheck = _nparamscheck;
    c->_typecheck = _typecheck;
    c->_name = _name;
    c->_env = _env;
    AddRefRaw(_env);
    for (SQInteger i = 0; i < _noutervalues; i++) c->_outervalues[i] = _outervalues[i];
    return c;
}
