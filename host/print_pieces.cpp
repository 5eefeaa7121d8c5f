// printf-style formatting that hands its output over in bounded pieces.
#include "print_pieces.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// Walks a printf format from left to right and passes its result to a callback in pieces of
// bounded size. Literal text and %s arguments go out straight from their own memory, while other
// accepted conversions are rebuilt as a one-conversion directive and rendered by snprintf. Both
// routes end in put, the one place that calls the writer and cuts to the piece size. Arguments are
// taken from the va_list in format order, so each fetch must use the type that its conversion
// implies. Output already handed over stays written when a later conversion is refused.
struct Out {
    PieceWriter write;
    void *ctx;
    std::size_t maxpiece;

    // With maxpiece 4, ten bytes go out as 4, 4 and 2. An empty run makes no call, so the writer
    // never gets n == 0.
    void put(const char *data, std::size_t n) const {
        while (n > 0) {
            const std::size_t k = n < maxpiece ? n : maxpiece;
            write(ctx, data, k);
            data += k;
            n -= k;
        }
    }
    void pad(std::size_t n) const {
        static const char spaces[64] = "                                                               ";
        while (n > 0) {
            // The array's last element is the terminator, so at most 63 of its 64 bytes can be
            // used.
            const std::size_t k = n < 63 ? n : 63;
            put(spaces, k);
            n -= k;
        }
    }
};

// One conversion that is not %s, formatted by the C library: its text is short unless the
// width or precision asks for more, and then it gets a buffer of that size.
template <typename T>
void formatOne(const Out &out, const std::string &directive, T value) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, directive.c_str(), value);
    if (n <= 0) return;
    // snprintf returns the length without the terminator: 127 still fits in small, 128 was cut
    // short and is formatted again below.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.put(small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    out.put(big.data(), static_cast<std::size_t>(n));
}

} // namespace

bool formatInPieces(PieceWriter write, void *ctx, std::size_t maxpiece, const char *fmt, va_list args) {
    // A piece size of zero would leave put looping forever, as n would never shrink.
    const Out out{write, ctx, maxpiece > 0 ? maxpiece : 1};
    const char *p = fmt;
    while (*p) {
        const char *pct = std::strchr(p, '%');
        if (!pct) {
            out.put(p, std::strlen(p));
            break;
        }
        out.put(p, static_cast<std::size_t>(pct - p));
        p = pct + 1;
        if (*p == '%') {
            out.put("%", 1);
            ++p;
            continue;
        }
        // %[flags][width][.precision][length]conversion; '*' values are written into the directive
        std::string directive = "%";
        bool left = false;
        // strchr also finds the terminating zero, so *p is tested first to keep the scan from
        // running past the end of fmt.
        while (*p && std::strchr("-+ #0", *p)) {
            left = left || *p == '-';
            directive += *p++;
        }
        long long width = -1, precision = -1;
        if (*p == '*') {
            // A '*' takes its int before the value itself. A negative one means left alignment: -6
            // for "%*d" gives the directive "%-6d".
            width = va_arg(args, int);
            if (width < 0) {
                left = true;
                width = -width;
                directive += '-';
            }
            directive += std::to_string(width);
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9') {
                width = width * 10 + (*p - '0');
                directive += *p++;
                // Checked after each digit, so the long long cannot overflow however many digits
                // follow.
                if (width > INT32_MAX) return false;
            }
        }
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                ++p;
                precision = va_arg(args, int);  // a negative one is none
            } else {
                while (*p >= '0' && *p <= '9') {
                    precision = precision * 10 + (*p++ - '0');
                    if (precision > INT32_MAX) return false;
                }
            }
            // A negative '*' precision is left out of the directive, so "%.*d" with -1 becomes
            // "%d"; a lone '.' counts as 0.
            if (precision >= 0) {
                directive += '.';
                directive += std::to_string(precision);
            }
        }
        std::string length;
        while (*p && std::strchr("hljztL", *p)) length += *p++;
        const char conv = *p;
        // The format ended inside a conversion: "50%" writes "50" and then fails.
        if (!conv) return false;
        ++p;
        directive += length;
        directive += conv;
        switch (conv) {
        case 's': {
            const char *s = va_arg(args, const char *);
            if (!s) s = "(null)";
            std::size_t n = 0;
            if (precision < 0) n = std::strlen(s);
            else while (n < static_cast<std::size_t>(precision) && s[n]) ++n;
            const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
            // "%5s" with "ab" pads 3 spaces and then writes the text; "%-5s" does the reverse.
            if (!left && w > n) out.pad(w - n);
            out.put(s, n);
            if (left && w > n) out.pad(w - n);
            break;
        }
        case 'd': case 'i':
            if (length == "ll") formatOne(out, directive, va_arg(args, long long));
            else if (length == "l") formatOne(out, directive, va_arg(args, long));
            else if (length == "j") formatOne(out, directive, va_arg(args, intmax_t));
            else if (length == "z") formatOne(out, directive, va_arg(args, std::make_signed_t<std::size_t>));
            else if (length == "t") formatOne(out, directive, va_arg(args, std::ptrdiff_t));
            else if (length == "" || length == "h" || length == "hh") formatOne(out, directive, va_arg(args, int));
            else return false;
            break;
        case 'u': case 'o': case 'x': case 'X':
            if (length == "ll") formatOne(out, directive, va_arg(args, unsigned long long));
            else if (length == "l") formatOne(out, directive, va_arg(args, unsigned long));
            else if (length == "j") formatOne(out, directive, va_arg(args, uintmax_t));
            else if (length == "z") formatOne(out, directive, va_arg(args, std::size_t));
            else if (length == "t") formatOne(out, directive, va_arg(args, std::make_unsigned_t<std::ptrdiff_t>));
            else if (length == "" || length == "h" || length == "hh") formatOne(out, directive, va_arg(args, unsigned));
            else return false;
            break;
        case 'c':
            if (!length.empty()) return false;
            formatOne(out, directive, va_arg(args, int));
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (length == "L") formatOne(out, directive, va_arg(args, long double));
            else if (length == "" || length == "l") formatOne(out, directive, va_arg(args, double));
            else return false;
            break;
        case 'p':
            if (!length.empty()) return false;
            formatOne(out, directive, va_arg(args, void *));
            break;
        default:  // %n and anything unknown
            return false;
        }
    }
    return true;
}

void printInPieces(std::FILE *out, const char *fmt, va_list args) {
    // A lambda without captures converts to the plain function pointer PieceWriter, so the stream
    // has to travel through ctx.
    auto toStream = [](void *ctx, const char *data, std::size_t n) { std::fwrite(data, 1, n, static_cast<std::FILE *>(ctx)); };
    formatInPieces(toStream, out, kMaxPrintPiece, fmt, args);
}
