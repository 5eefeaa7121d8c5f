// Loading and running script files: source text, or compiled bytecode (read by sq_readclosure).
#include "sqstdio.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct SourceBuffer {
    const unsigned char *pos;
    const unsigned char *end;
};

// Lexer feed: one byte per call, 0 at the end of the text.
SQInteger readByte(SQUserPointer p) {
    auto *src = static_cast<SourceBuffer *>(p);
    if (src->pos == src->end) return 0;
    return *src->pos++;
}

// A text that starts with a UCS-2 byte-order mark is 8-bit text stored one code unit per
// character: each unit is handed to the lexer as it is, which refuses units above 0xFF. An odd
// last byte is dropped.
template <bool BigEndian>
SQInteger readUnit(SQUserPointer p) {
    auto *src = static_cast<SourceBuffer *>(p);
    if (src->end - src->pos < 2) return 0;
    const unsigned hi = BigEndian ? src->pos[0] : src->pos[1], lo = BigEndian ? src->pos[1] : src->pos[0];
    src->pos += 2;
    return (SQInteger)(hi << 8 | lo);
}

// Bytecode reader feed: exactly size bytes, or fewer at the end of the file.
SQInteger readBytes(SQUserPointer p, SQUserPointer buf, SQInteger size) {
    auto *src = static_cast<SourceBuffer *>(p);
    SQInteger left = src->end - src->pos;
    if (size > left) size = left;
    if (size <= 0) return size < 0 ? -1 : 0;
    std::memcpy(buf, src->pos, (size_t)size);
    src->pos += size;
    return size;
}

enum class ReadResult { ok, cannotOpen, outOfMemory };

ReadResult readWholeFile(const SQChar *filename, std::vector<unsigned char> &out) {
    std::FILE *f = std::fopen(filename, "rb");
    if (!f) return ReadResult::cannotOpen;
    unsigned char chunk[16384];
    size_t n;
    try {
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    } catch (...) {  // no exception leaves the library
        std::fclose(f);
        return ReadResult::outOfMemory;
    }
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok ? ReadResult::ok : ReadResult::cannotOpen;
}

} // namespace

SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar *filename, SQBool printerror) {
    std::vector<unsigned char> text;
    ReadResult read = filename ? readWholeFile(filename, text) : ReadResult::cannotOpen;
    if (read == ReadResult::outOfMemory) return sq_throwerror(v, "out of memory");
    if (read != ReadResult::ok) return sq_throwerror(v, "cannot open the file");

    SourceBuffer src{text.data(), text.data() + text.size()};
    if (text.size() >= 2 && text[0] == (SQ_BYTECODE_STREAM_TAG & 0xFF) && text[1] == (SQ_BYTECODE_STREAM_TAG >> 8)) {
        if (SQ_SUCCEEDED(sq_readclosure(v, readBytes, &src))) return SQ_OK;
        // a refused file is reported as a compile error would be
        if (printerror) {
            SQPRINTFUNCTION pf = sq_geterrorfunc(v);
            const SQChar *msg = nullptr;
            sq_getlasterror(v);
            if (pf && SQ_SUCCEEDED(sq_getstring(v, -1, &msg)))
                pf(v, "%s line = (%d) column = (%d) : error %s\n", filename, 1, 1, msg);
            sq_pop(v, 1);
        }
        return SQ_ERROR;
    }
    if (text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF) {
        src.pos += 2;
        return sq_compile(v, readUnit<true>, &src, filename, printerror);
    }
    if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
        src.pos += 2;
        return sq_compile(v, readUnit<false>, &src, filename, printerror);
    }
    if (text.size() >= 2 && text[0] == 0xEF && text[1] == 0xBB) {
        // A UTF-8 mark cut short is refused as the reference refuses it, with nothing printed
        // ("Unrecognozed ecoding": its exact text, kept on purpose).
        if (text.size() < 3) return sq_throwerror(v, "io error");
        if (text[2] != 0xBF) return sq_throwerror(v, "Unrecognozed ecoding");
        src.pos += 3;
    }
    return sq_compile(v, readByte, &src, filename, printerror);
}

SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar *filename, SQBool retval, SQBool printerror) {
    const SQInteger top = sq_gettop(v);
    if (SQ_FAILED(sqstd_loadfile(v, filename, printerror))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    sq_push(v, -2);
    if (SQ_FAILED(sq_call(v, 1, retval, SQTrue))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    if (retval) {
        sq_remove(v, -2);
    } else {
        sq_settop(v, top);
    }
    return 1;  // success, as the stock library reports it
}

namespace {

SQInteger writeToFile(SQUserPointer file, SQUserPointer data, SQInteger size) {
    return (SQInteger)std::fwrite(data, 1, (size_t)size, static_cast<std::FILE *>(file));
}

}  // namespace

// The file is created first (as the reference does: a closure that cannot be written leaves it
// empty), then the closure on top of the stack is written into it.
SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar *filename) {
    std::FILE *f = filename ? std::fopen(filename, "wb") : nullptr;
    if (!f) return sq_throwerror(v, "cannot open the file");
    SQRESULT r = sq_writeclosure(v, writeToFile, f);
    // a failure to write the end of the buffered data is a failed write too
    if (std::fclose(f) != 0 && SQ_SUCCEEDED(r)) r = sq_throwerror(v, "io error (write function failure)");
    return r;
}
