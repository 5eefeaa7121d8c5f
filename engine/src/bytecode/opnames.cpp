// Printable names of the opcodes, in opcode order.
#include "bytecode/opcodes.h"

const char *const sq_opnames[OP_COUNT] = {
#define SQ_OP_NAME(name) #name,
    SQ_OPCODES(SQ_OP_NAME)
#undef SQ_OP_NAME
};
