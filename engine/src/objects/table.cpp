// Tables: a power-of-two array of slots. A key's main slot is its hash masked by the size; keys
// whose main slots collide are chained through other slots of the array, handed out by a free
// cursor that runs from the last slot down. The placement rules below decide the order in which
// foreach visits the keys, so they are kept exactly:
// - a new key takes its main slot when that is empty (the slot's link is kept);
// - otherwise the slot at the cursor (f) is taken: when the occupant of the main slot (m) is a
//   guest from another chain and m lies above f, the occupant moves to f and the new key takes
//   m; else the new key goes to f, linked right after m;
// - the cursor then moves down past every slot that has a key or a link; when it runs off the
//   bottom, the table is rebuilt (Rehash);
// - a delete clears the key and value but keeps the link, then may shrink the table.
// Integers hash as themselves, so regular keys (multiples of 1024, say) share a few main slots
// and their chains grow long. A table whose walks get long builds a side index (SQTableIndex):
// a map from key to slot, and each slot's predecessor in its chain. The index only speeds up
// finding; the placement is the same with it or without it.
#include "objects/sharedstate.h"
#include "objects/prefetch.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr SQInteger kMinNodes = 4;
// Tables below this size never need the index: a walk of the whole array is short.
constexpr SQInteger kMinIndexedNodes = 64;
// Tables above this size are refused (slot numbers fit in 32 bits).
constexpr SQInteger kMaxNodes = SQInteger(1) << ((sizeof(void *) == 8) ? 30 : 26);

// A float key's hash: the value truncated toward zero, as the platform's conversion does it for
// values out of range (x86 yields the lowest integer; ARM saturates and maps NaN to 0).
inline SQInteger FloatKeyInt(SQFloat f) {
    constexpr double lo = -(double)(SQUnsignedInteger(1) << (sizeof(SQInteger) * 8 - 1));
    double d = f;
    if (d >= lo && d < -lo) return (SQInteger)d;
#if defined(__arm__) || defined(__aarch64__) || defined(_M_ARM) || defined(_M_ARM64)
    if (std::isnan(d)) return 0;
    return d < 0 ? (SQInteger)(SQUnsignedInteger(1) << (sizeof(SQInteger) * 8 - 1))
                 : (SQInteger)((SQUnsignedInteger(1) << (sizeof(SQInteger) * 8 - 1)) - 1);
#else
    return (SQInteger)(SQUnsignedInteger(1) << (sizeof(SQInteger) * 8 - 1));
#endif
}

inline SQHash HashKey(const SQObject &k) {
    switch (sqtype(k)) {
    case OT_STRING: return _string(k)->Hash();
    case OT_INTEGER: case OT_BOOL: return (SQHash)(SQUnsignedInteger)_integer(k);
    case OT_FLOAT: return (SQHash)(SQUnsignedInteger)FloatKeyInt(_float(k));
    default: return (SQHash)(uintptr_t)_refcounted(k);
    }
}

// a: an SQObject or a slot's key (the same fields)
template <class K> inline bool KeyEq(const K &a, const SQObject &b) {
    if (sqtype(a) != sqtype(b)) return false;
    switch (sqtype(a)) {
    case OT_FLOAT: return _float(a) == _float(b);
    case OT_INTEGER: case OT_BOOL: return _integer(a) == _integer(b);
    default: return _userpointer(a) == _userpointer(b);
    }
}

inline bool IsFree(const SQTable::Node &n) { return sqtype(n.key) == OT_NULL && !n.key._link; }

// A slot's key is written without touching its link.
inline void SetKey(SQTable::Node *n, const SQObject &k) {
    SQObjectType told = n->key._type;
    SQObjectValue vold = n->key._unVal;
    n->key._type = k._type;
    n->key._unVal = k._unVal;
    sq_objaddref(k._type, k._unVal);
    sq_objrelease(told, vold);
}
// Moves the key of `from` into `to`, whose key is null.
inline void MoveKey(SQTable::Node *to, SQTable::Node *from) {
    SQ_INVARIANT(sqtype(to->key) == OT_NULL);
    to->key._type = from->key._type;
    to->key._unVal = from->key._unVal;
    from->key._type = OT_NULL;
    from->key._unVal.pUserPointer = nullptr;
}
// Takes the key out of a slot (the slot's key becomes null).
inline SQObjectPtr TakeKey(SQTable::Node *n) {
    SQObjectPtr k;
    k._type = n->key._type;
    k._unVal = n->key._unVal;
    n->key._type = OT_NULL;
    n->key._unVal.pUserPointer = nullptr;
    return k;
}

inline uint64_t Mix64(uint64_t h) {
    h ^= h >> 33; h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33; h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// The bits a key is known by in the index (equal floats, 0.0 and -0.0, agree).
inline uint64_t RawBits(const SQObject &k) {
    switch (sqtype(k)) {
    case OT_INTEGER: case OT_BOOL: return (uint64_t)(SQUnsignedInteger)_integer(k);
    case OT_FLOAT: {
        SQFloat f = _float(k);
        uint32_t bits = 0;
        if (f != 0) std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }
    default: return (uint64_t)(uintptr_t)_refcounted(k);
    }
}

SQInteger PowerOfTwoAtLeast(SQInteger n) {
    SQInteger s = kMinNodes;
    while (s < n) {
        if (s >= kMaxNodes) sq_throw_oom();
        s <<= 1;
    }
    return s;
}

}  // namespace

// A map cell is 0 when empty, else the slot number plus one in its low bits (slotmask) and, above
// them, bits of the key's hash: most keys that are not the one sought are told apart without
// reading their slot. A predecessor is the slot number plus one, 0 for none.
struct SQTableIndex {
    std::vector<uint32_t> map;   // open addressing, linear probing; size a power of two
    std::vector<uint32_t> prev;  // per slot: the slot whose link points at it
    uint64_t mask = 0;
    uint32_t slotmask = 0;
    unsigned shift = 0;          // low bits that every integer key had in common (all zero)
    unsigned runshift = 0;       // 64 - log2(number of runs in the map)
    bool mapped = false;         // false while a rebuild refills the slots: only prev is kept
};

namespace {

using Node = SQTable::Node;

// The tables whose rebuild is refilling their slots on this thread (a rebuild can start
// another, of the same table, when an insertion in it runs out of slots).
class Rehashing {
public:
    explicit Rehashing(SQTable *t) : _t(t), _next(t_refilling) { t_refilling = this; }
    ~Rehashing() { Done(); }
    void Done() {
        if (_done) return;
        _done = true;
        t_refilling = _next;
    }
    static bool Refilling(const SQTable *t) {
        for (const Rehashing *r = t_refilling; r; r = r->_next)
            if (r->_t == t) return true;
        return false;
    }

private:
    SQTable *_t;
    Rehashing *_next;
    bool _done = false;
    static thread_local Rehashing *t_refilling;
};
thread_local Rehashing *Rehashing::t_refilling = nullptr;
static_assert(sizeof(void *) != 8 || sizeof(Node) == 32, "a slot fills half a cache line");

inline uint32_t Slot(const SQTable *t, const Node *n) { return (uint32_t)(n - t->_nodes); }
inline bool Mapped(const SQTable *t) { return t->_index && t->_index->mapped; }

// Where a key's probe starts in the map, and the tag bits stored with it. Integer keys on a
// stride of 2^shift (the keys that chain up) land in runs of 2^kRun neighbouring cells, so walking
// such keys in order reads the map in order too. Multiplicative hashing places consecutive runs
// evenly over the map, so full runs seldom meet (where they do, probes get long).
constexpr unsigned kRun = 6;
struct Probe {
    uint64_t home;
    uint32_t tag;
};
inline Probe ProbeOf(const SQTableIndex *ix, const SQObject &k) {
    constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ULL;
    uint64_t raw = RawBits(k);
    if (sqtype(k) == OT_INTEGER) {
        // Multiplicative hashing: the high bits of the product pick the run.
        uint64_t lo = raw & ((uint64_t(1) << ix->shift) - 1), step = raw >> ix->shift;
        uint64_t run = (((step >> kRun) ^ (lo << 20)) * kGolden) >> ix->runshift;
        uint64_t home = (run << kRun) | (step & ((1 << kRun) - 1));
        return {home & ix->mask, (uint32_t)((raw * kGolden) >> 32) & ~ix->slotmask};
    }
    uint64_t h = Mix64(raw ^ ((uint64_t)sqtype(k) << 40));
    return {h & ix->mask, (uint32_t)(h >> 32) & ~ix->slotmask};
}

// Points a's link at b, keeping the predecessors current.
inline void Link(SQTable *t, Node *a, Node *b) {
    if (SQTableIndex *ix = t->_index) {
        if (a->key._link) ix->prev[a->key._link - 1] = 0;
        if (b) ix->prev[Slot(t, b)] = Slot(t, a) + 1;
    }
    a->key._link = b ? Slot(t, b) + 1 : 0;
}

void IndexAdd(SQTable *t, const Node *n) {
    SQTableIndex *ix = t->_index;
    Probe p = ProbeOf(ix, n->key);
    uint64_t i = p.home;
    while (ix->map[i]) i = (i + 1) & ix->mask;
    ix->map[i] = p.tag | (Slot(t, n) + 1);
}

// The map cell that refers to slot n (its key must be in the index).
uint64_t IndexCell(SQTable *t, const Node *n) {
    SQTableIndex *ix = t->_index;
    Probe p = ProbeOf(ix, n->key);
    uint64_t i = p.home;
    uint32_t want = p.tag | (Slot(t, n) + 1);
    while (ix->map[i] != want) i = (i + 1) & ix->mask;
    return i;
}

void IndexRemove(SQTable *t, const Node *n) {
    SQTableIndex *ix = t->_index;
    uint64_t hole = IndexCell(t, n);
    // Backward-shift deletion: pull up every later entry of the run that may fill the hole.
    for (uint64_t j = (hole + 1) & ix->mask; ix->map[j]; j = (j + 1) & ix->mask) {
        uint64_t home = ProbeOf(ix, t->_nodes[(ix->map[j] & ix->slotmask) - 1].key).home;
        if (((j - home) & ix->mask) >= ((j - hole) & ix->mask)) {
            ix->map[hole] = ix->map[j];
            hole = j;
        }
    }
    ix->map[hole] = 0;
}

Node *IndexFind(SQTable *t, const SQObject &key) {
    SQTableIndex *ix = t->_index;
    Probe p = ProbeOf(ix, key);
    for (uint64_t i = p.home; uint32_t c = ix->map[i]; i = (i + 1) & ix->mask) {
        if ((c & ~ix->slotmask) != p.tag) continue;
        Node *n = &t->_nodes[(c & ix->slotmask) - 1];
        if (KeyEq(n->key, key)) return n;
    }
    return nullptr;
}

// Fills the map from the slots as they are; without memory the table goes on walking.
void FillMap(SQTable *t) {
    SQTableIndex *ix = t->_index;
    try {
        ix->map.assign((size_t)t->_numofnodes * 2, 0);
    } catch (const std::bad_alloc &) {
        delete t->_index;
        t->_index = nullptr;
        return;
    }
    ix->mask = (uint64_t)t->_numofnodes * 2 - 1;
    ix->slotmask = (uint32_t)(ix->mask);
    ix->runshift = 64 + kRun;
    for (uint64_t m = ix->mask; m; m >>= 1) ix->runshift--;
    uint64_t bits = 0;
    for (SQInteger i = 0; i < t->_numofnodes; i++)
        if (sqtype(t->_nodes[i].key) == OT_INTEGER) bits |= RawBits(t->_nodes[i].key);
    ix->shift = 0;
    while (ix->shift < 48 && bits && !(bits & 1)) { bits >>= 1; ix->shift++; }
    ix->mapped = true;
    for (SQInteger i = 0; i < t->_numofnodes; i++)
        if (sqtype(t->_nodes[i].key) != OT_NULL) IndexAdd(t, &t->_nodes[i]);
}

// Builds the index from the slots as they are (during a rebuild only the predecessors). False
// when the table is too small for one, or memory is short.
bool BuildIndex(SQTable *t) {
    if (t->_index) return true;
    if (t->_numofnodes < kMinIndexedNodes) return false;
    SQTableIndex *ix;
    try {
        ix = new SQTableIndex();
        ix->prev.assign((size_t)t->_numofnodes, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    t->_index = ix;
    for (SQInteger i = 0; i < t->_numofnodes; i++)
        if (uint32_t l = t->_nodes[i].key._link) ix->prev[l - 1] = (uint32_t)i + 1;
    if (!Rehashing::Refilling(t)) FillMap(t);
    return t->_index != nullptr;
}

void DropIndex(SQTable *t) {
    delete t->_index;
    t->_index = nullptr;
}

Node *FindNode(SQTable *t, const SQObject &key) {
    if (Mapped(t)) return IndexFind(t, key);
    Node *n = &t->_nodes[HashKey(key) & (SQHash)(t->_numofnodes - 1)];
    for (int steps = SQTable::kLongChain;;) {
        if (KeyEq(n->key, key)) return n;
        uint32_t l = n->key._link;
        if (!l) return nullptr;
        n = &t->_nodes[l - 1];
        if (--steps == 0 && !t->_index && BuildIndex(t) && Mapped(t)) return IndexFind(t, key);
    }
}

// The slot whose link points at target, walking the chain from `from` (which reaches it).
Node *Predecessor(SQTable *t, Node *from, Node *target) {
    if (t->_index) return &t->_nodes[t->_index->prev[Slot(t, target)] - 1];
    int steps = SQTable::kLongChain;
    while (t->NextOf(from) != target) {
        from = t->NextOf(from);
        if (--steps == 0 && BuildIndex(t)) return &t->_nodes[t->_index->prev[Slot(t, target)] - 1];
    }
    return from;
}

void Rehash(SQTable *t, bool force);
extern Node g_emptynodes[];
inline Node *EmptyNodes();
void GiveNodes(SQTable *t);

// After a key went into a slot: the cursor moves down past every slot that has a key or a link;
// when it runs off the bottom, the table is rebuilt (the new key is not counted yet).
inline void MoveCursor(SQTable *t) {
    Node *nodes = t->_nodes;
    Node *f = t->_firstfree;
    // every slot has a key (the new one is not counted yet): none is free
    if (t->_usednodes + 1 >= t->_numofnodes) f = nodes;
    for (;;) {
        if (IsFree(*f)) {
            t->_firstfree = f;
            t->_usednodes++;
            return;
        }
        if (f == nodes) break;
        --f;
    }
    t->_firstfree = nodes;
    // Out of free slots: the rebuild places every key, this one included.
    try {
        Rehash(t, true);
    } catch (const std::bad_alloc &) {
        t->_usednodes++;  // the key stays; the next insertion retries the rebuild
    }
}

// Places a key known to be absent. Both objects are copied in and the caller's stay untouched;
// or, `owned`, their references pass to the table and the caller forgets them without a release.
// (A table on the shared empty slots gets its own first: GiveNodes.)
void Insert(SQTable *t, const SQObject &key, const SQObject &val, bool owned = false) {
    SQ_INVARIANT(t->_nodes != EmptyNodes());
    SQHash mask = (SQHash)(t->_numofnodes - 1);
    Node *mp = &t->_nodes[HashKey(key) & mask];
    if (sqtype(mp->key) != OT_NULL) {
        // Only an earlier failed rebuild leaves the cursor on a taken slot.
        if (!IsFree(*t->_firstfree)) {
            Rehash(t, true);
            Insert(t, key, val, owned);
            return;
        }
        Node *f = t->_firstfree;
        Node *othern = &t->_nodes[HashKey(mp->key) & mask];
        Node *mnext = t->NextOf(mp);
        if (mp > f && othern != mp) {
            // The occupant is a guest from another chain: it moves to f, the new key takes mp.
            Node *pred = Predecessor(t, othern, mp);  // may build the index
            uint64_t cell = Mapped(t) ? IndexCell(t, mp) : 0;
            Link(t, mp, nullptr);
            Link(t, pred, f);
            Link(t, f, mnext);
            MoveKey(f, mp);
            f->val = std::move(mp->val);
            if (Mapped(t)) {
                uint32_t &c = t->_index->map[cell];
                c = (c & ~t->_index->slotmask) | (Slot(t, f) + 1);
            }
        } else {
            Link(t, mp, f);
            Link(t, f, mnext);
            mp = f;
        }
    }
    if (owned) {
        // the slot is empty: its key and value are null
        mp->key._type = key._type;
        mp->key._unVal = key._unVal;
        mp->val._type = val._type;
        mp->val._unVal = val._unVal;
    } else {
        SetKey(mp, key);
        mp->val = val;
    }
    if (Mapped(t)) IndexAdd(t, mp);
    MoveCursor(t);
}

// The slot array is a plain allocation (an aligned one costs the allocator more room), from
// malloc: a doubling may grow it in place (GrowInPlace).
Node *AllocNodes(SQInteger n) {
    Node *nodes = static_cast<Node *>(std::malloc((size_t)n * sizeof(Node)));
    if (!nodes) sq_throw_oom();
    for (SQInteger i = 0; i < n; i++) new (&nodes[i]) Node();
    return nodes;
}

// Releases the values and keys from the last slot to the first, as delete[] would (each slot's
// value before its key); the slots' destructors need not run after that.
void FreeNodes(Node *nodes, SQInteger n) {
    for (SQInteger i = n; i-- > 0;) {
        sq_objrelease(nodes[i].val._type, nodes[i].val._unVal);
        sq_objrelease(nodes[i].key._type, nodes[i].key._unVal);
    }
    std::free(nodes);
}

// A forced doubling of a table whose every slot holds an integer key in its own main slot, with
// no links (keys 0..n-1 put in in order, say): inserting the keys again in slot order puts each
// into its main slot of the doubled array, slot k or k + s, where no two meet. So the array
// grows in place (the allocator may extend it without copying) and the keys whose main slot is
// k + s move up; the cursor ends on the highest free slot, where the insertions leave it. False
// when the table is not so, or the memory is not there (the general way then runs).
bool GrowInPlace(SQTable *t, SQInteger oldsize, SQInteger newsize) {
    if (t->_index || newsize != 2 * oldsize) return false;
    Node *old = t->_nodes;
    SQHash lowmask = (SQHash)(oldsize - 1);
    for (SQInteger i = 0; i < oldsize; i++) {
        const Node &n = old[i];
        if (n.key._type != OT_INTEGER || n.key._link ||
            ((SQHash)(SQUnsignedInteger)n.key._unVal.nInteger & lowmask) != (SQHash)i)
            return false;
    }
    // (the slots move as bytes: a key and a value hold their counts wherever they lie)
    Node *nodes = static_cast<Node *>(std::realloc(static_cast<void *>(old), (size_t)newsize * sizeof(Node)));
    if (!nodes) return false;
    for (SQInteger i = oldsize; i < newsize; i++) new (&nodes[i]) Node();
    for (SQInteger i = 0; i < oldsize; i++) {
        if (!((SQHash)(SQUnsignedInteger)nodes[i].key._unVal.nInteger & (SQHash)oldsize)) continue;
        Node &from = nodes[i], &to = nodes[i + oldsize];  // `to` is empty
        to.key._type = from.key._type;
        to.key._unVal = from.key._unVal;
        to.val._type = from.val._type;
        to.val._unVal = from.val._unVal;
        from.key._type = OT_NULL;
        from.key._unVal.pUserPointer = nullptr;
        from.val._type = OT_NULL;
        from.val._unVal.pUserPointer = nullptr;
    }
    t->_nodes = nodes;
    t->_numofnodes = (int32_t)newsize;
    Node *f = nodes + newsize - 1;
    while (!IsFree(*f)) --f;  // half the slots are free
    t->_firstfree = f;
    t->_usednodes = (int32_t)oldsize;
    return true;
}

// The slots of every table of the least size that has had no key yet: all empty, never written.
Node g_emptynodes[kMinNodes];
inline Node *EmptyNodes() { return g_emptynodes; }

// A table on the shared empty slots gets slots of its own (charged when it was made).
void GiveNodes(SQTable *t) {
    t->_nodes = AllocNodes(kMinNodes);
    t->_numofnodes = kMinNodes;
    t->_firstfree = t->_nodes + kMinNodes - 1;
}

// Resizes after a delete (force false) or when the slots ran out (force true): doubles when three
// quarters are in use, halves when a quarter or less is, else rebuilds in place only if forced.
// Keys go into the fresh array in the old array's slot order; their references move along.
void Rehash(SQTable *t, bool force) {
    SQInteger oldsize = t->_numofnodes, used = t->_usednodes, newsize;
    if (used >= oldsize - oldsize / 4) newsize = oldsize * 2;
    else if (used <= oldsize / 4 && oldsize > kMinNodes) newsize = oldsize / 2;
    else if (force) newsize = oldsize;
    else return;
    if (newsize > kMaxNodes) sq_throw_oom();
    if (t->_sharedstate) t->_sharedstate->Charge(newsize);
    if (force && GrowInPlace(t, oldsize, newsize)) return;
    Node *nodes = AllocNodes(newsize);
    Node *old = t->_nodes;
    bool indexed = t->_index != nullptr;
    DropIndex(t);
    t->_nodes = nodes;
    t->_numofnodes = (int32_t)newsize;
    t->_firstfree = nodes + newsize - 1;
    t->_usednodes = 0;
    // The refill keeps only the predecessors; the map is filled in one pass at the end.
    Rehashing rehashing(t);
    if (indexed) BuildIndex(t);
    constexpr SQInteger kAhead = 8;  // string keys whose hash is asked for early
    for (SQInteger i = 0; i < oldsize; i++) {
        if (i + kAhead < oldsize && sqtype(old[i + kAhead].key) == OT_STRING)
            sq_prefetch(&_string(old[i + kAhead].key)->_hash);
        Node &o = old[i];
        if (sqtype(o.key) == OT_NULL) continue;
        if (!t->_index) {
            // a key whose main slot is free goes there directly (as Insert would)
            SQHash h = sqtype(o.key) == OT_INTEGER ? (SQHash)(SQUnsignedInteger)_integer(o.key) : HashKey(o.key);
            Node *mp = &t->_nodes[h & (SQHash)(t->_numofnodes - 1)];
            if (sqtype(mp->key) == OT_NULL) {
                mp->key._type = o.key._type;
                mp->key._unVal = o.key._unVal;
                mp->val._type = o.val._type;
                mp->val._unVal = o.val._unVal;
                o.key._type = OT_NULL;
                o.val._type = OT_NULL;
                MoveCursor(t);
                continue;
            }
        }
        Insert(t, o.key, o.val, true);
        o.key._type = OT_NULL;
        o.val._type = OT_NULL;
    }
    rehashing.Done();
    if (t->_index && !Rehashing::Refilling(t)) FillMap(t);
    std::free(old);  // every key and value moved out
}

}  // namespace

SQHash sq_hashkey(const SQObject &key) { return HashKey(key); }

// --- delegation ------------------------------------------------------------------------------

bool SQDelegable::SetDelegate(SQTable *m) {
    for (SQTable *t = m; t; t = t->_delegate)
        if (t == this) return false;
    _delegate = m;
    return true;
}

bool SQDelegable::GetMetaMethod(SQVM *, SQMetaMethod mm, SQObjectPtr &res) {
    if (!_delegate) return false;
    SQSharedState *ss = _sharedstate ? _sharedstate : _delegate->_sharedstate;
    if (!ss) return false;
    return _delegate->GetStr(_string(ss->_metamethodnames[mm]), res);
}

// --- construction ----------------------------------------------------------------------------

SQTable *SQTable::Create(SQSharedState *ss, SQInteger ninitialsize) {
    if (ninitialsize < 0 || ninitialsize > kMaxNodes) sq_throw_oom();
    SQInteger n = PowerOfTwoAtLeast(ninitialsize);
    ss->Charge(n);
    SQTable *t = new SQTable();
    t->_nodes = EmptyNodes();
    t->_numofnodes = kMinNodes;
    t->_firstfree = t->_nodes + kMinNodes - 1;
    if (n > kMinNodes) {
        try {
            t->_nodes = AllocNodes(n);
        } catch (...) {
            delete t;
            throw;
        }
        t->_numofnodes = (int32_t)n;
        t->_firstfree = t->_nodes + n - 1;
    }
    t->AddToChain(ss);
    return t;
}

SQTable::~SQTable() {
    SetDelegate(nullptr);
    DropIndex(this);
    if (_nodes != EmptyNodes()) FreeNodes(_nodes, _numofnodes);
}

void SQTable::Release() { sq_delete_collectable(this); }

void SQTable::Mark() {
    if (_delegate) SQSharedState::MarkCollectable(_delegate);
    for (SQInteger i = 0; i < _numofnodes; i++) {
        SQSharedState::MarkObject(_nodes[i].key);
        SQSharedState::MarkObject(_nodes[i].val);
    }
}

void SQTable::Finalize() {
    Clear();
    SetDelegate(nullptr);
}

// --- lookup ----------------------------------------------------------------------------------

SQObjectPtr *SQTable::FindStrLong(const SQString *key) {
    SQObject k;
    k._type = OT_STRING;
    k._unVal.pUserPointer = nullptr;
    k._unVal.pString = const_cast<SQString *>(key);
    Node *n = FindNode(this, k);
    return n ? &n->val : nullptr;
}

SQObjectPtr *SQTable::FindOther(const SQObject &key) {
    if (sqtype(key) == OT_NULL) return nullptr;
    Node *n = FindNode(this, key);
    return n ? &n->val : nullptr;
}

bool SQTable::Get(const SQObjectPtr &key, SQObjectPtr &val) {
    SQObjectPtr *v = Find(key);
    if (!v) return false;
    val = sq_realval(*v);
    return true;
}

bool SQTable::Set(const SQObjectPtr &key, const SQObjectPtr &val) {
    SQObjectPtr *v = Find(key);
    if (!v) return false;
    *v = val;
    return true;
}

// --- insertion and removal -------------------------------------------------------------------

namespace {
// NewSlot for integer and string keys (compared by value and by the interned string): the walk
// of Find and, when the key's main slot is free, the placement of Insert. False when the walk
// gets long: the general way builds the index.
template <SQObjectType T> SQ_REFINLINE bool NewSlotFast(SQTable *t, const SQObjectPtr &key, const SQObjectPtr &val) {
    auto same = [&](const Node *n) {
        if constexpr (T == OT_INTEGER) return n->key._unVal.nInteger == _integer(key) && n->key._type == OT_INTEGER;
        else return n->key._unVal.pString == _string(key) && n->key._type == OT_STRING;
    };
    SQHash h;
    if constexpr (T == OT_INTEGER) h = (SQHash)(SQUnsignedInteger)_integer(key);
    else h = _string(key)->Hash();
    Node *nodes = t->_nodes;
    Node *mp = &nodes[h & (SQHash)(t->_numofnodes - 1)];
    int steps = SQTable::kLongChain;
    for (Node *n = mp;;) {
        if (same(n)) { n->val = val; return true; }
        uint32_t l = n->key._link;
        if (!l) break;
        n = &nodes[l - 1];
        if (--steps == 0) return false;
    }
    if (sqtype(mp->key) == OT_NULL && nodes != EmptyNodes()) {
        mp->key._type = T;
        mp->key._unVal = key._unVal;
        if constexpr (T == OT_STRING) sq_refinc(_string(key));
        mp->val = val;
        MoveCursor(t);
        return true;
    }
    if (nodes == EmptyNodes()) GiveNodes(t);
    Insert(t, key, val);
    return true;
}
}  // namespace

void SQTable::NewSlot(const SQObjectPtr &key, const SQObjectPtr &val) {
    if (!_index) {
        if (sqtype(key) == OT_INTEGER && NewSlotFast<OT_INTEGER>(this, key, val)) return;
        if (sqtype(key) == OT_STRING && NewSlotFast<OT_STRING>(this, key, val)) return;
    }
    if (sqtype(key) == OT_NULL) return;
    if (Node *n = FindNode(this, key)) { n->val = val; return; }
    if (_nodes == EmptyNodes()) GiveNodes(this);
    Insert(this, key, val);
}

bool SQTable::Remove(const SQObjectPtr &key) {
    if (sqtype(key) == OT_NULL) return false;
    Node *n = FindNode(this, key);
    if (!n) return false;
    if (Mapped(this)) IndexRemove(this, n);
    // Freed after the table is consistent again: a release hook may look at it.
    SQObjectPtr oldkey(TakeKey(n)), oldval(std::move(n->val));
    _usednodes--;
    try { Rehash(this, false); } catch (const std::bad_alloc &) {}  // the old size still works
    return true;
}

bool SQTable::NullKeyMeetsFreeSlot() const {
    for (const Node *n = _numofnodes ? &_nodes[0] : nullptr; n; n = NextOf(n))
        if (sqtype(n->key) == OT_NULL) return true;
    return false;
}

void SQTable::Clear() {
    DropIndex(this);
    if (_nodes == EmptyNodes()) return;
    for (SQInteger i = 0; i < _numofnodes; i++) {
        Node &n = _nodes[i];
        SQObjectType kt = n.key._type;
        SQObjectValue kv = n.key._unVal;
        n.key._type = OT_NULL;
        n.key._unVal.pUserPointer = nullptr;
        n.key._link = 0;
        sq_objrelease(kt, kv);  // the key first, then the value
        n.val.Null();
    }
    _firstfree = _nodes + _numofnodes - 1;
    _usednodes = 0;
}

bool SQTable::IndexIsConsistent() {
    if (!_index) return true;
    if (!_index->mapped) return false;
    SQInteger keys = 0, cells = 0;
    for (uint32_t c : _index->map) cells += c != 0;
    for (SQInteger i = 0; i < _numofnodes; i++) {
        Node *n = &_nodes[i];
        if (n->key._link && _index->prev[n->key._link - 1] != (uint32_t)i + 1) return false;
        if (sqtype(n->key) != OT_NULL) {
            keys++;
            if (IndexFind(this, n->key) != n) return false;
        }
    }
    for (SQInteger i = 0; i < _numofnodes; i++) {
        uint32_t p = _index->prev[(size_t)i];
        if (p && NextOf(&_nodes[p - 1]) != &_nodes[i]) return false;
    }
    return keys == cells && keys == _usednodes;
}

// --- iteration and copies --------------------------------------------------------------------

SQInteger SQTable::Next(bool getweakrefs, const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
    SQInteger idx = sqtype(refpos) == OT_NULL ? 0 : tointeger(refpos);
    if (idx < 0) idx = 0;
    for (; idx < _numofnodes; idx++) {
        Node &n = _nodes[idx];
        if (sqtype(n.key) != OT_NULL) {
            outkey = n.key;
            outval = getweakrefs ? (const SQObject &)n.val : sq_realval(n.val);
            return idx + 1;
        }
    }
    return -1;
}

// Same slot count, the keys inserted in the source's slot order.
SQTable *SQTable::Clone() {
    NewObject<SQTable> nt(Create(_sharedstate, _numofnodes));  // freed if an insertion throws
    if (_index) BuildIndex(nt.get());
    if (_usednodes && nt->_nodes == EmptyNodes()) GiveNodes(nt.get());
    for (SQInteger i = 0; i < _numofnodes; i++)
        if (sqtype(_nodes[i].key) != OT_NULL) Insert(nt.get(), _nodes[i].key, _nodes[i].val);
    nt->SetDelegate(_delegate);
    return nt.release();
}
