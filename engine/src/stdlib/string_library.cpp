// The string library's functions: format, split, strip, lstrip, rstrip, escape, startswith and
// endswith, and sqstd_register_stringlib (which also adds the regexp class). Public API only.
#include "sqstdstring.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "io_internal.h"
#include "string_internal.h"

namespace {

struct Text {
    const SQChar *s = nullptr;
    SQInteger len = 0;
};

Text textAt(HSQUIRRELVM v, SQInteger idx) {
    Text t;
    sq_getstring(v, idx, &t.s);
    t.len = sq_getsize(v, idx);
    return t;
}

bool space(SQChar c) { return std::isspace((unsigned char)c) != 0; }

SQInteger str_format(HSQUIRRELVM v) {
    SQChar *out = nullptr;
    SQInteger len = 0;
    if (SQ_FAILED(sqstd_format(v, 2, &len, &out))) return SQ_ERROR;
    sq_pushstring(v, out, len);
    return 1;
}

SQInteger str_strip(HSQUIRRELVM v) {
    Text t = textAt(v, 2);
    SQInteger a = 0, z = t.len;
    while (a < z && space(t.s[a])) a++;
    while (z > a && space(t.s[z - 1])) z--;
    sq_pushstring(v, t.s + a, z - a);
    return 1;
}

SQInteger str_lstrip(HSQUIRRELVM v) {
    Text t = textAt(v, 2);
    SQInteger a = 0;
    while (a < t.len && space(t.s[a])) a++;
    sq_pushstring(v, t.s + a, t.len - a);
    return 1;
}

SQInteger str_rstrip(HSQUIRRELVM v) {
    Text t = textAt(v, 2);
    SQInteger z = t.len;
    while (z > 0 && space(t.s[z - 1])) z--;
    sq_pushstring(v, t.s, z);
    return 1;
}

// split(str, separators): the pieces before each separator, then the rest if it is not empty
SQInteger str_split(HSQUIRRELVM v) {
    Text t = textAt(v, 2), seps = textAt(v, 3);
    if (seps.len == 0) return sq_throwerror(v, "empty separators string");
    sq_newarray(v, 0);
    SQInteger start = 0;
    for (SQInteger i = 0; i < t.len; i++) {
        if (!std::memchr(seps.s, t.s[i], (size_t)seps.len)) continue;
        sq_pushstring(v, t.s + start, i - start);
        if (SQ_FAILED(sq_arrayappend(v, -2))) return SQ_ERROR;
        start = i + 1;
    }
    if (start < t.len) {
        sq_pushstring(v, t.s + start, t.len - start);
        if (SQ_FAILED(sq_arrayappend(v, -2))) return SQ_ERROR;
    }
    return 1;
}

// escape(str): quotes and backslashes escaped, other bytes that do not print as \xNN
SQInteger str_escape(HSQUIRRELVM v) {
    Text t = textAt(v, 2);
    std::string out;
    try {
        for (SQInteger i = 0; i < t.len; i++) {
            unsigned char c = (unsigned char)t.s[i];
            switch (c) {
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            default:
                if (std::isprint(c)) {
                    out += (char)c;
                } else {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", (unsigned)c);
                    out += buf;
                }
            }
        }
    } catch (const std::exception &) {
        return sq_throwerror(v, "out of memory");
    }
    sq_pushstring(v, out.data(), (SQInteger)out.size());
    return 1;
}

SQInteger str_startswith(HSQUIRRELVM v) {
    Text t = textAt(v, 2), p = textAt(v, 3);
    sq_pushbool(v, p.len <= t.len && std::memcmp(t.s, p.s, (size_t)p.len) == 0);
    return 1;
}

SQInteger str_endswith(HSQUIRRELVM v) {
    Text t = textAt(v, 2), p = textAt(v, 3);
    sq_pushbool(v, p.len <= t.len && std::memcmp(t.s + (t.len - p.len), p.s, (size_t)p.len) == 0);
    return 1;
}

const SQRegFunction kStringFunctions[] = {
    {"format", str_format, -2, ".s"},
    {"strip", str_strip, 2, ".s"},
    {"lstrip", str_lstrip, 2, ".s"},
    {"rstrip", str_rstrip, 2, ".s"},
    {"split", str_split, 3, ".ss"},
    {"escape", str_escape, 2, ".s"},
    {"startswith", str_startswith, 3, ".ss"},
    {"endswith", str_endswith, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
    if (SQ_FAILED(sqstd_registerfunctions(v, kStringFunctions))) return SQ_ERROR;
    SQInteger top = sq_gettop(v);
    sq_pushstring(v, "regexp", -1);
    bool ok = SQ_SUCCEEDED(sqstd_pushregexpclass(v)) && SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse));
    sq_settop(v, top);
    return ok ? SQ_OK : SQ_ERROR;
}
