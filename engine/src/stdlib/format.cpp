// sqstd_format: printf-style formatting of script values (the string library's `format`).
// Public API only.
#include "sqstdstring.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds one string from a format string on the VM stack and the values that follow it. Plain text
// is copied as it is; each conversion is rebuilt as a small directive, matched against the type of
// the next value and handed to snprintf. The pieces gather in a std::string, which is copied at
// the end into the VM's scratch pad for the caller. Bad input stops the work at once with a raised
// error.
constexpr size_t kMaxDigits = 2;  // of a width or a precision

enum class Kind { Integer, Unsigned, Char, Float, String };

}  // namespace

// outlen and output are set only on success. Values left over after the last conversion are
// ignored.
SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger *outlen, SQChar **output) {
    const SQInteger top = sq_gettop(v);
    // the values follow the format string: count from its absolute position
    if (nformatstringidx < 0) nformatstringidx += top + 1;
    // With three values on the stack, -2 has become 2, while -4 has become 0 and is refused here.
    if (nformatstringidx < 1 || nformatstringidx > top) return sq_throwerror(v, "invalid format string index");
    const SQChar *fmt = nullptr;
    if (SQ_FAILED(sq_getstring(v, nformatstringidx, &fmt))) return sq_throwerror(v, "format must be a string");
    // The loop runs on the stored length, so a zero byte in the format is copied like other text.
    const SQInteger fmtlen = sq_getsize(v, nformatstringidx);
    SQInteger nparam = nformatstringidx;
    std::string out;
    try {
        for (SQInteger i = 0; i < fmtlen;) {
            if (fmt[i] != '%') {
                out += fmt[i++];
                continue;
            }
            if (i + 1 < fmtlen && fmt[i + 1] == '%') {
                out += '%';
                i += 2;
                continue;
            }
            i++;
            nparam++;
            if (nparam > top) return sq_throwerror(v, "not enough paramters for the given format string");  // sic
            // the conversion as the C library is to see it: flags, width, precision, letter
            std::string directive = "%";
            while (i < fmtlen && std::strchr("-+ #0", fmt[i]) && fmt[i]) directive += fmt[i++];
            // Leading zeros were already taken as flags and do not count: "%008d" has the width 8.
            size_t digits = 0;
            while (i < fmtlen && fmt[i] >= '0' && fmt[i] <= '9') {
                if (++digits > kMaxDigits) return sq_throwerror(v, "width format too long");
                directive += fmt[i++];
            }
            if (i < fmtlen && fmt[i] == '.') {
                directive += fmt[i++];
                digits = 0;
                while (i < fmtlen && fmt[i] >= '0' && fmt[i] <= '9') {
                    if (++digits > kMaxDigits) return sq_throwerror(v, "precision format too long");
                    directive += fmt[i++];
                }
            }
            if (i >= fmtlen) return sq_throwerror(v, "invalid format");
            const char conv = fmt[i++];
            Kind kind;
            switch (conv) {
            case 'd': case 'i': kind = Kind::Integer; break;
            case 'o': case 'u': case 'x': case 'X': kind = Kind::Unsigned; break;
            case 'c': kind = Kind::Char; break;
            case 'f': case 'e': case 'E': case 'g': case 'G': kind = Kind::Float; break;
            case 's': kind = Kind::String; break;
            // '*' and length letters such as 'l' end here too; a '*' would make snprintf read an
            // argument that is not passed.
            default: return sq_throwerror(v, "invalid format");
            }
            SQObjectType t = sq_gettype(v, nparam);
            char buf[512];
            int n = 0;
            if (kind == Kind::String) {
                const SQChar *s = nullptr;
                if (t != OT_STRING || SQ_FAILED(sq_getstring(v, nparam, &s)))
                    return sq_throwerror(v, "string expected for the specified format");
                directive += 's';
                // the text may be long: size the buffer from it
                std::string tmp((size_t)sq_getsize(v, nparam) + 128, '\0');
                // The 128 spare bytes cover the widest padding, 99, and the terminator. "%s" stops
                // at a zero byte inside the text, so n can be less than the string's size.
                n = std::snprintf(&tmp[0], tmp.size(), directive.c_str(), s);
                if (n < 0) return sq_throwerror(v, "invalid format");
                out.append(tmp.data(), (size_t)n < tmp.size() ? (size_t)n : tmp.size() - 1);
                continue;
            }
            if (kind == Kind::Float) {
                SQFloat f = 0;
                if ((t != OT_FLOAT && t != OT_INTEGER) || SQ_FAILED(sq_getfloat(v, nparam, &f)))
                    return sq_throwerror(v, "float expected for the specified format");
                directive += conv;
                // Two-digit limits keep this within buf: the largest negative double with "%.99f"
                // takes 1 + 309 + 1 + 99 = 410 characters.
                n = std::snprintf(buf, sizeof buf, directive.c_str(), (double)f);
            } else {
                SQInteger x = 0;
                if ((t != OT_FLOAT && t != OT_INTEGER) || SQ_FAILED(sq_getinteger(v, nparam, &x)))
                    return sq_throwerror(v, "integer expected for the specified format");
                if (kind == Kind::Char) {
                    directive += 'c';
                    n = std::snprintf(buf, sizeof buf, directive.c_str(), (int)x);
                } else if (kind == Kind::Integer) {
                    // "ll" must match the cast to long long below, whatever the width of
                    // SQInteger.
                    directive += "ll";
                    directive += conv;
                    n = std::snprintf(buf, sizeof buf, directive.c_str(), (long long)x);
                } else {
                    directive += "ll";
                    directive += conv;
                    // Going through SQUnsignedInteger first keeps a narrower negative value from
                    // being sign-extended: a 32-bit -1 prints as ffffffff with "%x".
                    n = std::snprintf(buf, sizeof buf, directive.c_str(), (unsigned long long)(SQUnsignedInteger)x);
                }
            }
            if (n < 0) return sq_throwerror(v, "invalid format");
            // Appending by count keeps the zero byte that "%c" writes for 0.
            out.append(buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
        }
        SQChar *dest = sq_getscratchpad(v, (SQInteger)out.size() + 1);
        if (!dest) return sq_throwerror(v, "out of memory");
        std::memcpy(dest, out.data(), out.size());
        dest[out.size()] = '\0';
        *outlen = (SQInteger)out.size();
        *output = dest;
    } catch (const std::exception &) {
        // Growing the strings can throw, and no exception may reach the C-style caller.
        return sq_throwerror(v, "out of memory");
    }
    return SQ_OK;
}
