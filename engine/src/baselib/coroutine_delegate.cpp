// Methods of the two kinds of coroutine: threads (call, wakeup, wakeupthrow, getstatus,
// getstackinfos) and generators (getstatus: "running", "suspended" or "dead").
//
// A thread made by newthread() keeps its function at the bottom of its own stack; call()
// pushes the thread's root table as 'this' plus the arguments and runs it there.
#include "baselib/base_helpers.h"
#include "vm/generator.h"

namespace {

inline HSQUIRRELVM self_thread(HSQUIRRELVM v) { return _thread(stack_get(v, 1)); }

// Moves the thread's top value (its result) over to v and drops it from the thread.
SQInteger take_result(HSQUIRRELVM v, HSQUIRRELVM th) {
    SQObjectPtr res(th->Top());
    th->Pop();
    return sqb_return(v, res);
}

// The thread failed: its error becomes the caller's; an ended thread is ready for a new call().
SQInteger pass_error(HSQUIRRELVM v, HSQUIRRELVM th) {
    v->_lasterror = th->_lasterror;
    if (sq_getvmstate(th) == SQ_VMSTATE_IDLE && sq_gettop(th) > 1) sq_settop(th, 1);
    return SQ_ERROR;
}

SQInteger thread_call(HSQUIRRELVM v) {
    SQObjectPtr keep(stack_get(v, 1));
    HSQUIRRELVM th = self_thread(v);
    if (sq_getvmstate(th) != SQ_VMSTATE_IDLE || sq_gettop(th) < 1) {
        v->_lasterror.Null();  // the thread is busy: the error value is null
        return SQ_ERROR;
    }
    if (sq_gettop(th) > 1) sq_settop(th, 1);
    SQInteger nargs = sq_gettop(v) - 1;
    if (SQ_FAILED(sq_reservestack(th, nargs + 1))) return pass_error(v, th);
    SQObjectPtr root(th->_roottable);
    th->Push(root);
    for (SQInteger i = 2; i <= nargs + 1; i++) sq_move(th, v, i);
    if (SQ_FAILED(sq_call(th, nargs + 1, SQTrue, SQTrue))) return pass_error(v, th);
    return take_result(v, th);
}

SQInteger wakeup(HSQUIRRELVM v, bool throwing) {
    SQObjectPtr keep(stack_get(v, 1));
    HSQUIRRELVM th = self_thread(v);
    switch (sq_getvmstate(th)) {
    case SQ_VMSTATE_IDLE: return sq_throwerror(v, "cannot wakeup a idle thread");  // "a idle": the reference's text
    case SQ_VMSTATE_RUNNING: return sq_throwerror(v, "cannot wakeup a running thread");
    default: break;
    }
    bool hasval = sq_gettop(v) > 1;
    if (throwing) {
        th->_lasterror = stack_get(v, 2);
        bool propagate = sq_gettop(v) < 3 || !sq_isfalse(stack_get(v, 3));
        if (SQ_FAILED(sq_wakeupvm(th, SQFalse, SQTrue, SQTrue, SQTrue))) {
            if (!propagate) {
                pass_error(v, th);
                v->_lasterror.Null();
                return 0;
            }
            return pass_error(v, th);
        }
    } else {
        if (hasval) sq_move(th, v, 2);
        if (SQ_FAILED(sq_wakeupvm(th, hasval ? SQTrue : SQFalse, SQTrue, SQTrue, SQFalse))) return pass_error(v, th);
    }
    SQInteger r = take_result(v, th);
    if (sq_getvmstate(th) == SQ_VMSTATE_IDLE && sq_gettop(th) > 1) sq_settop(th, 1);
    return r;
}

SQInteger thread_wakeup(HSQUIRRELVM v) { return wakeup(v, false); }
SQInteger thread_wakeupthrow(HSQUIRRELVM v) { return wakeup(v, true); }

SQInteger thread_getstatus(HSQUIRRELVM v) {
    const SQChar *s = "idle";
    switch (sq_getvmstate(self_thread(v))) {
    case SQ_VMSTATE_RUNNING: s = "running"; break;
    case SQ_VMSTATE_SUSPENDED: s = "suspended"; break;
    default: break;
    }
    return sqb_return(v, SQObjectPtr(sqb_ss(v)->Str(s)));
}

SQInteger thread_getstackinfos(HSQUIRRELVM v) {
    SQObjectPtr keep(stack_get(v, 1));
    return sqb_push_stackinfos(v, self_thread(v), sqb_toint(stack_get(v, 2)));
}

}  // namespace

const SQRegFunction sq_thread_delegate_funcs[] = {
    {"call", thread_call, -1, "v"},
    {"wakeup", thread_wakeup, -1, "v"},
    {"wakeupthrow", thread_wakeupthrow, -2, "v.b"},
    {"getstatus", thread_getstatus, 1, "v"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"getstackinfos", thread_getstackinfos, 2, "vn"},
    {"tostring", sqb_default_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

namespace {

SQInteger generator_getstatus(HSQUIRRELVM v) {
    const SQChar *s = "dead";
    switch (_generator(stack_get(v, 1))->_state) {
    case SQGenerator::eRunning: s = "running"; break;
    case SQGenerator::eSuspended: s = "suspended"; break;
    case SQGenerator::eDead: break;
    }
    return sqb_return(v, SQObjectPtr(sqb_ss(v)->Str(s)));
}

}  // namespace

const SQRegFunction sq_generator_delegate_funcs[] = {
    {"getstatus", generator_getstatus, 1, "g"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"tostring", sqb_default_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};
