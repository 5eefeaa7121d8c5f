// Calling script functions (or natives) from inside a native: comparators, map callbacks.
#include "baselib/base_helpers.h"

bool sqb_call(HSQUIRRELVM v, const SQObjectPtr &func, const SQObjectPtr &thisobj, const SQObjectPtr *args,
              SQInteger nargs, SQObjectPtr &res) {
    SQInteger top = v->_top;
    if (SQ_FAILED(sq_reservestack(v, nargs + 2))) return false;
    SQObjectPtr f(func), t(thisobj);
    v->Push(f);
    v->Push(t);
    for (SQInteger i = 0; i < nargs; i++) v->Push(args[i]);
    bool ok = SQ_SUCCEEDED(sq_call(v, nargs + 1, SQTrue, SQFalse));
    if (ok) res = v->Top();
    while (v->_top > top) v->Pop();
    return ok;
}
