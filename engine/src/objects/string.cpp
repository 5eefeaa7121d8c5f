// Strings: creation, interning in the shared string table, hashing and iteration.
#include "objects/sharedstate.h"
#include "objects/prefetch.h"

#include <cstdint>
#include <cstdlib>

// The hash tables use for a string key: the length, then one round per sampled byte. Strings
// below 64 bytes give every byte; longer ones their first len / step bytes, so the cost is bounded.
// A byte counts as the platform's plain char widened to 16 bits: bytes above 0x7F differ between
// targets where char is signed and where it is not.
SQHash sq_hashstring(const SQChar *s, size_t len) {
    SQHash h = (SQHash)len;
    size_t step = (len >> 5) | 1;
    for (size_t l = len; l >= step; l -= step) h ^= (h << 5) + (h >> 2) + (SQHash)(unsigned short)(char)*s++;
    return h;
}

namespace {
inline uint64_t load64(const SQChar *p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline uint64_t mix(uint64_t h) {
    h ^= h >> 33; h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33; h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}
constexpr uint64_t kMul = 0x9fb21c651e98df25ULL;
constexpr size_t kWhole = 64;  // shorter strings are hashed whole

// The intern table's hash: a word at a time over all but the last byte (strings from kWhole bytes
// on give words spread over the text instead, so the work is bounded), mixed thoroughly, plus
// the last byte as it is: strings built in a row ("k120", "k121", ...) land in neighbouring
// chains, which keeps the table's memory warm.
uint32_t InternHash(const SQChar *s, size_t len) {
    if (len == 0) return 0;
    size_t n = len - 1;
    uint64_t x = 0x9e3779b97f4a7c15ULL ^ (len * 0x100000001b3ULL);
    if (n < 8) {
        uint64_t w = 0;
        if (n >= 4) {
            uint32_t a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            w = a | (uint64_t)b << 32;
        } else {
            for (size_t i = 0; i < n; i++) w |= (uint64_t)(unsigned char)s[i] << (8 * i);
        }
        x ^= w;
    } else if (len < kWhole) {
        for (size_t i = 0; i + 8 < n; i += 8) x = (x ^ load64(s + i)) * kMul;
        x ^= load64(s + n - 8);
    } else {
        size_t stride = (n - 8) / 15;
        for (size_t i = 0; i < 15; i++) x = (x ^ load64(s + i * stride)) * kMul;
        x ^= load64(s + n - 8);
    }
    return (uint32_t)(mix(x) + (unsigned char)s[n]);
}
}  // namespace

SQString *SQString::Create(SQSharedState *ss, const SQChar *s, SQInteger len) {
    return ss->_stringtable.Add(ss, s, len);
}

namespace {
inline size_t BlockSize(SQInteger len) { return sizeof(SQString) + (size_t)len; }
}  // namespace

void *SQStringTable::AllocString(SQInteger len) {
    void *mem = _pool.Alloc(BlockSize(len));
    if (!mem) sq_throw_oom();
    return mem;
}

void SQStringTable::FreeString(SQString *s) {
    size_t size = BlockSize(s->_len);
    s->~SQString();
    _pool.Free(s, size);
}

void SQString::Release() {
    if (_sharedstate) {
        _sharedstate->_stringtable.Remove(this);
        _sharedstate->_stringtable.FreeString(this);
        return;
    }
    // outlived its state: a pooled block stays with the chunks the state left behind
    size_t size = BlockSize(_len);
    this->~SQString();
    if (!SQBlockPool::Pooled(size)) std::free(this);
}

SQInteger SQString::Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
    SQInteger idx = sqtype(refpos) == OT_NULL ? 0 : tointeger(refpos);
    if (idx < 0) idx = 0;
    if (idx < _len) {
        outkey = idx;
        outval = (SQInteger)_val[idx];  // char as the platform has it (unsigned on ARM)
        return idx + 1;
    }
    return -1;
}

// room for the names the base library interns at start-up without a resize
SQStringTable::SQStringTable() { Resize(512); _slotused = 0; }

SQStringTable::~SQStringTable() {
    // Unreferenced strings go; those still referenced from outside outlive the state, detached.
    constexpr SQUnsignedInteger kAhead = 8;  // slots whose first string is asked for early
    for (SQUnsignedInteger i = 0; i < _numofslots; i++) {
        if (i + kAhead < _numofslots && _strings[i + kAhead]) sq_prefetch(_strings[i + kAhead]);
        SQString *s = _strings[i];
        while (s) {
            SQString *nx = s->_next;
            if (s->_uiRef == 0) {
                FreeString(s);
            } else {
                s->_sharedstate = nullptr;
                if (SQBlockPool::Pooled(BlockSize(s->_len))) _pool.KeepChunks();
            }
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
    constexpr SQUnsignedInteger kAhead = 8;  // slots whose first string is asked for early
    for (SQUnsignedInteger i = 0; i < _numofslots; i++) {
        if (i + kAhead < _numofslots && _strings[i + kAhead]) sq_prefetch(_strings[i + kAhead]);
        SQString *s = _strings[i];
        while (s) {
            SQString *nx = s->_next;
            SQUnsignedInteger h = s->_ihash & (size - 1);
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
    ss->Charge(len >> 4);
    uint32_t ih = InternHash(s, (size_t)len);
    SQUnsignedInteger slot = ih & (_numofslots - 1);
    for (SQString *p = _strings[slot]; p; p = p->_next)
        if (p->_ihash == ih && p->_len == len && std::memcmp(p->_val, s, (size_t)len) == 0) return p;
    SQString *str = new (AllocString(len)) SQString();
    if (len) std::memcpy(str->_val, s, (size_t)len);
    str->_val[len] = '\0';
    return Link(ss, str, len, ih);
}

namespace {
constexpr SQInteger kShortConcat = 128;
}

SQString *SQStringTable::Concat(SQSharedState *ss, const SQChar *a, SQInteger la, const SQChar *b, SQInteger lb) {
    SQInteger len = la + lb;
    if (len > SQ_MAX_STRING_LEN) sq_throw_oom();
    if (len <= kShortConcat) {
        // put together on the stack: a string that exists already costs no allocation
        SQChar buf[kShortConcat];
        if (la) std::memcpy(buf, a, (size_t)la);
        if (lb) std::memcpy(buf + la, b, (size_t)lb);
        return Add(ss, buf, len);
    }
    ss->Charge(len >> 4);
    // the text is put together in the new string's own block, then looked up
    SQString *str = new (AllocString(len)) SQString();
    str->_len = len;  // FreeString needs it
    if (la) std::memcpy(str->_val, a, (size_t)la);
    if (lb) std::memcpy(str->_val + la, b, (size_t)lb);
    str->_val[len] = '\0';
    uint32_t ih = InternHash(str->_val, (size_t)len);
    for (SQString *p = _strings[ih & (_numofslots - 1)]; p; p = p->_next) {
        if (p->_ihash == ih && p->_len == len && std::memcmp(p->_val, str->_val, (size_t)len) == 0) {
            FreeString(str);
            return p;
        }
    }
    return Link(ss, str, len, ih);
}

SQString *SQStringTable::Link(SQSharedState *ss, SQString *str, SQInteger len, uint32_t ih) {
    SQUnsignedInteger slot = ih & (_numofslots - 1);
    str->_sharedstate = ss;
    str->_len = len;
    str->_hash = 0;
    str->_ihash = ih;
    str->_next = _strings[slot];
    _strings[slot] = str;
    if (++_slotused > _numofslots) {
        try { Resize(_numofslots * 2); } catch (const std::bad_alloc &) {}  // longer chains, still correct
    }
    return str;
}

void SQStringTable::Remove(SQString *s) {
    SQString **pp = &_strings[s->_ihash & (_numofslots - 1)];
    while (*pp) {
        if (*pp == s) { *pp = s->_next; _slotused--; return; }
        pp = &(*pp)->_next;
    }
}
