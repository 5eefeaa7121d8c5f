// The host's print function formats as printf does but writes in bounded pieces, so a string
// longer than INT_MAX prints whole.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "print_pieces.h"

namespace {

// Checks formatInPieces by comparing the text it hands out with what vsnprintf makes of the same
// format and arguments. viaPieces passes it collect as the sink, which joins the pieces in a
// Collected and notes the largest; viaPrintf builds the expected text. Other tests bound the piece
// size, stop at a conversion that is not supported, and send a huge string to a real file.
struct Collected {
    std::string text;
    std::size_t largest = 0;
    std::size_t pieces = 0;
};

// Appends by length, so a piece needs no terminating zero.
void collect(void *ctx, const char *data, std::size_t n) {
    auto *c = static_cast<Collected *>(ctx);
    c->text.append(data, n);
    if (n > c->largest) c->largest = n;
    c->pieces++;
}

// A false result fails the test here, so formats that should be refused need a wrapper of their
// own.
Collected viaPieces(std::size_t maxpiece, const char *fmt, ...) {
    Collected c;
    va_list ap;
    va_start(ap, fmt);
    EXPECT_TRUE(formatInPieces(collect, &c, maxpiece, fmt, ap));
    va_end(ap);
    return c;
}

std::string viaPrintf(const char *fmt, ...) {
    va_list ap, ap2;
    va_start(ap, fmt);
    // The measuring call uses up ap, so the copy for the second pass must be taken first.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    // vsnprintf also writes a terminating zero: "hello" needs 6 bytes, and the resize below cuts
    // it back to 5.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(s.data(), s.size(), fmt, ap2);
    va_end(ap2);
    va_end(ap);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

} // namespace

// The formats the engine and its error reports print with, and the rest of printf's.
TEST(HostPrintPieces, FormatsAsPrintfDoes) {
    const long long big = -1234567890123LL;
// The arguments are expanded twice, so they must have no side effects.
#define BOTH(...) EXPECT_EQ(viaPieces(kMaxPrintPiece, __VA_ARGS__).text, viaPrintf(__VA_ARGS__))
    BOTH("%s", "hello");
    BOTH("\nAN ERROR HAS OCCURED [%s]\n", "boom");
    BOTH("*FUNCTION [%s()] %s line [%lld]\n", "f", "t.nut", big);
    BOTH("[%s] %lld\n", "n", 42LL);
    BOTH("[%s] %.14g\n", "x", 0.1);
    BOTH("[%s] %.14g\n", "y", 1e300);
    BOTH("[%s] \"%s\"\n", "s", "text");
    BOTH("%s line = (%d) column = (%d) : error %s\n", "a.nut", 12, 7, "expected ']'");
    BOTH("100%% [%5s|%-5s|%.2s|%8.3s]", "ab", "cd", "efgh", "ijklmn");
    BOTH("%x %X %o %u %c %+d % d %05d %-4d|", 255u, 255u, 8u, 4000000000u, 'q', 5, 5, 42, 7);
    // A negative width passed for '*' means left-aligned, so -4 pads "z" to four characters on the
    // right.
    BOTH("%*d|%-*d|%.*s|%*s|", 6, 12, 6, 12, 3, "abcdef", -4, "z");
    BOTH("%ld %lu %zu %hd %hhu %jd", -5L, 5UL, (size_t)77, (short)-3, (unsigned char)200, (intmax_t)-9);
    BOTH("%e %E %f %G %a", 12345.678, 0.000012, -2.5, 1e-10, 1.0);
    BOTH("%p", (void *)&big);
    BOTH("%s", (const char *)"");
    BOTH("no conversions");
    BOTH("%200d|%.150f", 1, 1.0 / 3);  // longer than the buffer a conversion starts with
#undef BOTH
}

TEST(HostPrintPieces, NoPieceIsLargerThanAsked) {
    std::string s(100000, 'x');
    // Breaks up the run of x, so that lost or swapped pieces change the text.
    for (std::size_t i = 0; i < s.size(); i += 7) s[i] = (char)('a' + i % 26);
    for (std::size_t maxpiece : {std::size_t(1), std::size_t(3), std::size_t(4096), std::size_t(99999)}) {
        SCOPED_TRACE(maxpiece);
        Collected c = viaPieces(maxpiece, "[%s] %s %d\n", s.c_str(), "tail", 5);
        EXPECT_EQ(c.text, "[" + s + "] tail 5\n");
        EXPECT_LE(c.largest, maxpiece);
    }
    EXPECT_LT(kMaxPrintPiece, static_cast<std::size_t>(INT_MAX));
}

TEST(HostPrintPieces, AnUnknownConversionStopsThere) {
    Collected c;
    auto run = [&](const char *fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        const bool ok = formatInPieces(collect, &c, 16, fmt, ap);
        va_end(ap);
        return ok;
    };
    int n = 0;
    // The text ahead of the refused conversion has already been delivered when the call fails.
    EXPECT_FALSE(run("before %n after", &n));
    EXPECT_EQ(c.text, "before ");
    EXPECT_FALSE(run("|%"));
}

// A string past INT_MAX bytes through the real stream (about 2 GB of memory and a few seconds):
// only with CORVANE_BIG_TESTS set.
TEST(HostPrintPieces, AStringLongerThanIntMaxPrintsWhole) {
    // ftell returns a long, and the expected position of 2,147,483,749 does not fit in 32 bits.
    if (!std::getenv("CORVANE_BIG_TESTS") || sizeof(long) < 8) GTEST_SKIP() << "set CORVANE_BIG_TESTS (64-bit long only)";
    const std::size_t len = static_cast<std::size_t>(INT_MAX) + 100;
    std::string s(len, 'y');
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    auto print = [&](const char *fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        printInPieces(f, fmt, ap);
        va_end(ap);
    };
    print("<%s>", s.c_str());
    EXPECT_EQ(std::ftell(f), static_cast<long>(len + 2));
    std::fclose(f);
}
