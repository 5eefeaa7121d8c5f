// Building tables of natives from registration lists: the default delegates and the
// base library's globals.
#include "baselib/base_helpers.h"

// Turns registration lists into native closures and gathers them in tables. sq_createdelegate
// walks a list up to its null name and has sqb_make_native build each closure, which in turn
// compiles the mask text here into one bit set per parameter. A parameter is stored only when the
// next one begins or the text ends, because a '|' may still widen it.
bool sqb_compile_typemask(const SQChar *mask, std::vector<SQInteger> &out) {
    out.clear();
    SQInteger current = 0;
    bool have = false;    // the current parameter has at least one type
    bool ornext = false;  // a '|' joins the next letter to the current parameter
    for (const SQChar *p = mask; *p; ++p) {
        SQInteger bit = 0;
        switch (*p) {
        case ' ': continue;
        case '|':
            if (!have) return false;
            ornext = true;
            continue;
        case 'o': bit = _RT_NULL; break;
        case 'i': bit = _RT_INTEGER; break;
        case 'f': bit = _RT_FLOAT; break;
        case 'n': bit = _RT_INTEGER | _RT_FLOAT; break;
        case 's': bit = _RT_STRING; break;
        case 't': bit = _RT_TABLE; break;
        case 'a': bit = _RT_ARRAY; break;
        case 'u': bit = _RT_USERDATA; break;
        case 'c': bit = _RT_CLOSURE | _RT_NATIVECLOSURE; break;
        case 'g': bit = _RT_GENERATOR; break;
        case 'p': bit = _RT_USERPOINTER; break;
        case 'v': bit = _RT_THREAD; break;
        case 'x': bit = _RT_INSTANCE; break;
        case 'y': bit = _RT_CLASS; break;
        case 'b': bit = _RT_BOOL; break;
        case 'r': bit = _RT_WEAKREF; break;
        case '.': bit = -1; break;
        default: return false;
        }
        // A letter without a '|' before it begins a new parameter. In "x|yn" the y joins x, the n
        // stores that pair and starts afresh, and the end stores n: two entries.
        if (have && !ornext) {
            out.push_back(current);
            current = 0;
        }
        // The value -1 accepts any type and absorbs whatever is joined to it.
        current = (bit == -1 || current == -1) ? -1 : (current | bit);
        have = true;
        ornext = false;
    }
    // A mask ending in '|' is refused. Earlier parameters may already be in out by then, so the
    // caller clears it.
    if (ornext) return false;
    if (have) out.push_back(current);
    return true;
}

SQNativeClosure *sqb_make_native(SQSharedState *ss, const SQRegFunction &reg) {
    SQNativeClosure *nc = SQNativeClosure::Create(ss, reg.f, 0);
    nc->_name = SQObjectPtr(ss->Str(reg.name));
    nc->_nparamscheck = reg.nparamscheck;
    if (reg.typemask) {
        if (!sqb_compile_typemask(reg.typemask, nc->_typecheck)) nc->_typecheck.clear();
        // The exact parameter count is taken from the mask: ".ss" demands 3 values, 'this'
        // included.
        if (reg.nparamscheck == SQ_MATCHTYPEMASKSTRING) nc->_nparamscheck = (SQInteger)nc->_typecheck.size();
    } else if (reg.nparamscheck == SQ_MATCHTYPEMASKSTRING) {
        nc->_nparamscheck = 0;
    }
    return nc;
}

SQTable *sq_createdelegate(SQSharedState *ss, const SQRegFunction *funcs) {
    // Counted first so that the table is created with room for all its entries.
    SQInteger n = 0;
    while (funcs[n].name) n++;
    SQTable *t = SQTable::Create(ss, n);
    for (SQInteger i = 0; i < n; i++) {
        SQObjectPtr fn(sqb_make_native(ss, funcs[i]));
        t->NewSlot(SQObjectPtr(ss->Str(funcs[i].name)), fn);
    }
    return t;
}
