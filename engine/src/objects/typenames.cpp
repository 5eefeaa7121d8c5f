// Type names as typeof and type() print them.
#include "objects/object.h"

// Maps an object's type tag to a fixed string literal, folding several tags into one name, so the
// text alone cannot always tell which tag a value carries.
const SQChar *sq_typename(SQObjectType t) {
    switch (t) {
    case OT_NULL: return "null";
    case OT_INTEGER: return "integer";
    case OT_FLOAT: return "float";
    case OT_BOOL: return "bool";
    case OT_STRING: return "string";
    case OT_TABLE: return "table";
    case OT_ARRAY: return "array";
    case OT_USERDATA: return "userdata";
    case OT_CLOSURE: case OT_NATIVECLOSURE: return "function";
    case OT_GENERATOR: return "generator";
    // Shares its name with OT_USERDATA, so both print as "userdata".
    case OT_USERPOINTER: return "userdata";
    case OT_THREAD: return "thread";
    case OT_FUNCPROTO: return "function";
    case OT_CLASS: return "class";
    case OT_INSTANCE: return "instance";
    case OT_WEAKREF: return "weakref";
    case OT_OUTER: return "outer";
    }
    return "unknown";
}
