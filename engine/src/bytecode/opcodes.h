// The instruction set: the contract between the compiler and the VM.
//
// Register machine. R[n] is the stack slot n of the current frame: R[0] is 'this', R[1..] the
// parameters (a vararg function has one more slot after them, "vargv", holding the array of the
// extra arguments), then locals and temporaries. K[n] is the function's literal n.
// Each instruction is 8 bytes: op, A (arg0, 8 bit), arg1 (signed 32 bit), arg2, arg3 (8 bit).
// Jump offsets are relative to the instruction after the jump.
// NOREG (0xFF) in a target register means "discard the result".
#pragma once

#include <squirrel.h>

struct SQInstruction {
    SQInt32 _arg1;
    unsigned char op;
    unsigned char _arg0;
    unsigned char _arg2;
    unsigned char _arg3;
    SQInstruction() : _arg1(0), op(0), _arg0(0), _arg2(0), _arg3(0) {}
    SQInstruction(unsigned char o, SQInteger a0 = 0, SQInteger a1 = 0, SQInteger a2 = 0, SQInteger a3 = 0)
        : _arg1((SQInt32)a1), op(o), _arg0((unsigned char)a0), _arg2((unsigned char)a2), _arg3((unsigned char)a3) {}
};

constexpr SQInteger SQ_MAX_REGISTERS = 256;  // registers 0..255 per frame
// A of CALL, TAILCALL, RESUME, DELETE, INC, INCL, INCOUTER, RETURN, YIELD and arg2 of NEWCLASS:
// no register. The compiler never names register 255 there, except in RETURN and YIELD, where
// A == NOREG with arg2 == REGWIDE says that the register is arg1: 255, or a parameter above
// the registers that other instructions can name (which can only be returned).
constexpr unsigned char NOREG = 0xFF;
constexpr unsigned char REGWIDE = 1;

// Flags of GET/GETK.
constexpr unsigned char GETF_ROOTFALLBACK = 0x01;  // on a miss, look in the closure's root table
// Flags of SET/SETK.
constexpr unsigned char SETF_ROOTFALLBACK = 0x01;  // on a miss, set in the root table if it has the key
// Flags of NEWSLOT.
constexpr unsigned char NSF_STATIC = 0x01;  // class static member
constexpr unsigned char NSF_ATTRS = 0x02;   // member attributes are in R[arg2 + 1]
constexpr unsigned char NSF_CLASSBODY = 0x04; // declared in a class body (fires the base's _newmember)
// arg3 of ADDI/SUBI/MULI: the immediate is the left operand.
constexpr unsigned char IMMF_LEFT = 0x01;
// arg3 of INC/INCL/INCOUTER.
constexpr unsigned char INCF_DEC = 0x01;      // -- instead of ++
// APPENDARRAY kinds (arg2): the value is R[arg1], literal arg1, the integer arg1, the float whose
// bits are arg1, or the bool arg1 (compiled scripts' immediate forms need no register)
enum SQAppendKind : unsigned char { APPK_REG = 0, APPK_LITERAL, APPK_INT, APPK_FLOAT, APPK_BOOL };
constexpr unsigned char INCF_POSTFIX = 0x02;  // result is the old value

enum SQBitwiseOp { BW_AND = 0, BW_OR, BW_XOR, BW_SHIFTL, BW_SHIFTR, BW_USHIFTR };
enum SQCmpOp { CMP_G = 0, CMP_GE, CMP_L, CMP_LE, CMP_3W };
// arg3 of FORLOOP, FORLOOPI, FORLOOPK: in bits 0-2 the outcomes of comparing the counter with
// the limit that go on with the loop, in bits 3-7 the step (-16 .. 15, not 0).
constexpr unsigned char FORC_GREATER = 1, FORC_EQUAL = 2, FORC_LESS = 4;
constexpr unsigned char ForLoopFlags(SQCmpOp cmp, int step) {
    const unsigned char go = cmp == CMP_G ? FORC_GREATER : cmp == CMP_GE ? FORC_GREATER | FORC_EQUAL
                             : cmp == CMP_L ? FORC_LESS : FORC_LESS | FORC_EQUAL;
    return (unsigned char)(go | ((step & 31) << 3));
}
constexpr int ForLoopStep(unsigned char flags) { return (signed char)flags >> 3; }

#define SQ_OPCODES(X) \
    /* R[A] = K[arg1] */                                                                     \
    X(LOAD)                                                                                  \
    /* R[A] = arg1 as an integer */                                                          \
    X(LOADINT)                                                                               \
    /* R[A] = arg1's bits as a float */                                                      \
    X(LOADFLOAT)                                                                             \
    /* R[A] = (arg1 != 0) */                                                                 \
    X(LOADBOOL)                                                                              \
    /* R[A .. A+arg1-1] = null */                                                            \
    X(LOADNULLS)                                                                             \
    /* R[A] = root table of the running closure */                                           \
    X(LOADROOT)                                                                              \
    /* R[A] = R[arg1] */                                                                     \
    X(MOVE)                                                                                  \
    /* R[A] = value of free variable arg1 */                                                 \
    X(GETOUTER)                                                                              \
    /* free variable arg1 = R[arg2] */                                                       \
    X(SETOUTER)                                                                              \
    /* R[A] = R[arg2][R[arg1]]   (full get: delegation, _get, default delegates); arg3 flags */ \
    X(GET)                                                                                   \
    /* R[A] = R[arg2][K[arg1]]; arg3 flags */                                                \
    X(GETK)                                                                                  \
    /* R[arg1][R[arg2]] = R[arg3]   (A: SETF flags; the expression's value is R[arg3]) */    \
    X(SET)                                                                                   \
    /* R[arg2][K[arg1]] = R[arg3]   (A: SETF flags) */                                       \
    X(SETK)                                                                                  \
    /* R[arg1][R[arg2]] <- R[arg3]   (A: NSF flags) */                                       \
    X(NEWSLOT)                                                                               \
    /* R[A] = delete R[arg1][R[arg2]] */                                                     \
    X(DELETE)                                                                                \
    /* R[A] = R[arg1] op R[arg2] */                                                          \
    X(ADD) X(SUB) X(MUL) X(DIV) X(MOD)                                                       \
    /* R[A] = R[arg1] bitop(arg3) R[arg2] */                                                 \
    X(BITW)                                                                                  \
    /* R[A] = -R[arg1] / !R[arg1] / ~R[arg1] */                                              \
    X(NEG) X(NOT) X(BWNOT)                                                                   \
    /* R[A] = R[arg1] == R[arg2] / != */                                                     \
    X(EQ) X(NE)                                                                              \
    /* R[A] = R[arg1] cmpop(arg3) R[arg2]; CMP_3W gives the integer of <=> */               \
    X(CMP)                                                                                   \
    /* R[A] = R[arg1] in R[arg2] */                                                          \
    X(EXISTS)                                                                                \
    /* R[A] = R[arg1] instanceof R[arg2] */                                                  \
    X(INSTANCEOF)                                                                            \
    /* R[A] = typeof R[arg1]  (honours _typeof) */                                           \
    X(TYPEOF)                                                                                \
    /* R[A] = clone R[arg1] */                                                               \
    X(CLONE)                                                                                 \
    /* pc += arg1 */                                                                         \
    X(JMP)                                                                                   \
    /* if R[A] is false: pc += arg1 */                                                       \
    X(JZ)                                                                                    \
    /* if R[A] is true: pc += arg1 */                                                        \
    X(JNZ)                                                                                   \
    /* if !(R[A] cmpop(arg3) R[arg2]): pc += arg1   (loop tests) */                          \
    X(JCMP)                                                                                  \
    /* call R[arg1] with arg3 arguments R[arg2 .. arg2+arg3-1] (the first is 'this');       \
       result to R[A] (NOREG: discard). The callee's frame starts at R[arg2]: every register \
       from arg2 up is dead after the call. */                                               \
    X(CALL)                                                                                  \
    /* as CALL, reusing the current frame; returns the callee's result */                    \
    X(TAILCALL)                                                                              \
    /* R[A] = R[arg2][R[arg1]]; R[arg3] = R[arg2]   (method lookup + this) */                \
    X(PREPCALL)                                                                              \
    /* R[A] = R[arg2][K[arg1]]; R[arg3] = R[arg2] */                                         \
    X(PREPCALLK)                                                                             \
    /* return R[A] (NOREG: null; NOREG with arg2 REGWIDE: R[arg1]). In a generator, ends it. */                               \
    X(RETURN)                                                                                \
    /* R[A] = new closure of nested function arg1, capturing its outers from this frame and  \
       taking its default values from the slots its _defaultparams list */                   \
    X(CLOSURE)                                                                               \
    /* R[A] = new table, arg1 = expected number of slots */                                  \
    X(NEWTABLE)                                                                              \
    /* R[A] = new empty array, arg1 = expected size */                                       \
    X(NEWARRAY)                                                                              \
    /* R[A] = new class; base R[arg1] (arg1 == -1: none); attributes R[arg2] (NOREG: none).   \
       Fires the base's _inherited. */                                                       \
    X(NEWCLASS)                                                                              \
    /* R[A].append(value) (array literal): arg2 APPK kind, the value R[arg1] or arg1 itself */ \
    X(APPENDARRAY)                                                                           \
    /* slot ++/--: R[A] = (R[arg1][R[arg2]] += 1 or -1), arg3 INCF flags (postfix: old value) */ \
    X(INC)                                                                                   \
    /* local ++/--: R[A] = (R[arg1] += 1 or -1), arg3 INCF flags */                          \
    X(INCL)                                                                                  \
    /* free variable ++/--: R[A] = (outer[arg1] += 1 or -1), arg3 INCF flags */              \
    X(INCOUTER)                                                                              \
    /* foreach step over the container R[A]. Registers arg2 (key), arg2+1 (value) and         \
       arg2+2 (iteration state, null before the first step) belong to the loop. On each step  \
       advance; when the iteration ends: pc += arg1. Generators are resumed; _nexti is used   \
       for instances and class objects that define it. */                                    \
    X(FOREACH)                                                                               \
    /* protected region starts: on an error, the stack unwinds to this frame, the error value \
       goes to R[A] and pc = (instruction after this one) + arg1 */                          \
    X(PUSHTRAP)                                                                              \
    /* drop arg1 protected regions */                                                        \
    X(POPTRAP)                                                                               \
    /* throw R[A] */                                                                         \
    X(THROW)                                                                                 \
    /* yield R[A] (as RETURN) from a generator; when resumed, nothing:                      \
       yield expression's value is null */                                                   \
    X(YIELD)                                                                                 \
    /* R[A] = resume R[arg1] */                                                              \
    X(RESUME)                                                                                \
    /* close the free variables that live in R[A] and above (end of a loop body's scope) */  \
    X(CLOSE)                                                                                 \
    /* R[A] = the base class of the class whose method is running ('base') */               \
    X(GETBASE)                                                                               \
    /* R[A] = R[arg2] op arg1, arg1 an integer immediate (x + 1, i % 7); the same results,  \
       metamethods and errors as the register forms with that integer as right operand.     \
       ADDI/SUBI/MULI with arg3 == IMMF_LEFT: R[A] = arg1 op R[arg2] (3 * x, 1 - x) */       \
    X(ADDI) X(SUBI) X(MULI) X(DIVI) X(MODI)                                                  \
    /* R[A] = R[arg2] == arg1 / != arg1, arg1 an integer immediate */                       \
    X(EQI) X(NEI)                                                                            \
    /* R[A] = R[arg1] cmpop(arg3) K[arg2]   (CMP with a literal right operand, not CMP_3W) */ \
    X(CMPK)                                                                                  \
    /* if !(R[A] cmpop(arg3) K[arg2]): pc += arg1   (JCMP with a literal right operand) */    \
    X(JCMPK)                                                                                 \
    /* if !(R[A] cmpop(arg3) arg2): pc += arg1, arg2 a signed 8-bit integer (if (n < 2)) */   \
    X(JCMPI)                                                                                 \
    /* if R[A] == K[arg2]: pc += arg1 / if R[A] != K[arg2]: pc += arg1   (if x == 3, x != 3) */ \
    X(JEQK) X(JNEK)                                                                          \
    /* if R[A] == R[arg2]: pc += arg1 / if R[A] != R[arg2]: pc += arg1   (if (a != b))     */ \
    X(JEQ) X(JNE)                                                                            \
    /* R[A] = R[arg2][K[arg1]] (arg3 GET flags), then R[A+1] = R[0]: a function and the      \
       'this' it is called with (a call of a global function, f(...)) */                      \
    X(GETKTHIS)                                                                              \
    /* debug hook line event for line arg1: starts the statements of a new line in code      \
       compiled with debug information */                                                    \
    X(LINE)                                                                                  \
    /* the bottom of a counted for loop, before its increment (R[A] += step: INCL, ADDI or  \
       SUBI), the jump back and, at the jump's target, its test (JCMP, JCMPI or JCMPK of     \
       R[A] against the limit R[arg2], the integer arg2 or K[arg2]); arg3 FORLOOP flags.     \
       With an integer R[A] and a number as limit: R[A] += step, then pc += arg1 (the body,   \
       after the test) when the test holds, else pc += 2 (past the jump). Anything else (and \
       a stop request, a debug hook, a budget): nothing, and those instructions run. */      \
    X(FORLOOP) X(FORLOOPI) X(FORLOOPK)

enum SQOpcode : unsigned char {
#define SQ_OP_ENUM(name) OP_##name,
    SQ_OPCODES(SQ_OP_ENUM)
#undef SQ_OP_ENUM
    OP_COUNT
};
