// A hint that memory is about to be read: loops that go from one scattered object to the next
// ask for the next ones early, so that their cache misses overlap.
#pragma once

inline void sq_prefetch(const void *p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}
