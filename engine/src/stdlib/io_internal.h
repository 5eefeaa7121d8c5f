// Shared between the parts of the I/O, blob and stream code of the library.
#pragma once

#include "sqstdio.h"

#include <cstdint>

// Type tags: the stream base class, and the two stream classes that derive from it.
#define SQSTD_FILE_TYPE_TAG (SQSTD_STREAM_TYPE_TAG | 0x00000001)
#define SQSTD_BLOB_TYPE_TAG (SQSTD_STREAM_TYPE_TAG | 0x00000002)

inline SQUserPointer sqstd_tag(SQUnsignedInteger tag) { return (SQUserPointer)(uintptr_t)tag; }

// Pushes the `file` class (made on first use).
SQRESULT sqstd_io_pushfileclass(HSQUIRRELVM v);
// Pushes the `blob` class (made on first use, also when the blob library is not registered).
SQRESULT sqstd_pushblobclass(HSQUIRRELVM v);
// Pushes the class kept in the registry under key, or makes it: a class deriving from the
// stream base class (the stream methods) with the type tag and the methods given.
SQRESULT sqstd_pushstreamsubclass(HSQUIRRELVM v, const SQChar *key, SQUserPointer typetag,
                                  const SQRegFunction *methods);
// Makes stream the user pointer of the instance at 1, whose release hook deletes it; a stream
// the instance held before (a constructor called again) is deleted. On failure stream is
// deleted and the error is raised.
SQRESULT sqstd_attachstream(HSQUIRRELVM v, SQStream *stream);
// Adds the natives of a null-terminated table to the table or class at idx (negative).
SQRESULT sqstd_addfunctions(HSQUIRRELVM v, SQInteger idx, const SQRegFunction *functions);
// Registers the natives in the table on top of the stack, as the sqstd_register_* do; checks
// that a table is there.
SQRESULT sqstd_registerfunctions(HSQUIRRELVM v, const SQRegFunction *functions);
