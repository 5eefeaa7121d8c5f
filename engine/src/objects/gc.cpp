// Cycle collection: mark from the roots without recursion, then break and free the rest.
#include "objects/sharedstate.h"
#include "vm/vm.h"

namespace {
// Marked objects whose references are still to be marked.
thread_local std::vector<SQCollectable *> t_gray;

inline bool IsCollectableType(SQObjectType t) {
    switch (t) {
    case OT_TABLE: case OT_ARRAY: case OT_USERDATA: case OT_CLOSURE: case OT_NATIVECLOSURE:
    case OT_GENERATOR: case OT_THREAD: case OT_CLASS: case OT_INSTANCE: case OT_OUTER:
        return true;
    default:
        return false;
    }
}
}

void SQSharedState::MarkCollectable(SQCollectable *c) {
    if (!c || c->_marked) return;
    c->_marked = true;
    t_gray.push_back(c);
}

void SQSharedState::MarkObject(const SQObject &o) {
    if (IsCollectableType(sqtype(o))) MarkCollectable(static_cast<SQCollectable *>(_refcounted(o)));
}

// Marks everything reachable from the roots (the marks stay set).
static void MarkReachable(SQSharedState *ss, SQVM *vm) {
    for (SQCollectable *c = ss->_gc_chain; c; c = c->_gcnext) c->_marked = false;
    t_gray.clear();
    if (sqtype(ss->_root_vm) == OT_THREAD) SQSharedState::MarkCollectable(_thread(ss->_root_vm));
    if (vm) SQSharedState::MarkCollectable(vm);
    SQSharedState::MarkObject(ss->_registry);
    SQSharedState::MarkObject(ss->_consts);
    SQSharedState::MarkObject(ss->_refs_table);
    SQSharedState::MarkObject(ss->_metamethodsmap);
    const SQObjectPtr *delegates[] = {
        &ss->_table_default_delegate, &ss->_array_default_delegate, &ss->_string_default_delegate,
        &ss->_number_default_delegate, &ss->_generator_default_delegate, &ss->_closure_default_delegate,
        &ss->_thread_default_delegate, &ss->_class_default_delegate, &ss->_instance_default_delegate,
        &ss->_weakref_default_delegate,
    };
    for (const SQObjectPtr *d : delegates) SQSharedState::MarkObject(*d);
    while (!t_gray.empty()) {
        SQCollectable *c = t_gray.back();
        t_gray.pop_back();
        c->Mark();
    }
}

// Returns the unreachable objects, each with an extra count so that none goes away while
// the others are broken apart.
static std::vector<SQCollectable *> FindUnreachable(SQSharedState *ss, SQVM *vm) {
    MarkReachable(ss, vm);
    std::vector<SQCollectable *> dead;
    for (SQCollectable *c = ss->_gc_chain; c; c = c->_gcnext)
        if (!c->_marked) dead.push_back(c);
    for (SQCollectable *c : dead) c->_uiRef++;
    for (SQCollectable *c = ss->_gc_chain; c; c = c->_gcnext) c->_marked = false;
    return dead;
}

// Walks the chain newest first. Each unreachable object still alive when reached is counted
// and broken apart; objects freed by that (their last reference was inside it) go without
// being counted. The object in hand is held so that the walk can go on from it.
SQInteger SQSharedState::CollectGarbage(SQVM *vm) {
    MarkReachable(this, vm);
    SQInteger count = 0;
    SQCollectable *c = _gc_chain;
    if (c) c->_uiRef++;
    while (c) {
        if (c->_marked) {
            c->_marked = false;
        } else {
            if (c->_uiRef > 1) {
                if (!c->_partof) count++;
                c->Finalize();
            }
        }
        SQCollectable *next = c->_gcnext;
        if (next) next->_uiRef++;
        if (--c->_uiRef == 0) c->Release();
        c = next;
    }
    return count;
}

void SQSharedState::ResurrectUnreachable(SQVM *vm, SQObjectPtr &out) {
    std::vector<SQCollectable *> dead = FindUnreachable(this, vm);
    out.Null();
    if (dead.empty()) return;
    SQArray *a = SQArray::Create(this, 0);
    out = a;
    for (SQCollectable *c : dead) {
        SQObject o;
        o._type = c->GetType();
        o._unVal.pUserPointer = nullptr;
        o._unVal.pRefCounted = c;
        a->Append(SQObjectPtr(o));
    }
    for (SQCollectable *c : dead)
        if (--c->_uiRef == 0) c->Release();
}
