// getstackinfos(): a table describing one frame of a VM's call stack.
#include "baselib/base_helpers.h"

// Builds a table with func, src, line and locals for one call frame of target, allocating in v's
// shared state and returning it on v. A level with no frame gives null, while a negative level
// gives a placeholder with empty locals.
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
        // A found local is pushed on target's stack, so its value is copied and the stack cut back
        // to this height before the next one.
        SQInteger top = target->_top;
        const SQChar *name = sq_getlocal(target, (SQUnsignedInteger)level, seq);
        if (!name) break;
        SQObjectPtr val(target->Top());
        while (target->_top > top) target->Pop();
        _table(locals)->NewSlot(SQObjectPtr(ss->Str(name)), val);
    }
    t->NewSlot(SQObjectPtr(ss->Str("locals")), locals);
    return sqb_return(v, info);
}
