// The programs run on a thread of their own with a large stack: the compiler and the machine
// recurse once per nesting level of a script (and per thread a script calls), and stop with an
// error when the stack they are given runs low, so its size sets how deep scripts may nest.
// The stack is address space: only the pages a script reaches are ever used.
#include "host.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

struct Job {
    int (*body)(int, char **);
    int argc;
    char **argv;
    int result;
};

#ifdef _WIN32
DWORD WINAPI threadMain(LPVOID p) {
    Job *job = static_cast<Job *>(p);
    job->result = job->body(job->argc, job->argv);
    return 0;
}
#else
void *threadMain(void *p) {
    Job *job = static_cast<Job *>(p);
    job->result = job->body(job->argc, job->argv);
    return nullptr;
}
#endif

} // namespace

int runWithLargeStack(int (*body)(int, char **), int argc, char **argv) {
    Job job{body, argc, argv, 0};
#ifdef __GLIBC__
    // one thread allocates: it keeps to the main arena, whose frees are the cheaper ones
    mallopt(M_ARENA_MAX, 1);
#endif
    // halved while the system refuses the reservation
    for (std::size_t size = kScriptStackBytes; size >= kScriptStackBytes / 16; size /= 2) {
#ifdef _WIN32
        HANDLE t = CreateThread(nullptr, size, threadMain, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!t) continue;
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
        return job.result;
#else
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) break;
        pthread_t t;
        const bool made = pthread_attr_setstacksize(&attr, size) == 0 &&
                          pthread_create(&t, &attr, threadMain, &job) == 0;
        pthread_attr_destroy(&attr);
        if (!made) continue;
        // Signals go to the program's thread, so that Ctrl-C cuts its reads short.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        pthread_join(t, nullptr);
        return job.result;
#endif
    }
    return body(argc, argv);
}
