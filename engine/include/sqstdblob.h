// Standard blob library: binary buffers (the `blob` class) and byte-order helpers.
#ifndef SQSTD_BLOBLIB_H
#define SQSTD_BLOBLIB_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Pushes a new blob of size bytes (zeroed); its bytes, or NULL (and null pushed) on failure.
SQUIRREL_API SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size);
// The bytes of the blob at idx.
SQUIRREL_API SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer *ptr);
// The size of the blob at idx, or -1 if it is not a blob.
SQUIRREL_API SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx);

// Registers the `blob` class, castf2i, casti2f, swap2, swap4 and swapfloat in the table on top.
SQUIRREL_API SQRESULT sqstd_register_bloblib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
