// The shared state: well-known strings, registry and constants, default delegates, scratch pad.
#include "objects/sharedstate.h"

#include <cstdlib>

// Sets up and tears down the state that VMs share, and serves it in between: memory reserve,
// scratch buffer, metamethod lookup and tables of natives. Init must run before the state is used,
// since it fills the well-known strings, tables and default delegates. Each delegate comes from
// sq_createdelegate, which passes its entries through sq_setnativeparamscheck and so through
// sq_compiletypemask. After a failed allocation, OnOutOfMemory gives the reserve up and
// RecoverFromOutOfMemory collects, then takes it again. The destructor drops the state's own
// references first, then breaks up what is still on the GC chain.
static const SQChar *const kMetaMethodNames[MT_LAST] = {
    "_add", "_sub", "_mul", "_div", "_unm", "_modulo", "_set", "_get", "_typeof", "_nexti",
    "_cmp", "_call", "_cloned", "_newslot", "_delslot", "_tostring", "_newmember", "_inherited",
};

SQSharedState::SQSharedState() {}

void SQSharedState::Init() {
    SQTable *mmap = SQTable::Create(this, MT_LAST);
    // Stored before the loop allocates: the member takes the first count, which keeps the raw mmap
    // pointer valid.
    _metamethodsmap = mmap;
    for (int i = 0; i < MT_LAST; i++) {
        // The position in kMetaMethodNames becomes the MT_ index, so both must keep the same
        // order.
        _metamethodnames[i] = SQString::Create(this, kMetaMethodNames[i]);
        mmap->NewSlot(_metamethodnames[i], SQObjectPtr((SQInteger)i));
    }
    _registry = SQTable::Create(this, 0);
    _consts = SQTable::Create(this, 0);
    _refs_table = SQTable::Create(this, 0);
    _constructoridx = SQString::Create(this, "constructor");
    _oom_error = SQString::Create(this, "out of memory");
    TakeMemoryReserve();
    _table_default_delegate = sq_createdelegate(this, sq_table_delegate_funcs);
    _array_default_delegate = sq_createdelegate(this, sq_array_delegate_funcs);
    _string_default_delegate = sq_createdelegate(this, sq_string_delegate_funcs);
    _number_default_delegate = sq_createdelegate(this, sq_number_delegate_funcs);
    _generator_default_delegate = sq_createdelegate(this, sq_generator_delegate_funcs);
    _closure_default_delegate = sq_createdelegate(this, sq_closure_delegate_funcs);
    _thread_default_delegate = sq_createdelegate(this, sq_thread_delegate_funcs);
    _class_default_delegate = sq_createdelegate(this, sq_class_delegate_funcs);
    _instance_default_delegate = sq_createdelegate(this, sq_instance_delegate_funcs);
    _weakref_default_delegate = sq_createdelegate(this, sq_weakref_delegate_funcs);
}

// _stringtable is a member and is destroyed only after this body, so strings released here can
// still unhook themselves from it.
SQSharedState::~SQSharedState() {
    _constructoridx.Null();
    _oom_error.Null();
    std::free(_oom_reserve);
    _oom_reserve = nullptr;
    _refs_table.Null();
    _registry.Null();
    _consts.Null();
    _metamethodsmap.Null();
    for (SQObjectPtr &n : _metamethodnames) n.Null();
    _table_default_delegate.Null();
    _array_default_delegate.Null();
    _string_default_delegate.Null();
    _number_default_delegate.Null();
    _generator_default_delegate.Null();
    _closure_default_delegate.Null();
    _thread_default_delegate.Null();
    _class_default_delegate.Null();
    _instance_default_delegate.Null();
    _weakref_default_delegate.Null();
    _root_vm.Null();
    // Whatever is left is held only by cycles (or leaked by the host): break them all.
    std::vector<SQCollectable *> all;
    // Copied to a vector because finalizing and releasing unlink objects from the chain while it
    // would be walked.
    for (SQCollectable *c = _gc_chain; c; c = c->_gcnext) all.push_back(c);
    // Counted by hand: every one is held while all are broken apart, then let go in chain order.
    for (SQCollectable *c : all) c->_uiRef++;
    // Two tables that hold only each other have count 1 each, 2 with the count by hand. Finalizing
    // both brings each back to 1, and the next loop takes them to 0 and frees them.
    for (SQCollectable *c : all) c->Finalize();
    for (SQCollectable *c : all)
        if (--c->_uiRef == 0) c->Release();
    // Survivors belong to the host now; they must not touch this state again.
    while (_gc_chain) _gc_chain->RemoveFromChain();
    std::free(_scratchpad);
    _scratchpad = nullptr;
}

// Address space only: the reserve is never written, so it costs no resident memory.
static constexpr size_t kMemoryReserve = size_t(1) << 20;

void SQSharedState::TakeMemoryReserve() {
    // A failed malloc is tolerated: the pointer stays null and the next call tries again.
    if (!_oom_reserve) _oom_reserve = std::malloc(kMemoryReserve);
}

void SQSharedState::OnOutOfMemory() {
    _oom_pending = true;
    std::free(_oom_reserve);
    _oom_reserve = nullptr;
}

void SQSharedState::RecoverFromOutOfMemory(SQVM *vm, const SQObject *result) {
    // Cleared before collecting, so that a failure reported during the collection leaves the flag
    // set.
    _oom_pending = false;
    try {
        CollectGarbage(vm, result);
    } catch (...) {  // a host's release hook: nothing to report it to
    }
    // Comes after the collection, whose freed memory can help this allocation succeed.
    TakeMemoryReserve();
}

// Every caller gets the same buffer: a later call may move it, and its user overwrites the
// contents, so don't keep the pointer across calls.
SQChar *SQSharedState::GetScratchPad(SQInteger size) {
    if (size < 0) size = 0;
    // The null test makes even a first request for 0 yield a real buffer, of 16.
    if (size > _scratchpadsize || !_scratchpad) {
        if (size > SQ_MAX_STRING_LEN) sq_throw_oom();
        // Half as much again plus 16: a request for 100 allocates 166, and later ones up to 166
        // reuse it.
        SQInteger ns = size + (size >> 1) + 16;
        // Kept in a local until checked: when realloc fails, the old block is still valid and
        // still owned by _scratchpad.
        SQChar *p = static_cast<SQChar *>(std::realloc(_scratchpad, (size_t)ns));
        if (!p) sq_throw_oom();
        _scratchpad = p;
        _scratchpadsize = ns;
    }
    return _scratchpad;
}

// Also returns -1 before Init, when the map is not a table yet.
SQInteger SQSharedState::GetMetaMethodIdxByName(const SQObjectPtr &name) {
    if (sqtype(name) != OT_STRING || sqtype(_metamethodsmap) != OT_TABLE) return -1;
    SQObjectPtr idx;
    if (_table(_metamethodsmap)->GetStr(_string(name), idx)) return _integer(idx);
    return -1;
}

// A letter starts a new entry unless a '|' precedes it, which merges it into the last one: "tsn|p"
// gives three masks, the third for float, integer or user pointer. On false, res may hold the
// entries parsed so far.
bool sq_compiletypemask(std::vector<SQInteger> &res, const SQChar *typemask) {
    res.clear();
    SQInteger mask = 0;
    bool pending = false;  // a '|' waits for its right-hand letter
    for (const SQChar *p = typemask; *p; p++) {
        SQInteger bits;
        switch (*p) {
        // Goes on with the for loop and leaves pending alone, so "t | s" reads like "t|s".
        case ' ': continue;
        case '|':
            // Refuses a '|' with no letter before it, as in "|s" or "s||t".
            if (mask == 0 || pending) return false;
            pending = true;
            continue;
        case 'o': bits = SQ_RT_NULL; break;
        case 'i': bits = SQ_RT_INTEGER; break;
        case 'f': bits = SQ_RT_FLOAT; break;
        case 'n': bits = SQ_RT_FLOAT | SQ_RT_INTEGER; break;
        case 's': bits = SQ_RT_STRING; break;
        case 't': bits = SQ_RT_TABLE; break;
        case 'a': bits = SQ_RT_ARRAY; break;
        case 'u': bits = SQ_RT_USERDATA; break;
        case 'c': bits = SQ_RT_CLOSURE | SQ_RT_NATIVECLOSURE; break;
        case 'g': bits = SQ_RT_GENERATOR; break;
        case 'p': bits = SQ_RT_USERPOINTER; break;
        case 'v': bits = SQ_RT_THREAD; break;
        case 'x': bits = SQ_RT_INSTANCE; break;
        case 'y': bits = SQ_RT_CLASS; break;
        case 'b': bits = SQ_RT_BOOL; break;
        case 'r': bits = SQ_RT_WEAKREF; break;
        case '.': bits = -1; break;
        default: return false;
        }
        if (pending) {
            // "Any" absorbs the other alternatives: "s|." gives -1.
            mask = (mask == -1 || bits == -1) ? -1 : (mask | bits);
            pending = false;
            res.back() = mask;
        } else {
            mask = bits;
            res.push_back(mask);
        }
    }
    // A trailing '|', as in "s|", is an error; an empty mask is valid and gives no entries.
    return !pending;
}

bool sq_setnativeparamscheck(SQNativeClosure *nc, SQInteger nparamscheck, const SQChar *typemask) {
    nc->_nparamscheck = nparamscheck;
    if (typemask) {
        // Parsed into a local vector, so a bad mask leaves the closure's _typecheck as it was.
        std::vector<SQInteger> masks;
        if (!sq_compiletypemask(masks, typemask)) return false;
        nc->_typecheck = std::move(masks);
    } else {
        nc->_typecheck.clear();
    }
    // The mask "tsn" sets the count to 3; without a typemask it becomes 0.
    if (nparamscheck == SQ_MATCHTYPEMASKSTRING) nc->_nparamscheck = (SQInteger)nc->_typecheck.size();
    return true;
}

// The list ends at the first entry with a null name; a null list gives an empty table.
SQTable *sq_createdelegate(SQSharedState *ss, const SQRegFunction *funcs) {
    SQInteger n = 0;  // sized once instead of growing slot by slot (start-up time)
    for (const SQRegFunction *f = funcs; f && f->name; f++) n++;
    NewObject<SQTable> t(SQTable::Create(ss, n));
    for (const SQRegFunction *f = funcs; f && f->name; f++) {
        SQNativeClosure *nc = SQNativeClosure::Create(ss, f->f, 0);
        // Takes the closure's first count before the name is allocated: if that throws, or the
        // entry is skipped below, ncp frees the closure.
        SQObjectPtr ncp(nc);
        SQObjectPtr name(SQString::Create(ss, f->name));
        nc->_name = name;
        // An entry whose typemask does not parse is left out of the table; the others are still
        // added.
        if (!sq_setnativeparamscheck(nc, f->nparamscheck, f->typemask)) continue;
        t->NewSlot(name, ncp);
    }
    // Handed over with a count of zero, so the caller must store it to take the first count.
    return t.release();
}
