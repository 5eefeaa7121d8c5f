// The base library's global functions and constants, registered in the root table.
#include "baselib/base_helpers.h"

#include "vm/api_boundary.h"

namespace {

// Writes the value's text through the host's print or error function.
SQInteger write_value(HSQUIRRELVM v, SQPRINTFUNCTION out) {
    // Holds its own copy instead of a reference into the stack, so the value stays valid if the
    // conversion moves the stack.
    SQObjectPtr val(stack_get(v, 2));
    SQObjectPtr text;
    if (!v->ToString(val, text)) return SQ_ERROR;
    // Without a host function nothing is written, though the conversion above has run and can
    // still fail. The "%s" keeps percent signs in the text from being read as formats.
    if (out) out(v, "%s", _stringval(text));
    return 0;
}

SQInteger base_print(HSQUIRRELVM v) { return write_value(v, sqb_ss(v)->_printfunc); }
SQInteger base_error(HSQUIRRELVM v) { return write_value(v, sqb_ss(v)->_errorfunc); }

SQInteger base_array(HSQUIRRELVM v) {
    // A float size is truncated, so array(3.7) makes 3 elements and array(-0.5) makes none instead
    // of failing.
    SQInteger size = sqb_toint(stack_get(v, 2));
    if (size < 0) return sq_throwerror(v, "negative size");
    if (size > SQ_MAX_ARRAY_SIZE) return sq_throwerror(v, "out of memory");
    SQObjectPtr fill;
    // The count includes 'this': array(3) has 2 values and leaves fill null, array(3, 0) has 3.
    if (sq_gettop(v) > 2) fill = stack_get(v, 3);
    SQObjectPtr arr;
    // Only checks, because creating the array does the charging; sqb_charge here would count the
    // elements twice. It comes before Create so that a size beyond the budget allocates nothing.
    if (!sqb_afford(v, size)) return SQ_ERROR;
    try {
        arr = SQObjectPtr(SQArray::Create(sqb_ss(v), size, fill));
    }
    SQ_CATCH_OOM(v, return SQ_ERROR)
    return sqb_return(v, arr);
}

SQInteger base_seterrorhandler(HSQUIRRELVM v) {
    // The API call takes the handler from the top of the stack, which is the argument because the
    // registration demands exactly two values.
    sq_seterrorhandler(v);
    return 0;
}

SQInteger base_setdebughook(HSQUIRRELVM v) {
    sq_setdebughook(v);
    return 0;
}

SQInteger base_enabledebuginfo(HSQUIRRELVM v) {
    sq_enabledebuginfo(v, sq_isfalse(stack_get(v, 2)) ? SQFalse : SQTrue);  // by truth value
    return 0;
}

SQInteger base_getroottable(HSQUIRRELVM v) { return sqb_return(v, v->_roottable); }

// Null is accepted and leaves this VM without a root table, a state in which sq_base_register does
// nothing.
SQInteger base_setroottable(HSQUIRRELVM v) {
    SQObjectPtr t(stack_get(v, 2));
    // "ivalid": the reference's exact text, kept on purpose (also in setconsttable)
    if (sqtype(t) != OT_TABLE && sqtype(t) != OT_NULL) return sq_throwerror(v, "ivalid type");
    // Taken before the assignment, so the old table stays referenced and can be returned for a
    // later restore.
    SQObjectPtr prev(v->_roottable);
    v->_roottable = t;
    return sqb_return(v, prev);
}

SQInteger base_getconsttable(HSQUIRRELVM v) { return sqb_return(v, sqb_ss(v)->_consts); }

// The constant table belongs to the shared state, so the change reaches each VM that shares it,
// while setroottable affects one VM. Null is refused here.
SQInteger base_setconsttable(HSQUIRRELVM v) {
    SQObjectPtr t(stack_get(v, 2));
    if (sqtype(t) != OT_TABLE) return sq_throwerror(v, "ivalid type, expected table");  // the reference's text
    SQObjectPtr prev(sqb_ss(v)->_consts);
    sqb_ss(v)->_consts = t;
    return sqb_return(v, prev);
}

SQInteger base_assert(HSQUIRRELVM v) {
    if (!sq_isfalse(stack_get(v, 2))) return 0;
    return sq_throwerror(v, "assertion failed");
}

SQInteger base_compilestring(HSQUIRRELVM v) {
    const SQObjectPtr &src = stack_get(v, 2);
    const SQChar *name = sq_gettop(v) > 2 ? _stringval(stack_get(v, 3)) : "unnamedbuffer";
    // Passing the length keeps a NUL inside the source from ending it early. On success the
    // compiled function lies on top of the stack, not yet run, and the 1 below returns it.
    if (SQ_FAILED(sq_compilebuffer(v, _stringval(src), _string(src)->_len, name, SQFalse))) return SQ_ERROR;
    return 1;
}

// A collection walks every collectable: the budget is charged that many, once it is done.
SQInteger base_collectgarbage(HSQUIRRELVM v) {
    SQInteger n = sq_collectgarbage(v);
    // The count of visited objects is known only after the walk. If the charge fails, the
    // collection has still happened and only its result is lost.
    if (!sqb_charge(v, sqb_ss(v)->_gc_visited)) return SQ_ERROR;
    return sqb_return(v, SQObjectPtr(n));
}

SQInteger base_resurrectunreachable(HSQUIRRELVM v) {
    if (SQ_FAILED(sq_resurrectunreachable(v))) return SQ_ERROR;
    if (!sqb_charge(v, sqb_ss(v)->_gc_visited)) return SQ_ERROR;
    // The API call left its result on the stack, so nothing is pushed here.
    return 1;
}

SQInteger base_type(HSQUIRRELVM v) {
    return sqb_return(v, SQObjectPtr(sqb_ss(v)->Str(sq_typename(stack_get(v, 2)))));
}

SQInteger base_getstackinfos(HSQUIRRELVM v) { return sqb_push_stackinfos(v, v, sqb_toint(stack_get(v, 2))); }

SQInteger base_callee(HSQUIRRELVM v) {
    // The top entry is this native's own frame, so the caller sits at size - 2: with 3 frames,
    // index 1. A single frame means that no function called it.
    if (v->CallsStackSize() < 2) return sq_throwerror(v, "no closure in the calls stack");
    return sqb_return(v, v->_callsstack[(size_t)v->CallsStackSize() - 2]._closure);
}

SQInteger base_newthread(HSQUIRRELVM v) {
    SQObjectPtr func(stack_get(v, 2));
    // The 'c' in the type mask admits native closures too, but only a script closure has the
    // _function whose stack size is read below.
    if (sqtype(func) != OT_CLOSURE) return sq_throwerror(v, "a thread needs a script function");
    SQObjectPtr handler(v->_errorhandler);
    // room for the function's frame twice over; the stack grows when calls need more
    SQInteger stacksize = _closure(func)->_function->_stacksize * 2 + 2;
    HSQUIRRELVM thread = sq_newthread(v, stacksize);
    if (!thread) return SQ_ERROR;  // out of memory, error set
    thread->_errorhandler = handler;
    // The function becomes the bottom value of the thread's stack, where the thread's call() looks
    // for it. sq_newthread left the thread itself on top of v, so 1 returns it.
    sq_move(thread, v, 2);
    return 1;
}

// The result of sq_suspendvm must be returned unchanged, since the VM recognises the suspension by
// it.
SQInteger base_suspend(HSQUIRRELVM v) { return sq_suspendvm(v); }

SQInteger base_dummy(HSQUIRRELVM) { return 0; }

// A positive count is exact, a negative one a minimum, and 0 means unchecked; 'this' is included.
// Mask letters go parameter by parameter from 'this', so ".ss" with -2 wants a source string and
// allows a name string. The natives read payloads by type without checking, so they depend on
// these masks.
const SQRegFunction base_funcs[] = {
    {"seterrorhandler", base_seterrorhandler, 2, nullptr},
    {"setdebughook", base_setdebughook, 2, nullptr},
    {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
    {"getstackinfos", base_getstackinfos, 2, ".n"},
    {"getroottable", base_getroottable, 1, nullptr},
    {"setroottable", base_setroottable, 2, nullptr},
    {"getconsttable", base_getconsttable, 1, nullptr},
    {"setconsttable", base_setconsttable, 2, nullptr},
    {"assert", base_assert, 2, nullptr},
    {"print", base_print, 2, nullptr},
    {"error", base_error, 2, nullptr},
    {"compilestring", base_compilestring, -2, ".ss"},
    {"newthread", base_newthread, 2, ".c"},
    {"suspend", base_suspend, -1, nullptr},
    {"array", base_array, -2, ".n"},
    {"type", base_type, 2, nullptr},
    {"callee", base_callee, 0, nullptr},
    {"dummy", base_dummy, 0, nullptr},
    {"collectgarbage", base_collectgarbage, 0, nullptr},
    {"resurrectunreachable", base_resurrectunreachable, 0, nullptr},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace

void sq_base_register(HSQUIRRELVM v) {
    SQSharedState *ss = sqb_ss(v);
    if (sqtype(v->_roottable) != OT_TABLE) return;
    SQTable *root = _table(v->_roottable);
    for (const SQRegFunction *f = base_funcs; f->name; f++)
        root->NewSlot(SQObjectPtr(ss->Str(f->name)), SQObjectPtr(sqb_make_native(ss, *f)));
    root->NewSlot(SQObjectPtr(ss->Str("_versionnumber_")), SQObjectPtr((SQInteger)SQUIRREL_VERSION_NUMBER));
    root->NewSlot(SQObjectPtr(ss->Str("_version_")), SQObjectPtr(ss->Str(SQUIRREL_VERSION)));
    root->NewSlot(SQObjectPtr(ss->Str("_charsize_")), SQObjectPtr((SQInteger)sizeof(SQChar)));
    root->NewSlot(SQObjectPtr(ss->Str("_intsize_")), SQObjectPtr((SQInteger)sizeof(SQInteger)));
    root->NewSlot(SQObjectPtr(ss->Str("_floatsize_")), SQObjectPtr((SQInteger)sizeof(SQFloat)));
}
