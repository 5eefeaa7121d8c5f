// The blob library: the `blob` class (a stream on a byte buffer, indexed byte by byte), the
// byte-order globals, and the C functions on blobs. Public API only.
#include "sqstdblob.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "blob_stream.h"
#include "io_internal.h"

namespace {

// Sizes past this are refused as out of memory (they also keep SQInteger sums from overflowing).
constexpr SQInteger kMaxBlobSize = (SQInteger)0x7FFFFFF0;

const SQChar *const kBlobKey = "std_blob";

}  // namespace

SQBlobStream::SQBlobStream(SQInteger size) {
    // at least one byte allocated, so that the payload pointer of an empty blob is not null
    if (size >= 0 && size <= kMaxBlobSize && Reserve(size > 0 ? size : 1)) _size = size;
}

SQBlobStream::~SQBlobStream() { std::free(_buf); }

bool SQBlobStream::Reserve(SQInteger n) {
    if (n <= _allocated) return true;
    if (n > kMaxBlobSize) return false;
    auto *p = static_cast<unsigned char *>(std::realloc(_buf, (size_t)n));
    if (!p) return false;
    std::memset(p + _allocated, 0, (size_t)(n - _allocated));
    _buf = p;
    _allocated = n;
    return true;
}

bool SQBlobStream::Resize(SQInteger n) {
    if (n < 0 || n > kMaxBlobSize) return false;
    SQInteger keep = n > 0 ? n : 1;
    if (keep > _allocated) {
        if (!Reserve(keep)) return false;
    } else if (keep < _allocated) {
        auto *p = static_cast<unsigned char *>(std::realloc(_buf, (size_t)keep));
        if (p) _buf = p;
        _allocated = keep;
    }
    Truncate(n);
    return true;
}

SQInteger SQBlobStream::Read(void *buffer, SQInteger size) {
    if (size <= 0 || _pos >= _size) return 0;
    SQInteger n = size < _size - _pos ? size : _size - _pos;
    std::memcpy(buffer, _buf + _pos, (size_t)n);
    _pos += n;
    return n;
}

SQInteger SQBlobStream::Write(void *buffer, SQInteger size) {
    if (size <= 0) return 0;
    if (size > kMaxBlobSize - _pos) return 0;
    // the source may be this blob's own bytes (b.writeblob(b)): find it again after a realloc
    const uintptr_t src = (uintptr_t)buffer, own = (uintptr_t)_buf;
    const bool inside = _buf && src >= own && src < own + (uintptr_t)_allocated;
    const uintptr_t offset = inside ? src - own : 0;
    SQInteger end = _pos + size;
    if (end > _allocated) {
        // doubling, without overflowing where SQInteger is 32-bit
        SQInteger grow = _allocated > kMaxBlobSize / 2 ? kMaxBlobSize : _allocated * 2;
        if (grow < end) grow = end;
        if (!Reserve(grow)) return 0;
    }
    const unsigned char *from = inside ? _buf + offset : static_cast<const unsigned char *>(buffer);
    std::memmove(_buf + _pos, from, (size_t)size);
    _pos = end;
    if (_pos > _size) _size = _pos;
    return size;
}

SQInteger SQBlobStream::Seek(SQInteger offset, SQInteger origin) {
    SQInteger base;
    switch (origin) {
    case SQ_SEEK_SET: base = 0; break;
    case SQ_SEEK_CUR: base = _pos; break;
    case SQ_SEEK_END: base = _size; break;
    default: return -1;
    }
    // offset is a script's integer: compare without forming an overflowing sum
    if (offset < -base || offset > _size - base) return -1;
    _pos = base + offset;
    return 0;
}

SQBlobStream *sqstd_blobstream(HSQUIRRELVM v, SQInteger idx) {
    SQUserPointer p = nullptr;
    if (sq_gettype(v, idx) != OT_INSTANCE) return nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, sqstd_tag(SQSTD_BLOB_TYPE_TAG))) || !p) return nullptr;
    auto *b = static_cast<SQBlobStream *>(static_cast<SQStream *>(p));
    return b->IsValid() ? b : nullptr;
}

namespace {

// Bytes made, copied or walked count against the instruction budget as the bytes of new
// strings do (a sixteenth each), before the work.
#define BLOB_CHARGE(v, bytes) \
    if (SQ_FAILED(sq_chargeinstructionbudget(v, (bytes) >> 4))) return SQ_ERROR

#define BLOB_SELF(v, b)                                         \
    SQBlobStream *b = sqstd_blobstream(v, 1);                   \
    if (!b) return sq_throwerror(v, "invalid type tag")

// Puts a new blob stream of size bytes into the instance at 1.
SQRESULT attach(HSQUIRRELVM v, SQInteger size) {
    auto *b = new (std::nothrow) SQBlobStream(size);
    if (!b || !b->ok()) {
        delete b;
        return sq_throwerror(v, "out of memory");
    }
    return sqstd_attachstream(v, b);
}

// blob([size])
SQInteger blob_constructor(HSQUIRRELVM v) {
    SQInteger size = 0;
    if (sq_gettop(v) > 1) sq_getinteger(v, 2, &size);
    if (size < 0) return sq_throwerror(v, "cannot create blob with negative size");
    if (size > kMaxBlobSize) return sq_throwerror(v, "out of memory");
    BLOB_CHARGE(v, size);
    return SQ_FAILED(attach(v, size)) ? SQ_ERROR : 0;
}

SQInteger blob_resize(HSQUIRRELVM v) {
    BLOB_SELF(v, b);
    SQInteger size = 0;
    sq_getinteger(v, 2, &size);
    if (size < 0) return sq_throwerror(v, "negative size");
    BLOB_CHARGE(v, size);
    if (!b->Resize(size)) return sq_throwerror(v, "out of memory");
    return 0;
}

void swapBytes(unsigned char *p, SQInteger width, SQInteger count) {
    for (SQInteger i = 0; i < count; i++, p += width)
        for (SQInteger a = 0, z = width - 1; a < z; a++, z--) {
            unsigned char t = p[a];
            p[a] = p[z];
            p[z] = t;
        }
}

SQInteger blob_swap2(HSQUIRRELVM v) {
    BLOB_SELF(v, b);
    BLOB_CHARGE(v, b->Len());
    swapBytes(b->data(), 2, b->Len() / 2);
    return 0;
}

SQInteger blob_swap4(HSQUIRRELVM v) {
    BLOB_SELF(v, b);
    BLOB_CHARGE(v, b->Len());
    swapBytes(b->data(), 4, b->Len() / 4);
    return 0;
}

// The byte index at 2, or -1 with the error raised.
SQInteger byteIndex(HSQUIRRELVM v, SQBlobStream *b) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    if (i < 0 || i >= b->Len()) {
        sq_throwerror(v, "index out of range");
        return -1;
    }
    return i;
}

SQInteger blob__set(HSQUIRRELVM v) {
    BLOB_SELF(v, b);
    SQInteger i = byteIndex(v, b);
    if (i < 0) return SQ_ERROR;
    SQInteger value = 0;
    sq_getinteger(v, 3, &value);
    b->data()[i] = (unsigned char)value;
    sq_push(v, 3);
    return 1;
}

SQInteger blob__get(HSQUIRRELVM v) {
    BLOB_SELF(v, b);
    SQInteger i = byteIndex(v, b);
    if (i < 0) return SQ_ERROR;
    sq_pushinteger(v, b->data()[i]);
    return 1;
}

// foreach over the bytes; an empty blob has none (the library starts it at 0 all the same)
SQInteger blob__nexti(HSQUIRRELVM v) {
    BLOB_SELF(v, b);
    if (sq_gettype(v, 2) == OT_NULL) {
        if (b->Len() == 0) return 0;
        sq_pushinteger(v, 0);
        return 1;
    }
    SQInteger i = 0;
    if (SQ_FAILED(sq_getinteger(v, 2, &i))) return sq_throwerror(v, "internal error (_nexti) wrong argument type");
    if (i < 0 || i + 1 >= b->Len()) return 0;
    sq_pushinteger(v, i + 1);
    return 1;
}

SQInteger blob__typeof(HSQUIRRELVM v) {
    sq_pushstring(v, "blob", -1);
    return 1;
}

// clone: the new instance (at 1) gets a copy of the original's bytes (at 2)
SQInteger blob__cloned(HSQUIRRELVM v) {
    SQBlobStream *src = sqstd_blobstream(v, 2);
    if (!src) return sq_throwerror(v, "invalid type tag");
    SQInteger len = src->Len();
    BLOB_CHARGE(v, len);
    if (SQ_FAILED(attach(v, len))) return SQ_ERROR;
    SQBlobStream *b = sqstd_blobstream(v, 1);
    if (!b) return sq_throwerror(v, "invalid type tag");
    if (len > 0) std::memcpy(b->data(), src->data(), (size_t)len);
    return 0;
}

const SQRegFunction kBlobMethods[] = {
    {"constructor", blob_constructor, -1, "xn"},
    {"resize", blob_resize, 2, "xn"},
    {"swap2", blob_swap2, 1, "x"},
    {"swap4", blob_swap4, 1, "x"},
    {"_set", blob__set, 3, "xnn"},
    {"_get", blob__get, 2, "xn"},
    {"_typeof", blob__typeof, 1, "x"},
    {"_nexti", blob__nexti, 2, "x"},
    {"_cloned", blob__cloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};

uint32_t floatBits(SQFloat f) {
    float x = (float)f;
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

float bitsFloat(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

uint32_t swap32(uint32_t u) {
    return (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
}

// castf2i(f): the bits of f as a 32-bit float (zero-extended where integers are wider)
SQInteger bl_castf2i(HSQUIRRELVM v) {
    SQFloat f = 0;
    sq_getfloat(v, 2, &f);
    uint32_t u = floatBits(f);
    if (sizeof(SQInteger) == 4) sq_pushinteger(v, (SQInteger)(int32_t)u);
    else sq_pushinteger(v, (SQInteger)u);
    return 1;
}

// casti2f(n): the low 32 bits of n as a float
SQInteger bl_casti2f(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    sq_pushfloat(v, (SQFloat)bitsFloat((uint32_t)i));
    return 1;
}

// swap2(n): the low 16 bits of n swapped, as a signed 16-bit number
SQInteger bl_swap2(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    uint16_t u = (uint16_t)i;
    u = (uint16_t)((u >> 8) | (u << 8));
    sq_pushinteger(v, (SQInteger)(int16_t)u);
    return 1;
}

// swap4(n): the low 32 bits of n swapped, unsigned (wrapped where integers are 32-bit)
SQInteger bl_swap4(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    uint32_t u = swap32((uint32_t)i);
    if (sizeof(SQInteger) == 4) sq_pushinteger(v, (SQInteger)(int32_t)u);
    else sq_pushinteger(v, (SQInteger)u);
    return 1;
}

SQInteger bl_swapfloat(HSQUIRRELVM v) {
    SQFloat f = 0;
    sq_getfloat(v, 2, &f);
    sq_pushfloat(v, (SQFloat)bitsFloat(swap32(floatBits(f))));
    return 1;
}

const SQRegFunction kBlobGlobals[] = {
    {"castf2i", bl_castf2i, 2, ".n"},
    {"casti2f", bl_casti2f, 2, ".n"},
    {"swap2", bl_swap2, 2, ".n"},
    {"swap4", bl_swap4, 2, ".n"},
    {"swapfloat", bl_swapfloat, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT sqstd_pushblobclass(HSQUIRRELVM v) {
    return sqstd_pushstreamsubclass(v, kBlobKey, sqstd_tag(SQSTD_BLOB_TYPE_TAG), kBlobMethods);
}

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v) {
    if (sq_gettop(v) < 1 || sq_gettype(v, -1) != OT_TABLE)
        return sq_throwerror(v, "a table is expected on top of the stack");
    SQInteger top = sq_gettop(v);
    bool ok = SQ_SUCCEEDED(sqstd_addfunctions(v, -1, kBlobGlobals));
    if (ok) {
        sq_pushstring(v, "blob", -1);
        ok = SQ_SUCCEEDED(sqstd_pushblobclass(v)) && SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse));
    }
    sq_settop(v, top);
    return ok ? SQ_OK : SQ_ERROR;
}

SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size) {
    SQInteger top = sq_gettop(v);
    if (size < 0 || size > kMaxBlobSize || SQ_FAILED(sqstd_pushblobclass(v))) {
        if (size < 0) sq_throwerror(v, "cannot create blob with negative size");
        else if (size > kMaxBlobSize) sq_throwerror(v, "out of memory");
        sq_settop(v, top);
        sq_pushnull(v);
        return nullptr;
    }
    sq_pushroottable(v);  // 'this' of the call, replaced by the new instance
    sq_pushinteger(v, size);
    if (SQ_FAILED(sq_call(v, 2, SQTrue, SQFalse))) {
        sq_settop(v, top);
        sq_pushnull(v);
        return nullptr;
    }
    sq_remove(v, -2);  // the class
    SQBlobStream *b = sqstd_blobstream(v, -1);
    return b ? b->data() : nullptr;
}

SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer *ptr) {
    SQBlobStream *b = sqstd_blobstream(v, idx);
    if (!b) return sq_throwerror(v, "invalid type tag");
    *ptr = b->data();
    return SQ_OK;
}

SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx) {
    SQBlobStream *b = sqstd_blobstream(v, idx);
    return b ? b->Len() : -1;
}
