// SQFILE: the I/O library's file streams, thin wrappers of the C runtime's FILE.
#include "sqstdio.h"

#include <cstdio>

namespace {

std::FILE *fileOf(SQFILE f) { return static_cast<std::FILE *>(f); }

}  // namespace

SQFILE sqstd_fopen(const SQChar *filename, const SQChar *mode) {
    if (!filename || !mode) return nullptr;
    return std::fopen(filename, mode);
}

SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
    // Both counts are checked before the casts, because a negative SQInteger turned into size_t
    // would become an enormous request. The result counts whole items, not bytes: with size 4 and
    // 10 bytes left in the file, it is 2.
    if (!file || !buffer || size <= 0 || count <= 0) return 0;
    return (SQInteger)std::fread(buffer, (size_t)size, (size_t)count, fileOf(file));
}

SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
    if (!file || !buffer || size <= 0 || count <= 0) return 0;
    return (SQInteger)std::fwrite(buffer, (size_t)size, (size_t)count, fileOf(file));
}

SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin) {
    if (!file) return -1;
    int whence;
    // Only these three origins are mapped to the C runtime's constants; another value returns -1
    // without moving the file position.
    switch (origin) {
    case SQ_SEEK_CUR: whence = SEEK_CUR; break;
    case SQ_SEEK_END: whence = SEEK_END; break;
    case SQ_SEEK_SET: whence = SEEK_SET; break;
    default: return -1;
    }
    return std::fseek(fileOf(file), (long)offset, whence);
}

SQInteger sqstd_ftell(SQFILE file) { return file ? (SQInteger)std::ftell(fileOf(file)) : -1; }

SQInteger sqstd_fflush(SQFILE file) { return file ? std::fflush(fileOf(file)) : -1; }

SQInteger sqstd_fclose(SQFILE file) { return file ? std::fclose(fileOf(file)) : -1; }

// A null file counts as being at its end, so a loop that reads until end of file stops instead of
// spinning.
SQInteger sqstd_feof(SQFILE file) { return file ? std::feof(fileOf(file)) : 1; }
