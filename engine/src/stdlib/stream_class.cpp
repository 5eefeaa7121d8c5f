// The stream base class: readn, writen, readblob, writeblob, seek, tell, len, eos and flush on
// the SQStream an instance holds, shared by the file and blob classes. Public API only.
#include "sqstdblob.h"
#include "sqstdio.h"

#include <cstring>

#include "blob_stream.h"
#include "io_internal.h"

namespace {

// Script methods here fetch the native stream from the instance at stack index 1, call it, and
// push the result or raise an error. The classes that carry them are built once, on first request,
// and kept in the registry, so later requests get the same class object. A subclass is built on
// top of the base class and has its own type tag, yet its instances still pass the base tag check.
// The link between instance and stream is made by sqstd_attachstream, which must run before a
// method can work, and the release hook it sets deletes the stream.
const SQChar *const kStreamKey = "std_stream";

// The valid stream of 'this', or null with the error raised in err.
SQStream *self(HSQUIRRELVM v, SQRESULT &err) {
    SQUserPointer p = nullptr;
    err = SQ_OK;
    // The pointer is null when the instance matches the tag but has had no stream attached, for
    // example when a script subclass never called the base constructor.
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, sqstd_tag(SQSTD_STREAM_TYPE_TAG))) || !p) {
        err = sq_throwerror(v, "invalid type tag");
        return nullptr;
    }
    auto *s = static_cast<SQStream *>(p);
    if (!s->IsValid()) {
        err = sq_throwerror(v, "the stream is invalid");
        return nullptr;
    }
    return s;
}

// Declares err_ and s in the caller's scope, so it must be a statement of its own, used once per
// function, and not the body of an if.
#define STREAM_SELF(v, s)           \
    SQRESULT err_;                  \
    SQStream *s = self(v, err_);    \
    if (!s) return err_

SQInteger stream_readblob(HSQUIRRELVM v) {
    STREAM_SELF(v, s);
    SQInteger size = 0;
    sq_getinteger(v, 2, &size);
    if (size < 0) return sq_throwerror(v, "cannot create blob with negative size");
    // never more than what is left, so that a huge size makes no huge blob
    SQInteger pos = s->Tell(), len = s->Len();
    // With Len 10 and Tell 4, a request for 100 becomes 6; at the end it becomes 0 and raises the
    // error below. A stream that reports a negative position or length is not clamped.
    if (pos >= 0 && len >= pos && size > len - pos) size = len - pos;
    if (size == 0) return sq_throwerror(v, "no data left to read");
    // the bytes count against the instruction budget as those of new strings do
    if (SQ_FAILED(sq_chargeinstructionbudget(v, size >> 4))) return SQ_ERROR;
    // The new blob stays on top of the stack and is what the method returns; the stream reads
    // straight into its memory.
    SQUserPointer data = sqstd_createblob(v, size);
    if (!data) return SQ_ERROR;
    SQInteger got = s->Read(data, size);
    if (got <= 0) return sq_throwerror(v, "no data left to read");
    if (got < size) {
        SQBlobStream *b = sqstd_blobstream(v, -1);
        if (b) b->Truncate(got);  // the blob is as long as what was read
    }
    return 1;
}

// Byte size of a readn/writen type, 0 if the type is unknown.
SQInteger numberSize(SQInteger type) {
    switch (type) {
    // This width follows the build's SQInteger, so data written as 'l' can only be read back by a
    // build with the same size; the other widths are fixed.
    case 'l': return (SQInteger)sizeof(SQInteger);
    case 'i': return 4;
    case 's': case 'w': return 2;
    case 'c': case 'b': return 1;
    case 'f': return 4;
    case 'd': return 8;
    default: return 0;
    }
}

// The type arrives as a character code, which is an integer in scripts. Bytes are copied in the
// machine's own order, with no endian conversion.
SQInteger stream_readn(HSQUIRRELVM v) {
    STREAM_SELF(v, s);
    SQInteger type = 0;
    sq_getinteger(v, 2, &type);
    SQInteger size = numberSize(type);
    if (!size) return sq_throwerror(v, "invalid format");
    unsigned char buf[8];
    // A short read is an error, but the bytes it did take are not put back.
    if (s->Read(buf, size) != size) return sq_throwerror(v, "io error");
    switch (type) {
    case 'l': { SQInteger x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    case 'i': { int32_t x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    // The signed types extend the sign: bytes FF FF give -1 as 's' and 65535 as 'w'.
    case 's': { int16_t x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    case 'w': { uint16_t x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    case 'c': { int8_t x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    case 'b': sq_pushinteger(v, buf[0]); break;
    case 'f': { float x; std::memcpy(&x, buf, sizeof x); sq_pushfloat(v, (SQFloat)x); break; }
    case 'd': { double x; std::memcpy(&x, buf, sizeof x); sq_pushfloat(v, (SQFloat)x); break; }
    }
    return 1;
}

SQInteger stream_writen(HSQUIRRELVM v) {
    STREAM_SELF(v, s);
    SQInteger type = 0;
    sq_getinteger(v, 3, &type);
    SQInteger size = numberSize(type);
    if (!size) return sq_throwerror(v, "invalid format");
    SQInteger i = 0;
    SQFloat f = 0;
    // The value is fetched both ways because the type decides which is used: i for the integer
    // formats, f for 'f' and 'd'.
    sq_getinteger(v, 2, &i);
    sq_getfloat(v, 2, &f);
    unsigned char buf[8];
    switch (type) {
    case 'l': std::memcpy(buf, &i, sizeof i); break;
    case 'i': { int32_t x = (int32_t)i; std::memcpy(buf, &x, sizeof x); break; }
    case 's': { int16_t x = (int16_t)i; std::memcpy(buf, &x, sizeof x); break; }
    // Narrowing keeps the low bits without an error: 70000 written as 'w' is stored as 4464.
    case 'w': { uint16_t x = (uint16_t)i; std::memcpy(buf, &x, sizeof x); break; }
    case 'c': { int8_t x = (int8_t)i; std::memcpy(buf, &x, sizeof x); break; }
    case 'b': buf[0] = (unsigned char)i; break;
    case 'f': { float x = (float)f; std::memcpy(buf, &x, sizeof x); break; }
    case 'd': { double x = (double)f; std::memcpy(buf, &x, sizeof x); break; }
    }
    if (s->Write(buf, size) != size) return sq_throwerror(v, "io error");
    return 0;
}

SQInteger stream_writeblob(HSQUIRRELVM v) {
    STREAM_SELF(v, s);
    SQUserPointer data = nullptr;
    if (SQ_FAILED(sqstd_getblob(v, 2, &data))) return sq_throwerror(v, "invalid parameter");
    SQInteger size = sqstd_getblobsize(v, 2);
    // One unit per 16 bytes, so 4096 bytes cost 256. Charging comes before the write, so an
    // exhausted budget leaves the stream untouched.
    if (SQ_FAILED(sq_chargeinstructionbudget(v, size >> 4))) return SQ_ERROR;
    // An empty blob skips the write and returns 0.
    if (size > 0 && s->Write(data, size) != size) return sq_throwerror(v, "io error");
    sq_pushinteger(v, size);
    return 1;
}

SQInteger stream_seek(HSQUIRRELVM v) {
    STREAM_SELF(v, s);
    SQInteger offset = 0, origin = SQ_SEEK_SET;
    sq_getinteger(v, 2, &offset);
    // Without an origin argument the offset counts from the beginning, as with 'b'.
    if (sq_gettop(v) > 2) {
        SQInteger o = 0;
        sq_getinteger(v, 3, &o);
        switch (o) {
        case 'b': origin = SQ_SEEK_SET; break;
        case 'c': origin = SQ_SEEK_CUR; break;
        case 'e': origin = SQ_SEEK_END; break;
        default: return sq_throwerror(v, "invalid origin");
        }
    }
    // The script gets Seek's own result; a failed seek raises no error here.
    sq_pushinteger(v, s->Seek(offset, origin));
    return 1;
}

SQInteger stream_tell(HSQUIRRELVM v) {
    STREAM_SELF(v, s);
    sq_pushinteger(v, s->Tell());
    return 1;
}

SQInteger stream_len(HSQUIRRELVM v) {
    STREAM_SELF(v, s);
    sq_pushinteger(v, s->Len());
    return 1;
}

SQInteger stream_flush(HSQUIRRELVM v) {
    STREAM_SELF(v, s);
    // Returning 0 pushes nothing, so the script sees null on failure and 1 on success.
    if (s->Flush() != 0) return 0;
    sq_pushinteger(v, 1);
    return 1;
}

SQInteger stream_eos(HSQUIRRELVM v) {
    STREAM_SELF(v, s);
    if (!s->EOS()) return 0;
    sq_pushinteger(v, 1);
    return 1;
}

// A positive count is exact and a negative one a minimum, both including 'this': seek's -2
// requires the offset and leaves the origin optional. The null name ends the table.
const SQRegFunction kStreamMethods[] = {
    {"readblob", stream_readblob, 2, "xn"},
    {"readn", stream_readn, 2, "xn"},
    {"writeblob", stream_writeblob, -2, "xx"},
    {"writen", stream_writen, 3, "xnn"},
    {"seek", stream_seek, -2, "xnn"},
    {"tell", stream_tell, 1, "x"},
    {"len", stream_len, 1, "x"},
    {"eos", stream_eos, 1, "x"},
    {"flush", stream_flush, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

// Pushes the class kept in the registry under key (SQ_ERROR, nothing pushed, if there is none).
SQRESULT pushRegistered(HSQUIRRELVM v, const SQChar *key) {
    sq_pushregistrytable(v);
    sq_pushstring(v, key, -1);
    if (SQ_FAILED(sq_rawget(v, -2))) {
        // The failed lookup has already consumed the key, so only the registry table is left to
        // pop.
        sq_pop(v, 1);
        return SQ_ERROR;
    }
    sq_remove(v, -2);
    return SQ_OK;
}

// Keeps the value on top in the registry under key (the value stays on the stack).
SQRESULT keepRegistered(HSQUIRRELVM v, const SQChar *key) {
    sq_pushregistrytable(v);
    sq_pushstring(v, key, -1);
    // The value now lies below the table and the key, hence -3; the copy is what rawset consumes.
    sq_push(v, -3);
    SQRESULT r = sq_rawset(v, -3);
    sq_pop(v, 1);
    return r;
}

SQRESULT pushStreamClass(HSQUIRRELVM v) {
    if (SQ_SUCCEEDED(pushRegistered(v, kStreamKey))) return SQ_OK;
    SQInteger top = sq_gettop(v);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, sqstd_tag(SQSTD_STREAM_TYPE_TAG));
    if (SQ_FAILED(sqstd_addfunctions(v, -1, kStreamMethods)) || SQ_FAILED(keepRegistered(v, kStreamKey))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    return SQ_OK;
}

}  // namespace

// idx must be relative to the top (negative): the name and closure pushed here move the target two
// places down, so -1 becomes -3. After a failure the stack may hold leftovers, which the callers
// here clear with sq_settop.
SQRESULT sqstd_addfunctions(HSQUIRRELVM v, SQInteger idx, const SQRegFunction *functions) {
    for (const SQRegFunction *f = functions; f->name; f++) {
        sq_pushstring(v, f->name, -1);
        sq_newclosure(v, f->f, 0);
        sq_setparamscheck(v, f->nparamscheck, f->typemask);
        sq_setnativeclosurename(v, -1, f->name);
        if (SQ_FAILED(sq_newslot(v, idx - 2, SQFalse))) return SQ_ERROR;
    }
    return SQ_OK;
}

SQRESULT sqstd_registerfunctions(HSQUIRRELVM v, const SQRegFunction *functions) {
    if (sq_gettop(v) < 1 || sq_gettype(v, -1) != OT_TABLE)
        return sq_throwerror(v, "a table is expected on top of the stack");
    SQInteger top = sq_gettop(v);
    SQRESULT r = sqstd_addfunctions(v, -1, functions);
    sq_settop(v, top);
    return r;
}

// The key decides: once a class is registered under it, typetag and methods are ignored and the
// existing class is pushed.
SQRESULT sqstd_pushstreamsubclass(HSQUIRRELVM v, const SQChar *key, SQUserPointer typetag,
                                  const SQRegFunction *methods) {
    if (SQ_SUCCEEDED(pushRegistered(v, key))) return SQ_OK;
    SQInteger top = sq_gettop(v);
    // sq_newclass with SQTrue takes the base class off the stack and leaves the derived one in its
    // place.
    if (SQ_FAILED(pushStreamClass(v)) || SQ_FAILED(sq_newclass(v, SQTrue))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    sq_settypetag(v, -1, typetag);
    if (SQ_FAILED(sqstd_addfunctions(v, -1, methods)) || SQ_FAILED(keepRegistered(v, key))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    return SQ_OK;
}

namespace {

SQInteger releaseStream(SQUserPointer p, SQInteger) {
    delete static_cast<SQStream *>(p);
    return 1;
}

}  // namespace

// Takes ownership of stream in every case, deleting it on failure, so the caller must not free it
// afterwards. Expects the instance at index 1, as in a constructor.
SQRESULT sqstd_attachstream(HSQUIRRELVM v, SQStream *stream) {
    SQUserPointer old = nullptr;
    // The null tag skips the type check; only the old pointer is wanted.
    sq_getinstanceup(v, 1, &old, nullptr);
    if (SQ_FAILED(sq_setinstanceup(v, 1, stream))) {
        delete stream;
        return SQ_ERROR;
    }
    // A constructor called again replaces the stream; the old one is deleted only once the new one
    // is in place, so the instance never points at freed memory.
    if (old) releaseStream(old, 0);
    sq_setreleasehook(v, 1, releaseStream);
    return SQ_OK;
}
