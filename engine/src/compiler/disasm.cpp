// Debug listing of a function prototype and its nested functions.
#include "compiler/disasm.h"

#include <cinttypes>

namespace {

// Prints a prototype as indented text: a header, then literals, outer values, locals and
// instructions, and last the nested functions by recursion. PrintValue renders names and literals
// alike, and shows what it has no format for as a placeholder. The depth passed down sets the
// indentation, two spaces a level.
void PrintValue(const SQObjectPtr &o, FILE *out) {
    switch (sqtype(o)) {
    case OT_NULL: std::fputs("null", out); break;
    case OT_INTEGER: std::fprintf(out, "%" PRId64, (int64_t)_integer(o)); break;
    case OT_FLOAT: std::fprintf(out, "%g", (double)_float(o)); break;
    case OT_BOOL: std::fputs(_integer(o) ? "true" : "false", out); break;
    case OT_STRING: std::fprintf(out, "\"%s\"", _stringval(o)); break;
    default: std::fputs("<object>", out); break;
    }
}

void Disassemble(SQFunctionProto *f, FILE *out, int depth) {
    // The width argument pads an empty string, so depth 2 yields four spaces before the text.
    std::fprintf(out, "%*sfunction ", depth * 2, "");
    PrintValue(f->_name, out);
    std::fprintf(out, " stack=%" PRId64 "%s%s params=", (int64_t)f->_stacksize,
                 f->_varparams ? " vararg" : "", f->_bgenerator ? " generator" : "");
    for (const SQObjectPtr &p : f->_parameters) { PrintValue(p, out); std::fputc(' ', out); }
    std::fputc('\n', out);
    for (size_t i = 0; i < f->_literals.size(); i++) {
        std::fprintf(out, "%*s  K[%zu] = ", depth * 2, "", i);
        PrintValue(f->_literals[i], out);
        std::fputc('\n', out);
    }
    for (size_t i = 0; i < f->_outervalues.size(); i++) {
        std::fprintf(out, "%*s  outer[%zu] ", depth * 2, "", i);
        PrintValue(f->_outervalues[i]._name, out);
        std::fprintf(out, " %s %" PRId64 "\n", f->_outervalues[i]._type == otLOCAL ? "local" : "outer",
                     (int64_t)f->_outervalues[i]._src);
    }
    for (const SQLocalVarInfo &l : f->_localvarinfos) {
        std::fprintf(out, "%*s  local ", depth * 2, "");
        PrintValue(l._name, out);
        std::fprintf(out, " R%" PRIu64 " [%" PRIu64 "..%" PRIu64 "]\n", (uint64_t)l._pos, (uint64_t)l._start_op,
                     (uint64_t)l._end_op);
    }
    size_t li = 0;
    for (size_t i = 0; i < f->_instructions.size(); i++) {
        // li moves forward through the whole listing, which relies on line entries sorted by
        // instruction. With entries at 0, 3 and 3, one line mark precedes instruction 0 and two
        // precede instruction 3.
        while (li < f->_lineinfos.size() && f->_lineinfos[li]._op <= (SQInteger)i) {
            std::fprintf(out, "%*s  ; line %" PRId64 "\n", depth * 2, "", (int64_t)f->_lineinfos[li]._line);
            li++;
        }
        const SQInstruction &ins = f->_instructions[i];
        // An opcode outside the name table prints as "?" instead of reading past the array's end.
        const char *name = ins.op < OP_COUNT ? sq_opnames[ins.op] : "?";
        std::fprintf(out, "%*s  %4zu %-11s %3d %6d %3d %3d\n", depth * 2, "", i, name, ins._arg0, ins._arg1,
                     ins._arg2, ins._arg3);
    }
    // Nested functions follow the parent's complete listing, one level deeper.
    for (const SQObjectPtr &fn : f->_functions)
        if (sqtype(fn) == OT_FUNCPROTO) Disassemble(_funcproto(fn), out, depth + 1);
}

}  // namespace

void sq_disassemble(SQFunctionProto *f, FILE *out) { Disassemble(f, out, 0); }
