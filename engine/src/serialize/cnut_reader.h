// Reading a compiled script: the Squirrel 3.1 stream (cnut_format.h) of this build's widths,
// checked whole and translated into a function prototype of the engine's instruction set.
#pragma once

#include <string>

#include "objects/object.h"

// Reads one closure's record tree from read/up. On success proto holds the top-level
// SQFunctionProto; otherwise msg says why the stream was refused and nothing was built.
// A failed allocation throws std::bad_alloc.
bool sq_read_compiled(SQSharedState *ss, SQREADFUNC read, SQUserPointer up, SQObjectPtr &proto, std::string &msg);
