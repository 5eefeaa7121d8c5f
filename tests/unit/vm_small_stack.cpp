// On a thread with a small C stack the machine keeps a reserve that fits it: ordinary scripts
// run and their errors are reported, and only what would overflow the stack fails, with the
// usual error.
#include <gtest/gtest.h>

#include <squirrel.h>
#include <sqstdaux.h>

#include <functional>
#include <string>

#include "platform/cstack.h"
#include "print_capture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sys/resource.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SMALL_STACK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SMALL_STACK_SANITIZED 1
#endif
#endif
#ifdef SMALL_STACK_SANITIZED
constexpr size_t kSmallStack = 2048 * 1024;  // the sanitizers' frames are several times larger
#else
constexpr size_t kSmallStack = 256 * 1024;   // as under `ulimit -s 256`
#endif

// Runs fn on a new thread with a stack of the given size.
void onStack(size_t size, const std::function<void()> &fn) {
    struct Job {
        const std::function<void()> *fn;
    } job{&fn};
#ifdef _WIN32
    HANDLE t = CreateThread(nullptr, size, [](LPVOID p) -> DWORD {
        (*static_cast<Job *>(p)->fn)();
        return 0;
    }, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
#else
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, size), 0);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, [](void *p) -> void * {
        (*static_cast<Job *>(p)->fn)();
        return nullptr;
    }, &job), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
#endif
}

// Runs each script in turn in one VM with the standard error report; returns what each printed.
std::vector<std::string> runAll(const std::vector<std::string> &scripts) {
    std::vector<std::string> outs;
    HSQUIRRELVM v = sq_open(1024);
    sqstd_seterrorhandlers(v);
    sq_setprintfunc(v, PrintCapture::collect, PrintCapture::collect);
    for (const std::string &src : scripts) {
        PrintCapture::text.clear();
        SQInteger top = sq_gettop(v);
        if (SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), "t.nut", SQTrue))) {
            sq_pushroottable(v);
            sq_call(v, 1, SQFalse, SQTrue);
        }
        sq_settop(v, top);
        outs.push_back(PrintCapture::text);
    }
    sq_close(v);
    return outs;
}

} // namespace

TEST(VmSmallStack, OrdinaryScriptsRunAndErrorsAreReported) {
    const std::vector<std::string> scripts = {
        "print(\"hello\");",
        "print(\"a\"); local x = null; x.y = 1;",
        "function f(n) { if (n == 0) throw \"deep\"; return 1 + f(n - 1); } f(300);",
        // nesting through natives and metamethods a little: within the reserve
        "local t = {}; t.setdelegate({_get = function(k) { return k == 0 ? 0 : t[k - 1] + 1; }}); print(t[20]);",
        "local a = [3, 1, 2]; a.sort(@(a, b) a <=> b); print(a.map(@(x) x * 2).reduce(@(p, x) p + x));",
        "print(" + std::string(100, '(') + "5" + std::string(100, ')') + ");",
        // threads calling threads until the stack runs low: the error, not a crash
        "function go(n) { local t = newthread(go); return t.call(n + 1) + 1; }\n"
        "try { go(0); } catch (e) { print(\"caught \" + e); }",
        "print(\"after\");",
    };
    std::vector<std::string> outs;
    onStack(kSmallStack, [&] { outs = runAll(scripts); });
    ASSERT_EQ(outs.size(), scripts.size());
    EXPECT_EQ(outs[0], "hello");
    EXPECT_EQ(outs[1].rfind("a\nAN ERROR HAS OCCURED [trying to set 'null']\n\nCALLSTACK\n*FUNCTION [main()] t.nut line [1]\n", 0), 0u)
        << outs[1];
    EXPECT_EQ(outs[2].rfind("\nAN ERROR HAS OCCURED [deep]\n\nCALLSTACK\n", 0), 0u) << outs[2];
    EXPECT_NE(outs[2].find("*FUNCTION [main()] t.nut line [1]\n\nLOCALS\n"), std::string::npos);
    EXPECT_EQ(outs[3], "20");
    EXPECT_EQ(outs[4], "12");
    EXPECT_EQ(outs[5], "5");
    // each thread's report of the overflow, then the catch in the first
    EXPECT_NE(outs[6].find("AN ERROR HAS OCCURED [Native stack overflow]"), std::string::npos);
    const std::string caught = "caught Native stack overflow";
    ASSERT_GE(outs[6].size(), caught.size());
    EXPECT_EQ(outs[6].substr(outs[6].size() - caught.size()), caught);
    EXPECT_EQ(outs[7], "after");
}

// The room below a frame, on the main thread (whose stack grows up to its limit) and on a
// thread of a known size: more than the frames above it use, never more than the stack has.
TEST(VmSmallStack, RoomBelowFitsTheThreadsStack) {
    constexpr size_t kThread = 4 * 1024 * 1024;
#if defined(__linux__)
    size_t main = CStackRoomBelow(SQ_CSTACK_HERE());
    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &rl), 0);
    EXPECT_GT(main, 64u * 1024);
    if (rl.rlim_cur != RLIM_INFINITY) {
        EXPECT_LE(main, (size_t)rl.rlim_cur);
    }
    // the room is really there: a frame that deep is touched without a fault
    std::function<void(size_t)> dig = [&](size_t left) {
        volatile char pad[16 * 1024];
        pad[0] = (char)left;
        if (left > sizeof pad) dig(left - sizeof pad);
        (void)pad[0];
    };
    dig(main / 2);
#endif
    size_t inner = 0;
    onStack(kThread, [&] { inner = CStackRoomBelow(SQ_CSTACK_HERE()); });
    EXPECT_GT(inner, kThread / 2);
    EXPECT_LE(inner, kThread);
}
