// The I/O library's `file` class: a script object on an SQFILE stream, and the C functions
// that create one and read its stream back. Public API only.
#include "sqstdio.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "io_internal.h"

namespace {

// Binds a C stream to a script instance through a small heap record kept as the instance's user
// pointer. The constructor fills the record, the methods fetch it back through a type tag check,
// and the release hook frees it. Closing only clears the handle, so the record outlives close()
// and later calls can report a closed file. The class is built on first use and then found in the
// registry; C code creates files by calling that same class.
struct FileStream {
    SQFILE handle;
    bool owns;
};

// The type tag of the file class: a stream tag, as other stream classes carry.
SQUserPointer const kFileTypeTag = (SQUserPointer)(uintptr_t)(SQSTD_STREAM_TYPE_TAG | 0x00000001);
const SQChar *const kRegistryKey = "std_file";

// A borrowed handle is dropped without being closed. Clearing both fields makes a second call do
// nothing, so the release hook can follow close().
void closeStream(FileStream *fs) {
    if (fs->handle && fs->owns) sqstd_fclose(fs->handle);
    fs->handle = nullptr;
    fs->owns = false;
}

// Serves as the release hook and is called directly by the constructor to discard a record. The
// size is ignored because the record comes from new.
SQInteger releaseStream(SQUserPointer p, SQInteger) {
    auto *fs = static_cast<FileStream *>(p);
    if (fs) {
        closeStream(fs);
        delete fs;
    }
    return 1;
}

// The open stream of 'this', or null with the error raised.
FileStream *self(HSQUIRRELVM v, SQRESULT &err) {
    SQUserPointer p = nullptr;
    err = SQ_OK;
    // The tag is checked before the cast, or another class's pointer would be read as a
    // FileStream. A null pointer means the instance holds no record.
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, kFileTypeTag)) || !p) {
        err = sq_throwerror(v, "invalid type tag");
        return nullptr;
    }
    auto *fs = static_cast<FileStream *>(p);
    if (!fs->handle) {
        err = sq_throwerror(v, "the file is closed");
        return nullptr;
    }
    return fs;
}

// Declares err_ and fs in the calling function and may return from it, so it can be used once per
// scope and must not sit under an unbraced if.
#define FILE_SELF(v, fs)          \
    SQRESULT err_;                \
    FileStream *fs = self(v, err_); \
    if (!fs) return err_

// Takes r, w or a, then any run of +, b and t: "rb+" passes, "+r" fails. The empty string is
// tested first because strchr would find the terminating zero.
bool validMode(const SQChar *mode) {
    if (!mode[0] || !std::strchr("rwa", mode[0])) return false;
    for (const SQChar *m = mode + 1; *m; m++)
        if (*m != '+' && *m != 'b' && *m != 't') return false;
    return true;
}

// file(path, mode) or file(userpointer to a FILE, owns)
SQInteger file_constructor(HSQUIRRELVM v) {
    SQFILE handle = nullptr;
    // Only the userpointer form can turn ownership off, through its third argument; a file opened
    // from a path is always owned.
    bool owns = true;
    if (sq_gettype(v, 2) == OT_STRING) {
        const SQChar *path = nullptr, *mode = nullptr;
        sq_getstring(v, 2, &path);
        if (sq_gettop(v) < 3 || SQ_FAILED(sq_getstring(v, 3, &mode))) return sq_throwerror(v, "wrong parameter");
        if (!validMode(mode)) return sq_throwerror(v, "invalid file mode");
        handle = sqstd_fopen(path, mode);
        if (!handle) return sq_throwerror(v, "cannot open file");
    } else if (sq_gettype(v, 2) == OT_USERPOINTER) {
        sq_getuserpointer(v, 2, &handle);
        if (sq_gettop(v) >= 3) {
            SQBool b = SQFalse;
            sq_tobool(v, 3, &b);
            owns = b != 0;
        }
    } else {
        return sq_throwerror(v, "wrong parameter");
    }
    auto *fs = new (std::nothrow) FileStream{handle, owns};
    if (!fs) {
        if (owns && handle) sqstd_fclose(handle);
        return sq_throwerror(v, "out of memory");
    }
    // The new record is ready before the old one goes, so a failed open leaves the earlier stream
    // in place.
    SQUserPointer old = nullptr;
    sq_getinstanceup(v, 1, &old, nullptr);
    if (old) releaseStream(old, 0);  // the constructor called again on a live file
    if (SQ_FAILED(sq_setinstanceup(v, 1, fs))) {
        releaseStream(fs, 0);
        return SQ_ERROR;
    }
    // From here the instance is responsible for the record, and the hook frees it.
    sq_setreleasehook(v, 1, releaseStream);
    return 0;
}

// Avoids FILE_SELF so that closing a file twice is not an error.
SQInteger file_close(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, kFileTypeTag)) || !p) return sq_throwerror(v, "invalid type tag");
    closeStream(static_cast<FileStream *>(p));
    return 0;
}

// Returning 0 means no result, so the script sees null before the end and 1 at it.
SQInteger file_eos(HSQUIRRELVM v) {
    FILE_SELF(v, fs);
    if (!sqstd_feof(fs->handle)) return 0;
    sq_pushinteger(v, 1);
    return 1;
}

// Failure gives null rather than an error.
SQInteger file_flush(HSQUIRRELVM v) {
    FILE_SELF(v, fs);
    if (sqstd_fflush(fs->handle) != 0) return 0;
    sq_pushinteger(v, 1);
    return 1;
}

SQInteger file_tell(HSQUIRRELVM v) {
    FILE_SELF(v, fs);
    sq_pushinteger(v, sqstd_ftell(fs->handle));
    return 1;
}

// Seeks to the end to learn the length, then back: at position 10 of a 50-byte file it pushes 50
// and returns to 10.
SQInteger file_len(HSQUIRRELVM v) {
    FILE_SELF(v, fs);
    SQInteger pos = sqstd_ftell(fs->handle);
    if (pos < 0 || sqstd_fseek(fs->handle, 0, SQ_SEEK_END) != 0) return sq_throwerror(v, "cannot get the length");
    SQInteger len = sqstd_ftell(fs->handle);
    sqstd_fseek(fs->handle, pos, SQ_SEEK_SET);
    sq_pushinteger(v, len);
    return 1;
}

SQInteger file_seek(HSQUIRRELVM v) {
    FILE_SELF(v, fs);
    SQInteger offset = 0, origin = SQ_SEEK_SET;
    sq_getinteger(v, 2, &offset);
    if (sq_gettop(v) > 2) {
        SQInteger o = 0;
        sq_getinteger(v, 3, &o);
        // The origin is a character code, so seek(-4, 'e') goes to four bytes before the end.
        switch (o) {
        case 'b': origin = SQ_SEEK_SET; break;
        case 'c': origin = SQ_SEEK_CUR; break;
        case 'e': origin = SQ_SEEK_END; break;
        default: return sq_throwerror(v, "invalid origin");
        }
    }
    if (sqstd_fseek(fs->handle, offset, origin) != 0) return sq_throwerror(v, "seek failed");
    return 0;
}

// Byte size of a readn/writen type, 0 if the type is unknown.
SQInteger numberSize(SQInteger type) {
    // Only 'l' depends on the build's integer width, so data written with it needs a reader whose
    // SQInteger has the same size.
    switch (type) {
    case 'l': return (SQInteger)sizeof(SQInteger);
    case 'i': return 4;
    case 's': case 'w': return 2;
    case 'c': case 'b': return 1;
    case 'f': return 4;
    case 'd': return 8;
    default: return 0;
    }
}

SQInteger file_readn(HSQUIRRELVM v) {
    FILE_SELF(v, fs);
    SQInteger type = 0;
    sq_getinteger(v, 2, &type);
    SQInteger size = numberSize(type);
    if (!size) return sq_throwerror(v, "invalid format");
    unsigned char buf[8];
    // Asks for one whole item, so a stream ending partway through a number raises an error instead
    // of giving a partial value.
    if (sqstd_fread(buf, size, 1, fs->handle) != 1) return sq_throwerror(v, "io error");
    // The local type decides the sign: byte 0xFF reads as -1 with 'c' and 255 with 'b'. Bytes are
    // taken in the machine's own order.
    switch (type) {
    case 'l': { SQInteger x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    case 'i': { int32_t x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    case 's': { int16_t x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    case 'w': { uint16_t x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    case 'c': { int8_t x; std::memcpy(&x, buf, sizeof x); sq_pushinteger(v, x); break; }
    case 'b': sq_pushinteger(v, buf[0]); break;
    case 'f': { float x; std::memcpy(&x, buf, sizeof x); sq_pushfloat(v, (SQFloat)x); break; }
    case 'd': { double x; std::memcpy(&x, buf, sizeof x); sq_pushfloat(v, (SQFloat)x); break; }
    }
    return 1;
}

SQInteger file_writen(HSQUIRRELVM v) {
    FILE_SELF(v, fs);
    SQInteger type = 0;
    sq_getinteger(v, 3, &type);
    SQInteger size = numberSize(type);
    if (!size) return sq_throwerror(v, "invalid format");
    SQInteger i = 0;
    SQFloat f = 0;
    // The value is fetched both as integer and as float; the type code then picks which one is
    // stored.
    sq_getinteger(v, 2, &i);
    sq_getfloat(v, 2, &f);
    unsigned char buf[8];
    // Narrow integer types keep the low bits, so 300 written as 'b' stores 44.
    switch (type) {
    case 'l': std::memcpy(buf, &i, sizeof i); break;
    case 'i': { int32_t x = (int32_t)i; std::memcpy(buf, &x, sizeof x); break; }
    case 's': { int16_t x = (int16_t)i; std::memcpy(buf, &x, sizeof x); break; }
    case 'w': { uint16_t x = (uint16_t)i; std::memcpy(buf, &x, sizeof x); break; }
    case 'c': { int8_t x = (int8_t)i; std::memcpy(buf, &x, sizeof x); break; }
    case 'b': buf[0] = (unsigned char)i; break;
    case 'f': { float x = (float)f; std::memcpy(buf, &x, sizeof x); break; }
    case 'd': { double x = (double)f; std::memcpy(buf, &x, sizeof x); break; }
    }
    if (sqstd_fwrite(buf, size, 1, fs->handle) != 1) return sq_throwerror(v, "io error");
    return 0;
}

// Blobs are not part of this library.
SQInteger file_blob(HSQUIRRELVM v) { return sq_throwerror(v, "blobs are not supported"); }

// A positive count is exact and a negative one a minimum, both including 'this': 3 for writen
// means instance, value and type. The null name ends the registration loop.
const SQRegFunction kFileMethods[] = {
    {"constructor", file_constructor, -2, "x"},
    {"close", file_close, 1, "x"},
    {"eos", file_eos, 1, "x"},
    {"flush", file_flush, 1, "x"},
    {"len", file_len, 1, "x"},
    {"tell", file_tell, 1, "x"},
    {"seek", file_seek, -2, "xni"},
    {"readn", file_readn, 2, "xi"},
    {"writen", file_writen, 3, "xni"},
    {"readblob", file_blob, -1, "x"},
    {"writeblob", file_blob, -1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

// Pushes the file class, made and kept in the registry on first use.
SQRESULT pushFileClass(HSQUIRRELVM v) {
    SQInteger top = sq_gettop(v);
    sq_pushregistrytable(v);
    sq_pushstring(v, kRegistryKey, -1);
    // A hit leaves the registry table and the class on the stack, so the table is removed from
    // beneath.
    if (SQ_SUCCEEDED(sq_rawget(v, -2))) {
        sq_remove(v, -2);
        return SQ_OK;
    }
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, kFileTypeTag);
    for (const SQRegFunction *f = kFileMethods; f->name; f++) {
        sq_pushstring(v, f->name, -1);
        sq_newclosure(v, f->f, 0);
        sq_setparamscheck(v, f->nparamscheck, f->typemask);
        sq_setnativeclosurename(v, -1, f->name);
        // The new slot goes into the class at -3, under the name and the closure.
        if (SQ_FAILED(sq_newslot(v, -3, SQFalse))) {
            sq_settop(v, top);
            return SQ_ERROR;
        }
    }
    sq_pushstring(v, kRegistryKey, -1);
    sq_push(v, -2);
    // The stack holds registry, class, key, class, so -4 is the registry. The spare copy of the
    // class is consumed and the other stays as the result.
    if (SQ_FAILED(sq_rawset(v, -4))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    sq_remove(v, -2);
    return SQ_OK;
}

}  // namespace

SQRESULT sqstd_io_pushfileclass(HSQUIRRELVM v) { return pushFileClass(v); }

// On success exactly one value, the new instance, is left on the stack; on a failed call the stack
// returns to its starting height.
SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool owns) {
    SQInteger top = sq_gettop(v);
    if (SQ_FAILED(pushFileClass(v))) return SQ_ERROR;
    sq_pushroottable(v);  // 'this' of the call, replaced by the new instance
    sq_pushuserpointer(v, file);
    sq_pushbool(v, owns);
    // The three arguments are 'this', the pointer and the ownership flag, which leads to the
    // constructor's userpointer branch.
    if (SQ_FAILED(sq_call(v, 3, SQTrue, SQFalse))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    sq_remove(v, -2);  // the class
    return SQ_OK;
}

// Lends the handle without giving up ownership. A closed file still succeeds, with a null handle.
SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, kFileTypeTag)) || !p) return sq_throwerror(v, "not a file");
    *file = static_cast<FileStream *>(p)->handle;
    return SQ_OK;
}
