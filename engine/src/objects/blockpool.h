// A pool of small blocks in size classes of 16 bytes: a free list per class, blocks carved from
// 64 KB chunks. Freed blocks go back to their class's list; the chunks go when the pool does.
// Address sanitizer builds take every block from malloc, so that misuse is still found.
#pragma once

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define SQ_BLOCKPOOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SQ_BLOCKPOOL_BYPASS 1
#endif
#endif

#ifdef SQ_BLOCKPOOL_BYPASS

class SQBlockPool {
public:
    void *Alloc(size_t size) { return std::malloc(size); }
    void Free(void *p, size_t) { std::free(p); }
    static bool Pooled(size_t) { return false; }
    void KeepChunks() {}
};

#else

class SQBlockPool {
public:
    static constexpr size_t kGrain = 16;
    static constexpr size_t kMaxBlock = 256;  // larger blocks come from malloc

    SQBlockPool() = default;
    SQBlockPool(const SQBlockPool &) = delete;
    SQBlockPool &operator=(const SQBlockPool &) = delete;
    ~SQBlockPool() {
        if (_keep) return;
        while (Chunk *ch = _chunks) { _chunks = ch->next; std::free(ch); }
    }

    // A block of at least size bytes (aligned like malloc's), nullptr when memory is short.
    void *Alloc(size_t size) {
        if (size > kMaxBlock) return std::malloc(size);
        size_t c = (size + kGrain - 1) / kGrain;
        if (FreeBlock *b = _free[c]) { _free[c] = b->next; return b; }
        size_t bytes = c * kGrain;
        if ((size_t)(_end - _bump) < bytes && !NewChunk()) return nullptr;
        void *p = _bump;
        _bump += bytes;
        return p;
    }
    // Gives back a block that Alloc returned for the same size.
    void Free(void *p, size_t size) {
        if (size > kMaxBlock) { std::free(p); return; }
        size_t c = (size + kGrain - 1) / kGrain;
        FreeBlock *b = static_cast<FreeBlock *>(p);
        b->next = _free[c];
        _free[c] = b;
    }
    // Whether blocks of this size come from the pool (they must not be freed once it is gone).
    static bool Pooled(size_t size) { return size <= kMaxBlock; }
    // Blocks outlive the pool: its chunks are left allocated.
    void KeepChunks() { _keep = true; }

private:
    struct FreeBlock { FreeBlock *next; };
    struct Chunk { Chunk *next; };
    static constexpr size_t kChunk = 64 * 1024;
    // the chunk's header takes one grain, so blocks keep malloc's alignment
    static_assert(sizeof(Chunk) <= kGrain, "chunk header");

    bool NewChunk() {
        Chunk *ch = static_cast<Chunk *>(std::malloc(kChunk));
        if (!ch) return false;
        ch->next = _chunks;
        _chunks = ch;
        _bump = reinterpret_cast<char *>(ch) + kGrain;
        _end = reinterpret_cast<char *>(ch) + kChunk;
        return true;
    }

    FreeBlock *_free[kMaxBlock / kGrain + 1] = {};
    char *_bump = nullptr, *_end = nullptr;
    Chunk *_chunks = nullptr;
    bool _keep = false;
};

#endif
