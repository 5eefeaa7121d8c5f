// Threads: suspending the running script of a VM and waking it up again.
#include "vm/api_boundary.h"

// Only checks that suspending is allowed and changes no state. The native must still return the
// flag from sq_suspendvm to suspend the thread.
bool SQVM::Suspend() {
    if (_suspended) { Raise_Error("cannot suspend an already suspended vm"); return false; }
    // the suspend native must be called straight from the script of the outermost run
    if (_nnativecalls != 2) { Raise_Error("cannot suspend through native calls/metamethods"); return false; }
    return true;
}

bool SQVM::WakeUp(bool wakeupret, SQObjectPtr &retval, bool raiseerror, bool throwerror) {
    if (!_suspended) { Raise_Error("cannot resume a vm that is not running any code"); return false; }
    SQObjectPtr val;
    // The wake-up value is taken off the top of the stack, but only if the frame has one;
    // otherwise the script receives null. When throwing, nothing is popped here.
    if (wakeupret && !throwerror && _top > _stackbase) {
        val = _stack[(size_t)_top - 1];
        Pop();
    }
    // A local result leaves retval unchanged when the run fails.
    SQObjectPtr res;
    if (!Execute(val, -1, -1, res, raiseerror ? SQTrue : SQFalse, throwerror ? ET_RESUME_THROW_VM : ET_RESUME_VM))
        return false;
    retval = std::move(res);
    return true;
}

SQRESULT sq_suspendvm(HSQUIRRELVM v) try {
    if (!v->Suspend()) return SQ_ERROR;
    return SQ_SUSPEND_FLAG;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror, SQBool throwerror) try {
    SQObjectPtr ret;
    if (!v->WakeUp(wakeupret != 0, ret, raiseerror != 0, throwerror != 0)) return SQ_ERROR;
    if (retval) v->Push(ret);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQInteger sq_getvmstate(HSQUIRRELVM v) {
    // Tested first, because a suspended VM that still has frames would otherwise be reported as
    // running.
    if (v->_suspended) return SQ_VMSTATE_SUSPENDED;
    if (v->CallsStackSize() != 0) return SQ_VMSTATE_RUNNING;
    return SQ_VMSTATE_IDLE;
}
