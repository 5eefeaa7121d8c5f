// Strings: creation, interning in the shared string table, hashing and iteration.
#include "objects/sharedstate.h"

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

// The intern table's hash, never 0: a word at a time over all but the last byte (strings from
// kWhole bytes on give words spread over the text instead, so the work is bounded), mixed
// thoroughly, plus the last byte times 16: strings built in a row ("k120", "k121", ...) go to
// cells a cache line of hashes apart, neighbouring lines without filling one run of cells.
uint32_t InternHash(const SQChar *s, size_t len) {
    if (len == 0) return 1;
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
    uint32_t h = (uint32_t)(mix(x) + (uint32_t)(unsigned char)s[n] * 16);
    return h + (h == 0);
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

// room for the names the base library interns at start-up without growing
SQStringTable::SQStringTable() {
    if (!Resize(1024)) sq_throw_oom();
}

SQStringTable::~SQStringTable() {
    // Unreferenced strings go; those still referenced from outside outlive the state, detached.
    for (SQUnsignedInteger i = 0; i < _numofslots; i++) {
        if (!_hashes[i]) continue;
        SQString *s = _strings[i];
        if (s->_uiRef == 0) {
            FreeString(s);
        } else {
            s->_sharedstate = nullptr;
            if (SQBlockPool::Pooled(BlockSize(s->_len))) _pool.KeepChunks();
        }
    }
    std::free(_hashes);
    std::free(_strings);
}

bool SQStringTable::Resize(SQUnsignedInteger size) {
    uint32_t *nh = static_cast<uint32_t *>(std::calloc(size, sizeof(uint32_t)));
    SQString **ns = static_cast<SQString **>(std::malloc(size * sizeof(SQString *)));
    if (!nh || !ns) {
        std::free(nh);
        std::free(ns);
        return false;
    }
    uint32_t *oh = _hashes;
    SQString **os = _strings;
    SQUnsignedInteger on = _numofslots;
    _hashes = nh;
    _strings = ns;
    _numofslots = size;
    for (SQUnsignedInteger i = 0; i < on; i++) {
        if (!oh[i]) continue;
        SQUnsignedInteger c = Home(oh[i]);
        while (nh[c]) c = (c + 1) & (size - 1);
        nh[c] = oh[i];
        ns[c] = os[i];
    }
    std::free(oh);
    std::free(os);
    return true;
}

SQString *SQStringTable::Find(const SQChar *s, SQInteger len, uint32_t ih, SQUnsignedInteger &cell) const {
    SQUnsignedInteger mask = _numofslots - 1;
    for (SQUnsignedInteger c = Home(ih);; c = (c + 1) & mask) {
        uint32_t h = _hashes[c];
        if (!h) { cell = c; return nullptr; }
        if (h == ih) {
            SQString *p = _strings[c];
            if (p->_len == len && std::memcmp(p->_val, s, (size_t)len) == 0) return p;
        }
    }
}

void SQStringTable::Reserve(uint32_t ih, SQUnsignedInteger &cell) {
    // grows past 7/10 full; without memory it goes on while one cell stays empty
    if (_slotused + 1 <= _numofslots - _numofslots * 3 / 10) return;
    if (!Resize(_numofslots * 2)) {
        if (_slotused + 2 > _numofslots) sq_throw_oom();
        return;
    }
    SQUnsignedInteger mask = _numofslots - 1;
    cell = Home(ih);
    while (_hashes[cell]) cell = (cell + 1) & mask;
}

SQString *SQStringTable::Add(SQSharedState *ss, const SQChar *s, SQInteger len) {
    if (len < 0) len = (SQInteger)std::strlen(s);
    if (len > SQ_MAX_STRING_LEN) sq_throw_oom();
    ss->Charge(len >> 4);
    uint32_t ih = InternHash(s, (size_t)len);
    SQUnsignedInteger cell;
    if (SQString *p = Find(s, len, ih, cell)) return p;
    Reserve(ih, cell);
    SQString *str = new (AllocString(len)) SQString();
    if (len) std::memcpy(str->_val, s, (size_t)len);
    str->_val[len] = '\0';
    return Link(ss, str, len, ih, cell);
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
    SQUnsignedInteger cell;
    if (SQString *p = Find(str->_val, len, ih, cell)) {
        FreeString(str);
        return p;
    }
    try {
        Reserve(ih, cell);
    } catch (...) {
        FreeString(str);
        throw;
    }
    return Link(ss, str, len, ih, cell);
}

SQString *SQStringTable::Link(SQSharedState *ss, SQString *str, SQInteger len, uint32_t ih, SQUnsignedInteger cell) {
    str->_sharedstate = ss;
    str->_len = len;
    str->_hash = 0;
    str->_ihash = ih;
    _hashes[cell] = ih;
    _strings[cell] = str;
    _slotused++;
    return str;
}

void SQStringTable::Remove(SQString *s) {
    SQUnsignedInteger mask = _numofslots - 1, hole = Home(s->_ihash);
    for (;; hole = (hole + 1) & mask) {
        if (!_hashes[hole]) return;  // not in the table
        if (_hashes[hole] == s->_ihash && _strings[hole] == s) break;
    }
    // Backward-shift deletion: every later string of the run that may fill the hole moves up.
    for (SQUnsignedInteger j = (hole + 1) & mask; _hashes[j]; j = (j + 1) & mask) {
        SQUnsignedInteger home = Home(_hashes[j]);
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            _hashes[hole] = _hashes[j];
            _strings[hole] = _strings[j];
            hole = j;
        }
    }
    _hashes[hole] = 0;
    _slotused--;
}

bool SQStringTable::IsConsistent() const {
    SQUnsignedInteger n = 0;
    for (SQUnsignedInteger i = 0; i < _numofslots; i++) {
        if (!_hashes[i]) continue;
        n++;
        const SQString *p = _strings[i];
        SQUnsignedInteger cell;
        if (p->_ihash != _hashes[i] || p->_ihash != InternHash(p->_val, (size_t)p->_len) ||
            Find(p->_val, p->_len, p->_ihash, cell) != p)
            return false;
    }
    return n == _slotused && _slotused < _numofslots;
}
