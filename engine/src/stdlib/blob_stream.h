// The stream a blob instance holds: a growing byte buffer with a read/write position.
#pragma once

#include "sqstdio.h"

// Its length (what reads see) grows with writes past the end; resize sets what is allocated and
// cuts the length and the position down to it, but does not lengthen (as the library does).
class SQBlobStream final : public SQStream {
public:
    explicit SQBlobStream(SQInteger size);
    ~SQBlobStream() override;
    SQBlobStream(const SQBlobStream &) = delete;
    SQBlobStream &operator=(const SQBlobStream &) = delete;

    bool ok() const { return _buf != nullptr; }  // false if the first allocation failed
    bool Resize(SQInteger n);
    unsigned char *data() { return _buf; }
    void Truncate(SQInteger n) {
        if (n < _size) _size = n;
        if (_pos > _size) _pos = _size;
    }

    SQInteger Read(void *buffer, SQInteger size) override;
    SQInteger Write(void *buffer, SQInteger size) override;
    SQInteger Flush() override { return 0; }
    SQInteger Tell() override { return _pos; }
    SQInteger Len() override { return _size; }
    SQInteger Seek(SQInteger offset, SQInteger origin) override;
    bool IsValid() override { return _buf != nullptr; }
    bool EOS() override { return _pos >= _size; }

private:
    bool Reserve(SQInteger n);

    unsigned char *_buf = nullptr;
    SQInteger _size = 0, _allocated = 0, _pos = 0;
};

// The blob stream of the instance at idx, or null if it is not a blob.
SQBlobStream *sqstd_blobstream(HSQUIRRELVM v, SQInteger idx);
