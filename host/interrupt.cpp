// Ctrl-C handling on POSIX (SIGINT) and on the Windows console (control handler).
#include "interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

HSQUIRRELVM g_vm = nullptr;
volatile std::sig_atomic_t g_pending = 0;  // a Ctrl-C came and nothing has taken it yet
volatile std::sig_atomic_t g_running = 0;  // between beginScriptRun and endScriptRun

// Called from the signal handler (or the console's handler thread). Returns false where the
// run cannot be stopped: the program then ends as Ctrl-C would end it.
bool request() {
    g_pending = 1;
    if (!g_running) return true;
#ifdef SQ_HAS_INTERRUPT
    sq_interrupt(g_vm);
    return true;
#else
    return false;
#endif
}

#ifdef _WIN32
// Runs on a thread of its own that the console starts.
BOOL WINAPI onControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    return request() ? TRUE : FALSE;
}
#else
extern "C" void onSigint(int) {
    if (!request()) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}
#endif

} // namespace

void catchInterrupts() {
#ifdef _WIN32
    SetConsoleCtrlHandler(onControl, TRUE);
#else
    // No SA_RESTART: a read that waits for a line returns at once.
    struct sigaction sa = {};
    sa.sa_handler = onSigint;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    struct sigaction old;
    if (sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(SIGINT, &sa, nullptr);
#endif
}

void beginScriptRun(HSQUIRRELVM v) {
    g_vm = v;
    g_running = 1;
    // a Ctrl-C that came before the run began was meant for the prompt
    g_pending = 0;
#ifdef SQ_HAS_INTERRUPT
    sq_resetinterrupt(v);
#endif
}

void endScriptRun() {
    g_running = 0;
#ifdef SQ_HAS_INTERRUPT
    sq_resetinterrupt(g_vm);
#endif
    g_pending = 0;
}

bool interruptPending() { return g_pending != 0; }

void takeInterrupt() { g_pending = 0; }

bool interruptArrived() {
#ifdef _WIN32
    // The console ends the read first and calls the handler on another thread after.
    DWORD mode;
    if (!g_pending && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        for (int i = 0; i < 20 && !g_pending; ++i) Sleep(10);
    }
#endif
    return g_pending != 0;
}

SQInteger stopScript(HSQUIRRELVM v) {
#ifdef SQ_HAS_INTERRUPT
    g_pending = 1;
    sq_interrupt(v);
    return sq_throwerror(v, "interrupted");
#else
    (void)v;
    endByInterrupt();
#endif
}

void endByInterrupt() {
    std::fflush(stdout);
#ifdef _WIN32
    std::exit(static_cast<int>(STATUS_CONTROL_C_EXIT));
#else
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    _exit(128 + SIGINT);
#endif
}
