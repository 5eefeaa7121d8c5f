// The helpers of base_helpers.h: natives built from registration entries, calls back into
// scripts, the table of getstackinfos() and the range of slice().
#include "baselib/base_helpers.h"

// Gives the library's natives their common machinery: building closures from registration entries,
// calling back into scripts, describing call frames and resolving slice ranges. The helpers share
// the VM stack and keep it balanced: sqb_call returns it to its former height, sqb_push_stackinfos
// leaves one value for the native to return, and sqb_slice_range only reads arguments. Those
// returning bool signal failure with false and leave the error in the VM.
SQNativeClosure *sqb_make_native(SQSharedState *ss, const SQRegFunction &reg) {
    SQNativeClosure *nc = SQNativeClosure::Create(ss, reg.f, 0);
    nc->_name = SQObjectPtr(ss->Str(reg.name));
    if (!sq_setnativeparamscheck(nc, reg.nparamscheck, reg.typemask)) sq_setnativeparamscheck(nc, 0, nullptr);
    return nc;
}

bool sqb_call(HSQUIRRELVM v, const SQObjectPtr &func, const SQObjectPtr &thisobj, const SQObjectPtr *args,
              SQInteger nargs, SQObjectPtr &res) {
    return v->CallFromNative(func, thisobj, args, nargs, res);
}

SQInteger sqb_push_stackinfos(HSQUIRRELVM v, HSQUIRRELVM target, SQInteger level) {
    SQStackInfos si;
    bool below = level < 0;  // below the bottom: a frame of nothing ("unknown", line 0, no locals)
    if (below) {
        si.funcname = nullptr;
        si.source = "unknown";
        si.line = 0;
    } else if (SQ_FAILED(sq_stackinfos(target, level, &si))) {
        return sqb_return(v, SQObjectPtr());
    }
    SQSharedState *ss = sqb_ss(v);
    SQObjectPtr info(SQTable::Create(ss, 4));
    SQObjectPtr locals(SQTable::Create(ss, 0));
    SQTable *t = _table(info);
    t->NewSlot(SQObjectPtr(ss->Str("func")), SQObjectPtr(ss->Str(si.funcname ? si.funcname : "unknown")));
    t->NewSlot(SQObjectPtr(ss->Str("src")), SQObjectPtr(ss->Str(si.source ? si.source : "NATIVE")));
    t->NewSlot(SQObjectPtr(ss->Str("line")), SQObjectPtr(si.line));
    for (SQUnsignedInteger seq = 0; !below; seq++) {
        SQInteger top = target->_top;
        const SQChar *name = sq_getlocal(target, (SQUnsignedInteger)level, seq);
        if (!name) break;
        // sq_getlocal pushed the value onto the target's stack. It is copied and then popped, so
        // the inspected stack, which may be v's own, ends at its old height.
        SQObjectPtr val(target->Top());
        while (target->_top > top) target->Pop();
        _table(locals)->NewSlot(SQObjectPtr(ss->Str(name)), val);
    }
    t->NewSlot(SQObjectPtr(ss->Str("locals")), locals);
    return sqb_return(v, info);
}

bool sqb_slice_range(HSQUIRRELVM v, SQInteger first, SQInteger len, SQInteger &start, SQInteger &end) {
    SQInteger top = sq_gettop(v);
    start = top >= first ? sqb_toint(stack_get(v, first)) : 0;
    end = top > first ? sqb_toint(stack_get(v, first + 1)) : len;
    // With len 5, slice(-3, -1) becomes 2..4 and slice(1) becomes 1..5. An index too negative
    // stays below zero, as -7 gives -2, and fails the range check.
    if (start < 0) start += len;
    if (end < 0) end += len;
    if (start > end) { sq_throwerror(v, "wrong indexes"); return false; }
    if (start < 0 || end > len) { sq_throwerror(v, "slice out of range"); return false; }
    return true;
}
