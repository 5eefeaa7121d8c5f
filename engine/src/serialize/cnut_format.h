// The compiled-script stream of the Squirrel 3.1 library, as both the reader and the writer
// see it: tags, object type words and the library's own instruction numbers. The engine runs
// its own instruction set; these numbers exist only in files.
#pragma once

#include <cstdint>

namespace cnut {

constexpr uint16_t kMark = 0xFAFA;        // first two bytes of a compiled file
constexpr uint32_t kHeadTag = 0x53514952; // 'SQIR'
constexpr uint32_t kPartTag = 0x50415254; // 'PART'
constexpr uint32_t kTailTag = 0x5441494C; // 'TAIL'

// Type words of the objects a record stores (literals, names, outer sources).
constexpr uint32_t kNull = 0x01000001;
constexpr uint32_t kInteger = 0x05000002;
constexpr uint32_t kFloat = 0x05000004;
constexpr uint32_t kBool = 0x01000008;
constexpr uint32_t kString = 0x08000010;

// Kinds of an outer value.
constexpr uint32_t kOuterLocal = 0;  // a register of the enclosing frame
constexpr uint32_t kOuterOuter = 1;  // an outer value of the enclosing closure

// The library's instruction numbers (8 bytes each: arg1 int32, op, arg0, arg2, arg3).
enum Op : uint8_t {
    LINE = 0x00, LOAD, LOADINT, LOADFLOAT, DLOAD, TAILCALL, CALL, PREPCALL,
    PREPCALLK = 0x08, GETK, MOVE, NEWSLOT, DELETE, SET, GET, EQ,
    NE = 0x10, ADD, SUB, MUL, DIV, MOD, BITW, RETURN,
    LOADNULLS = 0x18, LOADROOT, LOADBOOL, DMOVE, JMP, JCMP, JZ, SETOUTER,
    GETOUTER = 0x20, NEWOBJ, APPENDARRAY, COMPARITH, INC, INCL, PINC, PINCL,
    CMP = 0x28, EXISTS, INSTANCEOF, AND, OR, NEG, NOT, BWNOT,
    CLOSURE = 0x30, YIELD, RESUME, FOREACH, POSTFOREACH, CLONE, TYPEOF, PUSHTRAP,
    POPTRAP = 0x38, THROW, NEWSLOTA, GETBASE, CLOSE,
    kOpCount
};

// Comparison codes of CMP/JCMP (arg3).
enum Cmp : uint8_t { CMP_G = 0, CMP_GE = 2, CMP_L = 3, CMP_LE = 4, CMP_3W = 5 };
// Bitwise codes of BITW (arg3).
enum Bitw : uint8_t { BW_AND = 0, BW_OR = 2, BW_XOR = 3, BW_SHL = 4, BW_SHR = 5, BW_USHR = 6 };
// NEWOBJ kinds (arg3).
enum NewObj : uint8_t { NOT_TABLE = 0, NOT_ARRAY = 1, NOT_CLASS = 2 };
// APPENDARRAY kinds (arg2).
enum Append : uint8_t { AAT_STACK = 0, AAT_LITERAL, AAT_INT, AAT_FLOAT, AAT_BOOL };
// NEWSLOTA flags (arg0).
constexpr uint8_t kNewSlotAttrs = 0x01;   // attributes in register arg2 - 1
constexpr uint8_t kNewSlotStatic = 0x02;

}  // namespace cnut
