// Strings: creation, interning in the shared string table, hashing and iteration.
#include "objects/sharedstate.h"

#include <cstdint>
#include <cstdlib>

namespace {
inline uint64_t load64(const unsigned char *p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline uint64_t mix(uint64_t h) {
    h ^= h >> 33; h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33; h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}
}

// Everything but the last byte is mixed thoroughly; the last byte is added as is, so keys that
// differ only there ("k120", "k121", ...) land in neighbouring slots: built and read in order,
// they share cache lines.
SQHash sq_hashstring(const SQChar *s, size_t len) {
    if (len == 0) return 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    size_t n = len - 1;
    uint64_t h = 0x9e3779b97f4a7c15ULL ^ (len * 0x100000001b3ULL);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) h = (h ^ mix(load64(p + i))) * 0x9fb21c651e98df25ULL;
    uint64_t tail = 0;
    for (size_t k = 0; i < n; i++, k += 8) tail |= uint64_t(p[i]) << k;
    h = mix(h ^ tail ^ (tail >> 29));
    return (SQHash)(h + p[n]);
}

SQString *SQString::Create(SQSharedState *ss, const SQChar *s, SQInteger len) {
    return ss->_stringtable.Add(ss, s, len);
}

void SQString::Release() {
    if (_sharedstate) _sharedstate->_stringtable.Remove(this);
    this->~SQString();
    std::free(this);
}

SQInteger SQString::Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
    SQInteger idx = sqtype(refpos) == OT_NULL ? 0 : tointeger(refpos);
    if (idx < 0) idx = 0;
    if (idx < _len) {
        outkey = idx;
        outval = (SQInteger)(signed char)_val[idx];
        return idx + 1;
    }
    return -1;
}

// room for the names the base library interns at start-up without a resize
SQStringTable::SQStringTable() { Resize(512); _slotused = 0; }

SQStringTable::~SQStringTable() {
    // Unreferenced strings go; those still referenced from outside outlive the state, detached.
    for (SQUnsignedInteger i = 0; i < _numofslots; i++) {
        SQString *s = _strings[i];
        while (s) {
            SQString *nx = s->_next;
            s->_sharedstate = nullptr;
            if (s->_uiRef == 0) { s->~SQString(); std::free(s); }
            s = nx;
        }
    }
    std::free(_strings);
    _strings = nullptr;
    _numofslots = 0;
}

void SQStringTable::Resize(SQUnsignedInteger size) {
    SQString **ns = static_cast<SQString **>(std::calloc(size, sizeof(SQString *)));
    if (!ns) sq_throw_oom();
    for (SQUnsignedInteger i = 0; i < _numofslots; i++) {
        SQString *s = _strings[i];
        while (s) {
            SQString *nx = s->_next;
            SQUnsignedInteger h = s->_hash & (size - 1);
            s->_next = ns[h];
            ns[h] = s;
            s = nx;
        }
    }
    std::free(_strings);
    _strings = ns;
    _numofslots = size;
}

SQString *SQStringTable::Add(SQSharedState *ss, const SQChar *s, SQInteger len) {
    if (len < 0) len = (SQInteger)std::strlen(s);
    if (len > SQ_MAX_STRING_LEN) sq_throw_oom();
    SQHash h = sq_hashstring(s, (size_t)len);
    SQUnsignedInteger slot = h & (_numofslots - 1);
    for (SQString *p = _strings[slot]; p; p = p->_next)
        if (p->_hash == h && p->_len == len && std::memcmp(p->_val, s, (size_t)len) == 0) return p;
    void *mem = std::malloc(sizeof(SQString) + (size_t)len);
    if (!mem) sq_throw_oom();
    SQString *str = new (mem) SQString();
    str->_sharedstate = ss;
    str->_len = len;
    str->_hash = h;
    if (len) std::memcpy(str->_val, s, (size_t)len);
    str->_val[len] = '\0';
    str->_next = _strings[slot];
    _strings[slot] = str;
    if (++_slotused > _numofslots) {
        try { Resize(_numofslots * 2); } catch (const std::bad_alloc &) {}  // longer chains, still correct
    }
    return str;
}

void SQStringTable::Remove(SQString *s) {
    SQString **pp = &_strings[s->_hash & (_numofslots - 1)];
    while (*pp) {
        if (*pp == s) { *pp = s->_next; _slotused--; return; }
        pp = &(*pp)->_next;
    }
}
