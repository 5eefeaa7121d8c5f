// Stack bounds of the running thread, asked once per thread.
#include "platform/cstack.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Lowest usable address of this thread's stack, 0 when unknown.
uintptr_t StackLow() {
#if defined(_WIN32)
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    // the last pages are the guard and the room Windows keeps for raising the overflow
    return low ? (uintptr_t)low + 64 * 1024 : 0;
#elif defined(__linux__)
    // The main thread's stack grows on demand up to the limit; glibc would read
    // /proc/self/maps for its bounds. The limit below this frame, less the room the frames and
    // the program's arguments and environment above it may take, is a safe bound.
    if (getpid() == (pid_t)syscall(SYS_gettid)) {
        // (no limit: taken as the usual 8 MiB, the mappings below may be near)
        constexpr uintptr_t kAbove = 1024 * 1024, kUnlimited = uintptr_t(8) << 20, kMaxMain = uintptr_t(1) << 30;
        struct rlimit rl;
        if (getrlimit(RLIMIT_STACK, &rl) != 0) return 0;
        uintptr_t limit = rl.rlim_cur == RLIM_INFINITY ? kUnlimited
                          : rl.rlim_cur > kMaxMain ? kMaxMain : (uintptr_t)rl.rlim_cur;
        uintptr_t here = (uintptr_t)__builtin_frame_address(0);
        if (limit <= 2 * kAbove || here < limit) return 0;
        return here - limit + kAbove;
    }
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void *addr = nullptr;
    size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &addr, &size);
    size_t guard = 0;
    pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
    return rc == 0 && addr ? (uintptr_t)addr + guard : 0;
#else
    return 0;
#endif
}

}  // namespace

size_t CStackRoomBelow(uintptr_t here) {
    thread_local const uintptr_t low = StackLow();
    return low && here > low ? (size_t)(here - low) : 0;
}
