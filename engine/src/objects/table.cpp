// Tables: a power-of-two array of nodes; keys that collide are chained through nodes of the same
// array (a key always sits in, or is reachable from, the node its hash selects). A removed slot
// becomes a tombstone (null key marked 1) that stays in its chain until the next rebuild; a new
// key whose own node is a tombstone reuses it.
#include "objects/sharedstate.h"

#include <cstdint>

namespace {

constexpr SQInteger kMinNodes = 4;

inline uint64_t Mix64(uint64_t h) {
    h ^= h >> 33; h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33; h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

inline SQHash HashKey(const SQObject &k) {
    switch (sqtype(k)) {
    case OT_STRING: return _string(k)->_hash;
    case OT_INTEGER: case OT_BOOL: {
        // Integers in one block of 1024 keep their low bits (nearby nodes); the bits above are
        // mixed in so that multiples of a power of two do not share a chain.
        uint64_t u = (uint64_t)(int64_t)_integer(k);
        return (SQHash)(u ^ Mix64(u >> 10));
    }
    case OT_FLOAT: {
        SQFloat f = _float(k);
        if (f == 0) return 0;  // -0.0 and 0.0 are one key
        uint32_t bits; std::memcpy(&bits, &f, sizeof bits);
        return (SQHash)Mix64(bits);
    }
    default: return (SQHash)Mix64((uint64_t)(uintptr_t)_refcounted(k));
    }
}

inline bool KeyEq(const SQObject &a, const SQObject &b) {
    if (sqtype(a) != sqtype(b)) return false;
    switch (sqtype(a)) {
    case OT_FLOAT: return _float(a) == _float(b);
    case OT_INTEGER: case OT_BOOL: return _integer(a) == _integer(b);
    default: return _userpointer(a) == _userpointer(b);
    }
}

inline bool IsEmpty(const SQTable::Node &n) { return sqtype(n.key) == OT_NULL && _integer(n.key) == 0; }
inline bool IsTomb(const SQTable::Node &n) { return sqtype(n.key) == OT_NULL && _integer(n.key) != 0; }

SQInteger PowerOfTwoAtLeast(SQInteger n) {
    SQInteger s = kMinNodes;
    while (s < n) {
        if (s > SQ_MAX_ARRAY_SIZE) sq_throw_oom();
        s <<= 1;
    }
    return s;
}

}  // namespace

SQHash sq_hashkey(const SQObject &key) { return HashKey(key); }

// --- delegation ------------------------------------------------------------------------------

bool SQDelegable::SetDelegate(SQTable *m) {
    for (SQTable *t = m; t; t = t->_delegate)
        if (t == this) return false;
    if (m) m->_uiRef++;
    SQTable *old = _delegate;
    _delegate = m;
    if (old && --old->_uiRef == 0) old->Release();
    return true;
}

bool SQDelegable::GetMetaMethod(SQVM *, SQMetaMethod mm, SQObjectPtr &res) {
    if (!_delegate) return false;
    SQSharedState *ss = _sharedstate ? _sharedstate : _delegate->_sharedstate;
    if (!ss) return false;
    return _delegate->GetStr(_string(ss->_metamethodnames[mm]), res);
}

// --- construction ----------------------------------------------------------------------------

static SQTable::Node *AllocNodes(SQInteger n) {
    SQTable::Node *nodes = new SQTable::Node[(size_t)n];
    for (SQInteger i = 0; i < n; i++) nodes[i].next = nullptr;
    return nodes;
}

SQTable *SQTable::Create(SQSharedState *ss, SQInteger ninitialsize) {
    if (ninitialsize < 0 || ninitialsize > SQ_MAX_ARRAY_SIZE) sq_throw_oom();
    SQInteger n = PowerOfTwoAtLeast(ninitialsize);
    Node *nodes = AllocNodes(n);
    SQTable *t;
    try { t = new SQTable(); } catch (...) { delete[] nodes; throw; }
    t->_nodes = nodes;
    t->_numofnodes = n;
    t->_firstfree = nodes + n;
    t->AddToChain(ss);
    return t;
}

SQTable::~SQTable() {
    SetDelegate(nullptr);
    delete[] _nodes;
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

static inline SQTable::Node *FindNode(SQTable *t, const SQObject &key) {
    SQTable::Node *n = &t->_nodes[HashKey(key) & (SQHash)(t->_numofnodes - 1)];
    do {
        if (KeyEq(n->key, key)) return n;
        n = n->next;
    } while (n);
    return nullptr;
}

SQObjectPtr *SQTable::Find(const SQObject &key) {
    if (sqtype(key) == OT_STRING) return FindStr(_string(key));
    if (sqtype(key) == OT_NULL) return nullptr;
    Node *n = FindNode(this, key);
    return n ? &n->val : nullptr;
}

bool SQTable::Get(const SQObjectPtr &key, SQObjectPtr &val) {
    if (sqtype(key) == OT_STRING) return GetStr(_string(key), val);
    if (sqtype(key) == OT_NULL) return false;
    Node *n = FindNode(this, key);
    if (!n) return false;
    val = sq_realval(n->val);
    return true;
}

bool SQTable::Set(const SQObjectPtr &key, const SQObjectPtr &val) {
    if (sqtype(key) == OT_NULL) return false;
    Node *n = FindNode(this, key);
    if (!n) return false;
    n->val = val;
    return true;
}

// --- insertion -------------------------------------------------------------------------------

static SQTable::Node *GetFreeNode(SQTable *t) {
    while (t->_firstfree > t->_nodes) {
        --t->_firstfree;
        if (IsEmpty(*t->_firstfree)) return t->_firstfree;
    }
    return nullptr;
}

// Places a key known to be absent; false when no free node is left (the caller rebuilds).
static bool InsertNew(SQTable *t, const SQObjectPtr &key, const SQObjectPtr &val) {
    SQHash mask = (SQHash)(t->_numofnodes - 1);
    SQTable::Node *mp = &t->_nodes[HashKey(key) & mask];
    if (IsTomb(*mp)) {
        // Still linked in some chain: keep its link so that chain stays whole.
        mp->key = key;
        mp->val = val;
        t->_usednodes++;
        return true;
    }
    if (!IsEmpty(*mp)) {
        SQTable::Node *f = GetFreeNode(t);
        if (!f) return false;
        SQTable::Node *othern = &t->_nodes[HashKey(mp->key) & mask];
        if (othern != mp) {
            // The occupant is a guest from another chain: move it out, take its node.
            while (othern->next != mp) othern = othern->next;
            othern->next = f;
            f->key = std::move(mp->key);
            f->val = std::move(mp->val);
            f->next = mp->next;
            mp->next = nullptr;
        } else {
            f->next = mp->next;
            mp->next = f;
            mp = f;
        }
    }
    mp->key = key;
    mp->val = val;
    t->_usednodes++;
    return true;
}

static void Rebuild(SQTable *t, SQInteger wanted) {
    SQInteger n = PowerOfTwoAtLeast(wanted);
    SQTable::Node *nodes = AllocNodes(n);
    SQTable::Node *old = t->_nodes;
    SQInteger oldn = t->_numofnodes;
    t->_nodes = nodes;
    t->_numofnodes = n;
    t->_firstfree = nodes + n;
    t->_usednodes = 0;
    for (SQInteger i = 0; i < oldn; i++)
        if (sqtype(old[i].key) != OT_NULL) InsertNew(t, old[i].key, old[i].val);
    delete[] old;
}

void SQTable::NewSlot(const SQObjectPtr &key, const SQObjectPtr &val) {
    if (sqtype(key) == OT_NULL) return;
    if (Node *n = FindNode(this, key)) { n->val = val; return; }
    if (InsertNew(this, key, val)) return;
    // Out of free nodes: rebuild with room to spare so that rebuilds stay rare.
    SQInteger live = _usednodes + 1;
    Rebuild(this, live + live / 2 + 1);
    InsertNew(this, key, val);
}

bool SQTable::Remove(const SQObjectPtr &key) {
    if (sqtype(key) == OT_NULL) return false;
    Node *n = FindNode(this, key);
    if (!n) return false;
    n->val.Null();
    n->key.Null();
    _integer(n->key) = 1;  // tombstone
    _usednodes--;
    return true;
}

void SQTable::Clear() {
    for (SQInteger i = 0; i < _numofnodes; i++) {
        _nodes[i].key.Null();
        _nodes[i].val.Null();
        _nodes[i].next = nullptr;
    }
    _firstfree = _nodes + _numofnodes;
    _usednodes = 0;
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

SQTable *SQTable::Clone() {
    SQTable *nt = Create(_sharedstate, _usednodes);
    SQObjectPtr hold(nt);  // frees the copy if an insertion throws
    for (SQInteger i = 0; i < _numofnodes; i++)
        if (sqtype(_nodes[i].key) != OT_NULL) nt->NewSlot(_nodes[i].key, _nodes[i].val);
    nt->SetDelegate(_delegate);
    nt->_uiRef++;
    hold.Null();
    nt->_uiRef--;
    return nt;
}
