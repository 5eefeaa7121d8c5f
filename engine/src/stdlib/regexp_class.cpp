// The string library's `regexp` class: a compiled pattern (sqstd_rex_*) with match, search,
// capture and subexpcount for scripts. Public API only.
#include "sqstdstring.h"

#include "io_internal.h"
#include "regexp_engine.h"
#include "string_internal.h"

namespace {

// The class's type tag: the address of this, unique to the library.
const int kRegexpTag = 0;
SQUserPointer regexpTag() { return (SQUserPointer)&kRegexpTag; }

SQInteger releaseRex(SQUserPointer p, SQInteger) {
    sqstd_rex_free(static_cast<SQRex *>(p));
    return 1;
}

// 'this' compiled, or null with the error raised.
SQRex *self(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, regexpTag())) || !p) {
        sq_throwerror(v, "invalid type tag");
        return nullptr;
    }
    return static_cast<SQRex *>(p);
}

#define REX_SELF(v, rex)             \
    SQRex *rex = self(v);            \
    if (!rex) return SQ_ERROR

SQInteger gaveUp(HSQUIRRELVM v) { return sq_throwerror(v, "regexp: the match takes too many steps"); }

SQInteger rex_constructor(HSQUIRRELVM v) {
    const SQChar *pattern = nullptr, *error = nullptr;
    sq_getstring(v, 2, &pattern);
    SQRex *rex = sqstd_rex_compile(pattern, &error);
    if (!rex) return sq_throwerror(v, error ? error : "invalid pattern");
    SQUserPointer old = nullptr;
    sq_getinstanceup(v, 1, &old, nullptr);
    if (SQ_FAILED(sq_setinstanceup(v, 1, rex))) {
        sqstd_rex_free(rex);
        return SQ_ERROR;
    }
    if (old) sqstd_rex_free(static_cast<SQRex *>(old));  // the constructor called again
    sq_setreleasehook(v, 1, releaseRex);
    return 0;
}

SQInteger rex_match(HSQUIRRELVM v) {
    REX_SELF(v, rex);
    const SQChar *s = nullptr;
    sq_getstring(v, 2, &s);
    SQBool r = sqstd_rex_match(rex, s);
    if (SQ_FAILED(sq_chargeinstructionbudget(v, sqstd_rex_steps(rex)))) return SQ_ERROR;
    if (!r && sqstd_rex_gaveup(rex)) return gaveUp(v);
    sq_pushbool(v, r);
    return 1;
}

void setSlot(HSQUIRRELVM v, const SQChar *key, SQInteger value) {
    sq_pushstring(v, key, -1);
    sq_pushinteger(v, value);
    sq_rawset(v, -3);
}

void pushBounds(HSQUIRRELVM v, SQInteger begin, SQInteger end) {
    sq_newtable(v);
    setSlot(v, "begin", begin);
    setSlot(v, "end", end);
}

// Searches the string at 2 from the start at 3 (default 0): 1 if found, 0 if not (then the
// function returns null), SQ_ERROR with the error raised.
SQInteger search(HSQUIRRELVM v, SQRex *rex, const SQChar *&str, const SQChar *&begin, const SQChar *&end) {
    sq_getstring(v, 2, &str);
    SQInteger len = sq_getsize(v, 2), start = 0;
    if (sq_gettop(v) > 2) sq_getinteger(v, 3, &start);
    if (start < 0 || start > len) return 0;
    const SQBool found = sqstd_rex_searchrange(rex, str + start, str + len, &begin, &end);
    // the steps count against the instruction budget, where one is set
    if (SQ_FAILED(sq_chargeinstructionbudget(v, sqstd_rex_steps(rex)))) return SQ_ERROR;
    if (found) return 1;
    return sqstd_rex_gaveup(rex) ? gaveUp(v) : 0;
}

SQInteger rex_search(HSQUIRRELVM v) {
    REX_SELF(v, rex);
    const SQChar *str = nullptr, *begin = nullptr, *end = nullptr;
    SQInteger r = search(v, rex, str, begin, end);
    if (r <= 0) return r;
    pushBounds(v, begin - str, end - str);
    return 1;
}

SQInteger rex_capture(HSQUIRRELVM v) {
    REX_SELF(v, rex);
    const SQChar *str = nullptr, *begin = nullptr, *end = nullptr;
    SQInteger r = search(v, rex, str, begin, end);
    if (r <= 0) return r;
    SQInteger n = sqstd_rex_getsubexpcount(rex);
    sq_newarray(v, 0);
    for (SQInteger i = 0; i < n; i++) {
        SQRexMatch m{nullptr, 0};
        sqstd_rex_getsubexp(rex, i, &m);
        // an empty match, or a group that took no part in the match, is 0, 0
        SQInteger b = m.begin && m.len > 0 ? m.begin - str : 0;
        pushBounds(v, b, m.begin && m.len > 0 ? b + m.len : 0);
        if (SQ_FAILED(sq_arrayappend(v, -2))) return SQ_ERROR;
    }
    return 1;
}

SQInteger rex_subexpcount(HSQUIRRELVM v) {
    REX_SELF(v, rex);
    sq_pushinteger(v, sqstd_rex_getsubexpcount(rex));
    return 1;
}

SQInteger rex__typeof(HSQUIRRELVM v) {
    sq_pushstring(v, "regexp", -1);
    return 1;
}

const SQRegFunction kRegexpMethods[] = {
    {"constructor", rex_constructor, 2, ".s"},
    {"search", rex_search, -2, "xsn"},
    {"match", rex_match, 2, "xs"},
    {"capture", rex_capture, -2, "xsn"},
    {"subexpcount", rex_subexpcount, 1, "x"},
    {"_typeof", rex__typeof, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT sqstd_pushregexpclass(HSQUIRRELVM v) {
    SQInteger top = sq_gettop(v);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, regexpTag());
    if (SQ_FAILED(sqstd_addfunctions(v, -1, kRegexpMethods))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    return SQ_OK;
}
