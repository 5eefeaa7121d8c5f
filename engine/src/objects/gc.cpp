// Cycle collection: mark from the roots without recursion, then break and free the rest.
// Nothing is allocated: the collector also runs when memory has run out.
#include "objects/prefetch.h"
#include "objects/sharedstate.h"
// The one upward include of objects/: the running VM is a root, marked as the collectable it
// is (SQVM derives from SQCollectable and marks its own stack, frames and open outers).
#include "vm/vm.h"

namespace {
// The collection in progress on this thread: its shared state, and the marked objects whose
// references are still to be marked, linked through _gcprev (the chain's back links are
// rebuilt once marking is done).
thread_local SQSharedState *t_collecting = nullptr;
thread_local SQCollectable *t_gray = nullptr;
thread_local bool t_open_outers_roots = true;
// A collection is walking the chain (a release hook that asks for another gets none: the
// marks and back links of the walk in progress are not those of a quiet chain).
thread_local bool t_sweeping = false;
struct Sweeping {
    Sweeping() { t_sweeping = true; }
    ~Sweeping() { t_sweeping = false; }
};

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
    // objects off this state's chain (left to the host by a closed state) are not collected
    if (!c || c->_marked || c->_sharedstate != t_collecting) return;
    c->_marked = true;
    c->_gcprev = t_gray;
    t_gray = c;
}

bool SQSharedState::OpenOutersAreRoots() { return t_open_outers_roots; }

void SQSharedState::MarkObject(const SQObject &o) {
    if (IsCollectableType(sqtype(o))) MarkCollectable(static_cast<SQCollectable *>(_refcounted(o)));
}

// Marks everything reachable from the roots and from extra, a value held outside any VM. Marks
// are clear outside a collection, so none are cleared first. The marked objects' back links
// hold the gray list once marking is done: the caller walks the chain and restores them
// (RemoveFromChain copes with a marked object until then).
static void MarkReachable(SQSharedState *ss, SQVM *vm, const SQObject *extra, bool openouters) {
    t_collecting = ss;
    t_open_outers_roots = openouters;
    t_gray = nullptr;
    if (sqtype(ss->_root_vm) == OT_THREAD) SQSharedState::MarkCollectable(_thread(ss->_root_vm));
    if (vm) SQSharedState::MarkCollectable(vm);
    if (extra) SQSharedState::MarkObject(*extra);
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
    while (t_gray) {
        SQCollectable *c = t_gray;
        t_gray = c->_gcprev;
        // the next one was asked for a step ago; the one after it now
        if (t_gray && t_gray->_gcprev) sq_prefetch(t_gray->_gcprev);
        c->Mark();
    }
    t_collecting = nullptr;
    t_open_outers_roots = true;
}

// Restores every back link and clears every mark (after a collection was cut short).
static void RepairChain(SQSharedState *ss) {
    SQCollectable *prev = nullptr;
    for (SQCollectable *c = ss->_gc_chain; c; c = c->_gcnext) {
        c->_gcprev = prev;
        c->_marked = false;
        prev = c;
    }
}

// Walks the chain newest first. Each unreachable object still alive when reached is counted
// and broken apart; objects freed by that (their last reference was inside it) go without
// being counted. The object in hand is held so that the walk can go on from it (counts by
// hand: the test of each count is the algorithm).
// An outer that only a VM's open list holds is counted (its Finalize leaves the open slot
// alone), once: it is not counted again until a closure holding it is reached.
SQInteger SQSharedState::CollectGarbage(SQVM *vm, const SQObject *extraroot) {
    if (t_sweeping) return 0;
    Sweeping sweeping;
    MarkReachable(this, vm, extraroot, false);
    // One walk: a marked object loses its mark and gets its back link again when the walk
    // steps onto it (its predecessor is the object the walk comes from); only unmarked
    // objects are held while they are broken apart.
    SQInteger count = 0, visited = 0;
    SQCollectable *c = _gc_chain, *held = nullptr;
    if (c) c->_gcprev = nullptr;
    try {
        while (c) {
            visited++;
            SQCollectable *next = c->_gcnext;
            // the walk chases pointers: the object two ahead is asked for early
            if (next) sq_prefetch(next->_gcnext);
            if (c->_marked) {
                c->_marked = false;
                c->_uncounted = false;
                if (next && next->_marked) next->_gcprev = c;
                if (held) {  // c came held from an unmarked predecessor
                    held = nullptr;
                    if (--c->_uiRef == 0) c->Release();
                }
                c = next;
                continue;
            }
            if (!held) {
                c->_uiRef++;
                held = c;
            }
            if (!c->_uncounted && c->_uiRef > 1) {
                if (!c->_partof) count++;
                c->Finalize();
                if (c->GetType() == OT_OUTER && c->_uiRef > 1) c->_uncounted = true;
            }
            next = c->_gcnext;
            held = next;
            if (next) {
                next->_uiRef++;
                if (next->_marked) next->_gcprev = c;
            }
            if (--c->_uiRef == 0) c->Release();
            c = next;
        }
    } catch (...) {
        RepairChain(this);
        if (held && --held->_uiRef == 0) held->Release();
        _gc_visited = visited;
        throw;
    }
    _gc_visited = visited;
    return count;
}

void SQSharedState::ResurrectUnreachable(SQVM *vm, SQObjectPtr &out) {
    out.Null();
    if (t_sweeping) return;
    SQObjectPtr arr(SQArray::Create(this, 0));  // made first: it is not one of them
    MarkReachable(this, vm, &arr, true);
    SQInteger n = 0, visited = 0;
    SQCollectable *prev = nullptr;
    for (SQCollectable *c = _gc_chain; c; c = c->_gcnext, visited++) {
        c->_gcprev = prev;
        prev = c;
        if (!c->_marked) n++;
    }
    _gc_visited = visited;
    bool room = true;
    try {
        _array(arr)->Reserve(n);
    } catch (const std::bad_alloc &) {
        room = false;
    }
    for (SQCollectable *c = _gc_chain; c; c = c->_gcnext) {
        if (c->_marked) {
            c->_marked = false;
        } else if (room) {
            SQObject o;
            o._type = c->GetType();
            o._unVal.pUserPointer = nullptr;
            o._unVal.pRefCounted = c;
            _array(arr)->Append(SQObjectPtr(o));  // reserved: no allocation
        }
    }
    if (!room) sq_throw_oom();
    if (n > 0) out = std::move(arr);
}
