// Reference counting: weak references, the GC chain links, and freeing without deep recursion.
#include "objects/sharedstate.h"

[[noreturn]] void sq_throw_oom() { throw std::bad_alloc(); }

SQRefCounted::~SQRefCounted() {
    if (_weakref) {
        _weakref->_obj._type = OT_NULL;
        _weakref->_obj._unVal.pUserPointer = nullptr;
        _weakref = nullptr;
    }
}

// The referent does not own its weak reference: the weakref unhooks itself when its last user
// lets go, and the referent's destructor nulls it when the referent goes first.
SQWeakRef *SQRefCounted::GetWeakRef(SQObjectType type) {
    if (!_weakref) {
        SQWeakRef *w = new SQWeakRef();
        w->_obj._type = type;
        w->_obj._unVal.pUserPointer = nullptr;
        w->_obj._unVal.pRefCounted = this;
        _weakref = w;
    }
    return _weakref;
}

void SQWeakRef::Release() {
    if (ISREFCOUNTED(_obj._type)) _obj._unVal.pRefCounted->_weakref = nullptr;
    delete this;
}

void SQCollectable::AddToChain(SQSharedState *ss) {
    _sharedstate = ss;
    _gcprev = nullptr;
    _gcnext = ss->_gc_chain;
    if (_gcnext) _gcnext->_gcprev = this;
    ss->_gc_chain = this;
}

void SQCollectable::RemoveFromChain() {
    if (!_sharedstate) return;
    if (_marked) {
        // A collection's walk has not reached it yet: the back link is the mark's gray list.
        // Only a release hook that frees a reachable object gets here; the walk from the
        // head finds the real predecessor.
        SQCollectable *p = nullptr;
        for (SQCollectable *c = _sharedstate->_gc_chain; c != this; c = c->_gcnext) p = c;
        _gcprev = p;
        _marked = false;
    }
    if (_gcprev) _gcprev->_gcnext = _gcnext;
    else if (_sharedstate->_gc_chain == this) _sharedstate->_gc_chain = _gcnext;
    if (_gcnext) _gcnext->_gcprev = _gcprev;
    _gcnext = _gcprev = nullptr;
    _sharedstate = nullptr;
}

namespace {
// Objects waiting to be freed, linked through _gcnext once off the chain.
thread_local SQCollectable *t_pending = nullptr;
thread_local bool t_draining = false;
}

void sq_delete_collectable(SQCollectable *o) {
    o->RemoveFromChain();
    o->_gcnext = t_pending;
    t_pending = o;
    if (t_draining) return;
    t_draining = true;
    while (t_pending) {
        SQCollectable *p = t_pending;
        t_pending = p->_gcnext;
        p->_gcnext = nullptr;
        p->Destroy();
    }
    t_draining = false;
}
