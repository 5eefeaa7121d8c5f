// Standard string library: format, split, strip, escape, startswith, endswith, and regular
// expressions (the `regexp` class and the sqstd_rex_* functions).
#ifndef SQSTD_STRING_H
#define SQSTD_STRING_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int SQRexBool;
// A compiled regular expression (sqstd_rex_compile, sqstd_rex_free).
typedef struct SQRex SQRex;

// A sub-expression of the last match: where it begins and how many characters it spans.
typedef struct {
    const SQChar *begin;
    SQInteger len;
} SQRexMatch;

// The compiled pattern, or NULL with *error set to a static message.
SQUIRREL_API SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error);
SQUIRREL_API void sqstd_rex_free(SQRex *exp);
// SQTrue if the whole of text matches.
SQUIRREL_API SQBool sqstd_rex_match(SQRex *exp, const SQChar *text);
// The first match in text: SQTrue with its bounds in *out_begin, *out_end (either may be NULL).
SQUIRREL_API SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **out_begin, const SQChar **out_end);
SQUIRREL_API SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *text_begin, const SQChar *text_end,
                                          const SQChar **out_begin, const SQChar **out_end);
// The number of sub-expressions, the whole match (number 0) included.
SQUIRREL_API SQInteger sqstd_rex_getsubexpcount(SQRex *exp);
// Sub-expression n of the last match; SQFalse if n is out of range.
SQUIRREL_API SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp);

// The string formatted from the format string at nformatstringidx and the values after it, in
// the scratch pad (valid until its next use), and its length.
SQUIRREL_API SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger *outlen, SQChar **output);

// Registers the string functions and the `regexp` class in the table on top of the stack.
SQUIRREL_API SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
