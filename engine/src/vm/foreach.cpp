// One step of foreach over any iterable value.
#include "vm/generator.h"
#include "vm/vm.h"

namespace {

inline void realval(SQObjectPtr &v) {
    if (sqtype(v) == OT_WEAKREF) v = _weakref(v)->_obj;
}

constexpr SQInteger kCannotIterate = -2;

}  // namespace

// One step through an instance's or a userdata's _nexti: the key it returns (the state for the
// next step) and the value _get gives for it; 0, or 1 at the end (_nexti returned null), or -1
// with the error raised.
int SQVM::NextByMetaMethod(const SQObjectPtr &o, const SQObjectPtr &state, SQObjectPtr &key, SQObjectPtr &val) {
    SQObjectPtr mm;
    if (!GetMetaMethodOf(o, MT_NEXTI, mm)) { Raise_Error("_nexti failed"); return -1; }
    SQObjectPtr self(o), st(state), itr;
    Push(self);
    Push(st);
    _nmetamethodscall++;
    bool ok = Call(mm, 2, _top - 2, itr, SQFalse);
    _nmetamethodscall--;
    Pop(2);
    if (!ok) return -1;
    if (sqtype(itr) == OT_NULL) return 1;
    if (!Get(self, itr, val, 0, -1)) { Raise_Error("_nexti returned an invalid idx"); return -1; }
    key = std::move(itr);
    return 0;
}

// Registers: keyreg = key, keyreg+1 = value, keyreg+2 = iteration state (null at the start).
// Returns 0 to run the body, 1 when the iteration is over, -1 on error, 2 when a generator
// was resumed (its yield fills the value register, its end jumps out of the loop).
int SQVM::ForeachStep(const SQObjectPtr &o, SQInteger keyreg, SQInt32 jump) {
    SQInteger kb = _stackbase + keyreg;
    SQObjectPtr key, val;
    SQInteger next = kCannotIterate;
    switch (sqtype(o)) {
    case OT_TABLE:
        next = _table(o)->Next(false, _stack[(size_t)kb + 2], key, val);
        break;
    case OT_ARRAY:
        next = _array(o)->Next(_stack[(size_t)kb + 2], key, val);
        break;
    case OT_STRING:
        next = _string(o)->Next(_stack[(size_t)kb + 2], key, val);
        break;
    case OT_CLASS:
        // A class gives its members, whatever _nexti it defines for its instances.
        next = _class(o)->Next(_stack[(size_t)kb + 2], key, val);
        break;
    case OT_USERDATA:
        if (!_userdata(o)->_delegate) break;  // cannot iterate userdata
        [[fallthrough]];
    case OT_INSTANCE: {
        SQObjectPtr state(_stack[(size_t)kb + 2]);
        int r = NextByMetaMethod(o, state, key, val);
        if (r != 0) return r;
        kb = _stackbase + keyreg;
        _stack[(size_t)kb] = key;
        _stack[(size_t)kb + 1] = std::move(val);
        _stack[(size_t)kb + 2] = std::move(key);
        return 0;
    }
    case OT_GENERATOR: {
        SQGenerator *g = _generator(o);
        if (g->_state == SQGenerator::eDead) return 1;
        SQObjectPtr &st = _stack[(size_t)kb + 2];
        SQInteger n = sqtype(st) == OT_INTEGER ? _integer(st) + 1 : 0;
        st = n;
        _stack[(size_t)kb] = n;
        SQObjectPtr keep(o);
        if (!g->Resume(this, (SQInt32)(keyreg + 1))) return -1;
        ci->_flags |= CI_GENFOREACH;
        ci->_genjump = jump;
        return 2;
    }
    default:
        break;
    }
    if (next == kCannotIterate) {
        Raise_Error("cannot iterate %s", sq_typename(o));
        return -1;
    }
    if (next < 0) return 1;
    realval(val);
    _stack[(size_t)kb] = std::move(key);
    _stack[(size_t)kb + 1] = std::move(val);
    _stack[(size_t)kb + 2] = next;
    return 0;
}
