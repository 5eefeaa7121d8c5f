// Function values: prototypes, script closures, native closures and free variables (outers).
#include "objects/sharedstate.h"

#include <memory>

namespace {
// Gives a null pointer for n == 0, so a native closure without outers owns no array; the loops
// over its count then run zero times and delete[] accepts the null.
std::unique_ptr<SQObjectPtr[]> NewValues(size_t n) {
    return std::unique_ptr<SQObjectPtr[]>(n ? new SQObjectPtr[n] : nullptr);
}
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

// Clears only the outer's own value. _valptr is left as it is, so a variable still living in an
// open stack slot keeps its value.
void SQOuter::Finalize() { _value.Null(); }

// --- script closures -------------------------------------------------------------------------

SQClosure *SQClosure::Create(SQSharedState *ss, SQFunctionProto *func, SQWeakRef *root) {
    // one block (closures are made in loops): the closure, its outers, its default values
    size_t no = func->_outervalues.size(), nd = func->_defaultparams.size();
    // With 2 outers and 1 default value the block is sizeof(SQClosure) plus 3 *
    // sizeof(SQObjectPtr), and the values start right behind the object, at c + 1.
    void *mem = ::operator new(sizeof(SQClosure) + (no + nd) * sizeof(SQObjectPtr));
    SQClosure *c = new (mem) SQClosure();
    SQObjectPtr *vals = reinterpret_cast<SQObjectPtr *>(c + 1);
    // The block is raw memory, so each slot must be constructed before anything assigns to it,
    // marks it or destroys it.
    for (size_t i = 0; i < no + nd; i++) new (vals + i) SQObjectPtr();
    c->_function = func;
    c->_root = root;
    c->AddToChain(ss);
    return c;
}

// In this order: the bound environment, the root, the base, the values, then (with the
// members) the function, which the values' count comes from.
SQClosure::~SQClosure() {
    _env.reset();
    _root.reset();
    _base.reset();
    SQObjectPtr *vals = reinterpret_cast<SQObjectPtr *>(this + 1);
    size_t n = _function->_outervalues.size() + _function->_defaultparams.size();
    // The values were built by placement new and are not members, so they need explicit destructor
    // calls.
    for (size_t i = 0; i < n; i++) vals[i].~SQObjectPtr();
}

void SQClosure::Release() { sq_delete_collectable(this); }

// _root is a weak reference and is not followed. The counts come from _function, which must
// therefore stay set as long as the closure exists.
void SQClosure::Mark() {
    if (_base) SQSharedState::MarkCollectable(_base);
    size_t no = _function->_outervalues.size(), nd = _function->_defaultparams.size();
    for (size_t i = 0; i < no; i++) SQSharedState::MarkObject(Outers()[i]);
    for (size_t i = 0; i < nd; i++) SQSharedState::MarkObject(Defaults()[i]);
}

// Empties the values but keeps _function, because the destructor still reads the number of slots
// from it.
void SQClosure::Finalize() {
    size_t no = _function->_outervalues.size(), nd = _function->_defaultparams.size();
    for (size_t i = 0; i < no; i++) Outers()[i].Null();
    for (size_t i = 0; i < nd; i++) Defaults()[i].Null();
    _base.reset();
}

// The copy is made from the same prototype, so both blocks have equal slot counts and copying
// index by index stays in range. SQClass::NewSlot then replaces _base on the copy it stores.
SQClosure *SQClosure::Clone() {
    SQClosure *c = Create(_sharedstate, _function, _root);
    c->_env = _env;
    c->_base = _base;
    size_t no = _function->_outervalues.size(), nd = _function->_defaultparams.size();
    for (size_t i = 0; i < no; i++) c->Outers()[i] = Outers()[i];
    for (size_t i = 0; i < nd; i++) c->Defaults()[i] = Defaults()[i];
    return c;
}

void SQClosure::SetRoot(SQWeakRef *r) { _root = r; }

// --- native closures -------------------------------------------------------------------------

SQNativeClosure *SQNativeClosure::Create(SQSharedState *ss, SQFUNCTION func, SQInteger nouters) {
    // Checked before the cast to size_t, which would turn -1 into a huge count: 65535 passes,
    // 65536 is refused.
    if (nouters < 0 || nouters > 0xFFFF) sq_throw_oom();
    // The unique_ptr owns the array until the closure takes it over, so it is freed if allocating
    // the closure throws.
    std::unique_ptr<SQObjectPtr[]> outers = NewValues((size_t)nouters);
    SQNativeClosure *c = new SQNativeClosure();
    c->_function = func;
    c->_noutervalues = nouters;
    c->_outervalues = outers.release();
    c->AddToChain(ss);
    return c;
}

SQNativeClosure::~SQNativeClosure() {
    _env.reset();
    delete[] _outervalues;
}

void SQNativeClosure::Release() { sq_delete_collectable(this); }

void SQNativeClosure::Mark() {
    for (SQInteger i = 0; i < _noutervalues; i++) SQSharedState::MarkObject(_outervalues[i]);
}

// The array and its count stay, so a later Mark or the destructor still finds valid slots.
void SQNativeClosure::Finalize() {
    for (SQInteger i = 0; i < _noutervalues; i++) _outervalues[i].Null();
}

SQNativeClosure *SQNativeClosure::Clone() {
    // Create sets only the function, the count and empty outers; everything else has to be copied
    // here.
    SQNativeClosure *c = Create(_sharedstate, _function, _noutervalues);
    c->_nparamscheck = _nparamscheck;
    c->_typecheck = _typecheck;
    c->_name = _name;
    c->_env = _env;
    for (SQInteger i = 0; i < _noutervalues; i++) c->_outervalues[i] = _outervalues[i];
    return c;
}
