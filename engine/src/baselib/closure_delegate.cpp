// Methods of functions (script closures and natives): call forms, bindenv, getinfos, roots.
#include "baselib/base_helpers.h"

namespace {

// Stack: [function, this, args...]; calls the function with everything above it.
SQInteger call_with_stack_args(HSQUIRRELVM v, SQBool raiseerror) {
    // 'this' is part of the count: f.call(env, 1, 2) puts 4 values on the stack and passes 3.
    SQInteger nparams = sq_gettop(v) - 1;
    return SQ_SUCCEEDED(sq_call(v, nparams, SQTrue, raiseerror)) ? 1 : SQ_ERROR;
}

SQInteger closure_call(HSQUIRRELVM v) { return call_with_stack_args(v, SQTrue); }
// Differs from call only in not running the error handler; the error still reaches the caller as
// SQ_ERROR.
SQInteger closure_pcall(HSQUIRRELVM v) { return call_with_stack_args(v, SQFalse); }

// Stack: [function, array]; the array holds 'this' and the arguments.
SQInteger call_with_array_args(HSQUIRRELVM v, SQBool raiseerror) {
    SQObjectPtr func(stack_get(v, 1));
    SQObjectPtr args(stack_get(v, 2));
    SQInteger nparams = _array(args)->Size();
    // Element 0 is 'this', so f.acall([env, 1, 2]) passes 3 parameters and an empty array leaves
    // nothing to call with.
    if (nparams == 0) return sq_throwerror(v, "wrong number of parameters");
    // An array can be longer than the free stack, so room is made for its elements and the
    // function before the first push.
    if (SQ_FAILED(sq_reservestack(v, nparams + 1))) return SQ_ERROR;
    v->Push(func);
    // sq_realval replaces a weak reference stored in the array by its referent, so the callee
    // receives the object itself.
    for (SQInteger i = 0; i < nparams; i++) v->Push(sq_realval(_array(args)->At(i)));
    return SQ_SUCCEEDED(sq_call(v, nparams, SQTrue, raiseerror)) ? 1 : SQ_ERROR;
}

SQInteger closure_acall(HSQUIRRELVM v) { return call_with_array_args(v, SQTrue); }
SQInteger closure_pacall(HSQUIRRELVM v) { return call_with_array_args(v, SQFalse); }

SQInteger closure_bindenv(HSQUIRRELVM v) {
    // Takes the environment from the top of the stack and pushes a bound copy of the function; the
    // original keeps its own environment.
    if (SQ_FAILED(sq_bindenv(v, 1))) return SQ_ERROR;
    return 1;
}

SQInteger closure_setroot(HSQUIRRELVM v) {
    // The call pops the table, which leaves the function on top as the value to return.
    if (SQ_FAILED(sq_setclosureroot(v, 1))) return SQ_ERROR;
    return 1;  // the function itself
}

SQInteger closure_getroot(HSQUIRRELVM v) {
    if (SQ_FAILED(sq_getclosureroot(v, 1))) return SQ_ERROR;
    return 1;
}

void set_field(SQSharedState *ss, SQTable *t, const SQChar *key, const SQObjectPtr &val) {
    t->NewSlot(SQObjectPtr(ss->Str(key)), val);
}

SQInteger closure_getinfos(HSQUIRRELVM v) {
    SQSharedState *ss = sqb_ss(v);
    SQObjectPtr self(stack_get(v, 1));
    // Sized for the six fields of a script function; a native fills four.
    SQObjectPtr res(SQTable::Create(ss, 6));
    SQTable *t = _table(res);
    if (sqtype(self) == OT_CLOSURE) {
        SQClosure *c = _closure(self);
        SQFunctionProto *f = c->_function;
        SQObjectPtr params(SQArray::Create(ss, 0));
        SQArray *pv = _array(params);
        for (const SQObjectPtr &p : f->_parameters) pv->Append(p);
        if (f->_varparams) {
            // The prototype may already name "vargv" last. Testing for it keeps the name from
            // being listed twice, so the parameters of function(a, ...) end in "vargv", "..."
            // either way.
            bool hasvargv = pv->Size() > 0 && sqtype(pv->Top()) == OT_STRING &&
                            std::strcmp(_stringval(pv->Top()), "vargv") == 0;
            if (!hasvargv) pv->Append(SQObjectPtr(ss->Str("vargv")));
            pv->Append(SQObjectPtr(ss->Str("...")));
        }
        SQObjectPtr defs(SQArray::Create(ss, 0));
        // The prototype supplies only the count. The values belong to the closure, so two closures
        // of one function can report different defaults.
        for (size_t i = 0; i < f->_defaultparams.size(); i++) _array(defs)->Append(c->Defaults()[i]);
        set_field(ss, t, "native", SQObjectPtr(false));
        set_field(ss, t, "name", f->_name);
        set_field(ss, t, "src", f->_sourcename);
        set_field(ss, t, "parameters", params);
        set_field(ss, t, "defparams", defs);
        set_field(ss, t, "varargs", SQObjectPtr((SQInteger)(f->_varparams ? 1 : 0)));
    } else {
        SQNativeClosure *nc = _nativeclosure(self);
        SQObjectPtr checks;  // null without a type mask
        if (!nc->_typecheck.empty()) checks = SQArray::Create(ss, 0);
        // Each entry is the bit set of types accepted at that position, with -1 for any type.
        for (SQInteger mask : nc->_typecheck) _array(checks)->Append(SQObjectPtr(mask));
        set_field(ss, t, "native", SQObjectPtr(true));
        set_field(ss, t, "name", nc->_name);
        set_field(ss, t, "paramscheck", SQObjectPtr(nc->_nparamscheck));
        set_field(ss, t, "typecheck", checks);
    }
    return sqb_return(v, res);
}

}  // namespace

// The natives above cast without checking, so the masks carry that duty: "ca" ensures that acall
// gets an array, and "c x|y|t" limits bindenv to an instance, class or table.
const SQRegFunction sq_closure_delegate_funcs[] = {
    {"call", closure_call, -1, "c"},
    {"pcall", closure_pcall, -1, "c"},
    {"acall", closure_acall, 2, "ca"},
    {"pacall", closure_pacall, 2, "ca"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"tostring", sqb_default_tostring, 1, "."},
    {"bindenv", closure_bindenv, 2, "c x|y|t"},
    {"getinfos", closure_getinfos, 1, "c"},
    {"setroot", closure_setroot, 2, "ct"},
    {"getroot", closure_getroot, 1, "c"},
    {nullptr, nullptr, 0, nullptr}};
