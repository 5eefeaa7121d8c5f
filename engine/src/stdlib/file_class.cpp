// The I/O library's `file` class: a script object on an SQFILE stream, and the C functions
// that create one and read its stream back. Public API only.
#include "sqstdio.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "io_internal.h"

namespace {

// A stream on an SQFILE; closes it when freed if it owns it.
class FileStream final : public SQStream {
public:
    FileStream(SQFILE handle, bool owns) : _handle(handle), _owns(owns) {}
    ~FileStream() override { Close(); }
    FileStream(const FileStream &) = delete;
    FileStream &operator=(const FileStream &) = delete;

    SQFILE handle() const { return _handle; }
    void Close() {
        if (_handle && _owns) sqstd_fclose(_handle);
        _handle = nullptr;
        _owns = false;
    }

    SQInteger Read(void *buffer, SQInteger size) override { return sqstd_fread(buffer, 1, size, _handle); }
    SQInteger Write(void *buffer, SQInteger size) override { return sqstd_fwrite(buffer, 1, size, _handle); }
    SQInteger Flush() override { return sqstd_fflush(_handle); }
    SQInteger Tell() override { return sqstd_ftell(_handle); }
    SQInteger Len() override {
        SQInteger pos = Tell();
        if (pos < 0 || sqstd_fseek(_handle, 0, SQ_SEEK_END) != 0) return 0;
        SQInteger len = Tell();
        sqstd_fseek(_handle, pos, SQ_SEEK_SET);
        return len;
    }
    SQInteger Seek(SQInteger offset, SQInteger origin) override { return sqstd_fseek(_handle, offset, origin); }
    bool IsValid() override { return _handle != nullptr; }
    // at the end once the position is there, not only after a read has failed
    bool EOS() override {
        if (sqstd_feof(_handle)) return true;
        SQInteger pos = Tell();
        return pos >= 0 && pos >= Len();
    }

private:
    SQFILE _handle;
    bool _owns;
};

const SQChar *const kRegistryKey = "std_file";

FileStream *fileOf(HSQUIRRELVM v, SQInteger idx) {
    SQUserPointer p = nullptr;
    if (sq_gettype(v, idx) != OT_INSTANCE) return nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, sqstd_tag(SQSTD_FILE_TYPE_TAG))) || !p) return nullptr;
    return static_cast<FileStream *>(static_cast<SQStream *>(p));
}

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
    bool owns = true;
    if (sq_gettype(v, 2) == OT_STRING) {
        const SQChar *path = nullptr, *mode = nullptr;
        sq_getstring(v, 2, &path);
        if (sq_gettop(v) < 3 || SQ_FAILED(sq_getstring(v, 3, &mode))) return sq_throwerror(v, "wrong parameter");
        if (!validMode(mode)) return sq_throwerror(v, "cannot open file");  // fopen would refuse it too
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
    auto *fs = new (std::nothrow) FileStream(handle, owns);
    if (!fs) {
        if (owns && handle) sqstd_fclose(handle);
        return sq_throwerror(v, "out of memory");
    }
    return SQ_SUCCEEDED(sqstd_attachstream(v, fs)) ? 0 : SQ_ERROR;
}

SQInteger file_close(HSQUIRRELVM v) {
    FileStream *fs = fileOf(v, 1);
    if (!fs) return sq_throwerror(v, "invalid type tag");
    fs->Close();
    return 0;
}

SQInteger file__typeof(HSQUIRRELVM v) {
    sq_pushstring(v, "file", -1);
    return 1;
}

// The stream methods come from the base class.
const SQRegFunction kFileMethods[] = {
    {"constructor", file_constructor, 3, "x"},
    {"close", file_close, 1, "x"},
    {"_typeof", file__typeof, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT sqstd_io_pushfileclass(HSQUIRRELVM v) {
    return sqstd_pushstreamsubclass(v, kRegistryKey, sqstd_tag(SQSTD_FILE_TYPE_TAG), kFileMethods);
}

SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool owns) {
    SQInteger top = sq_gettop(v);
    if (SQ_FAILED(sqstd_io_pushfileclass(v))) return SQ_ERROR;
    sq_pushroottable(v);  // 'this' of the call, replaced by the new instance
    sq_pushuserpointer(v, file);
    sq_pushbool(v, owns);
    if (SQ_FAILED(sq_call(v, 3, SQTrue, SQFalse))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    sq_remove(v, -2);  // the class
    return SQ_OK;
}

SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file) {
    FileStream *fs = fileOf(v, idx);
    if (!fs) return sq_throwerror(v, "not a file");
    *file = fs->handle();
    return SQ_OK;
}
