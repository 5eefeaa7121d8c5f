// Checks of the engine's own invariants (stack indices, reference counts, frame registers,
// instruction operands). Compiled into debug, sanitizer and fuzz builds, out of release builds;
// SQ_INVARIANTS=1 or 0 on the command line decides either way.
#pragma once

#ifndef SQ_INVARIANTS
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define SQ_INVARIANTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define SQ_INVARIANTS 1
#endif
#endif
#endif
#ifndef SQ_INVARIANTS
#define SQ_INVARIANTS 0
#endif

#if SQ_INVARIANTS
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void sq_invariant_failed(const char *what, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: engine invariant broken: %s\n", file, line, what);
    std::abort();
}
// An expression: usable inside other expressions (macros that index the stack).
#define SQ_INVARIANT(cond) ((cond) ? (void)0 : sq_invariant_failed(#cond, __FILE__, __LINE__))
#else
#define SQ_INVARIANT(cond) ((void)0)
#endif
