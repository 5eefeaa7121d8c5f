// Generic object operations: get/set/new slot/delete/clone with delegation, metamethods and
// the default delegates of the built-in types.
#include <vector>

#include "vm/vm.h"

namespace {

constexpr SQUnsignedInteger GETF_NORAISE = 0x80;  // internal: a miss is not an error

// FallBackGet returns these numbers unconverted, and vm.h gives their meaning to its callers, so
// they cannot be renumbered here alone. The SET_ values below use the same numbering.
enum { LOOK_FOUND = 0, LOOK_MISS = 1, LOOK_ERROR = 2 };

// Values stored in containers read through weak references.
inline void realval(SQObjectPtr &v) {
    // Unwraps one level. It is applied to values read from slots of objects, while results of a
    // _get metamethod and entries of the default delegates are passed on as they are.
    if (sqtype(v) == OT_WEAKREF) v = _weakref(v)->_obj;
}

}  // namespace

bool SQVM::GetMetaMethodOf(const SQObjectPtr &o, SQMetaMethod mm, SQObjectPtr &closure) {
    switch (sqtype(o)) {
    case OT_TABLE: case OT_USERDATA:
        // A table or userdata without a delegate has no metamethods: a function stored under a
        // metamethod's name in the table itself is not considered here.
        if (!_delegable(o)->_delegate) return false;
        return _delegable(o)->GetMetaMethod(this, mm, closure);
    case OT_INSTANCE:
        return _instance(o)->GetMetaMethod(this, mm, closure);
    default:
        return false;
    }
}

// The outcome has two parts: false means the metamethod ran and failed, while true with found
// false means there was none and res was not written. Callers have to test the return value before
// found. CallMM2 and CallMM3 keep the same contract.
bool SQVM::CallMM1(const SQObjectPtr &o, SQMetaMethod mm, SQObjectPtr &res, bool &found) {
    SQObjectPtr closure;
    found = GetMetaMethodOf(o, mm, closure);
    if (!found) return true;
    _nmetamethodscall++;
    // The cast picks the overload taking an array of values, because a bare nullptr would fit both
    // pointer forms of CallFromNative.
    bool ok = CallFromNative(closure, o, static_cast<const SQObjectPtr *>(nullptr), 0, res);
    _nmetamethodscall--;
    return ok;
}

bool SQVM::CallMM2(const SQObjectPtr &o, SQMetaMethod mm, const SQObjectPtr &a1, SQObjectPtr &res, bool &found) {
    SQObjectPtr closure;
    found = GetMetaMethodOf(o, mm, closure);
    if (!found) return true;
    _nmetamethodscall++;
    // The address of a1 serves as an array of one argument.
    bool ok = CallFromNative(closure, o, &a1, 1, res);
    _nmetamethodscall--;
    return ok;
}

bool SQVM::CallMM3(const SQObjectPtr &o, SQMetaMethod mm, const SQObjectPtr &a1, const SQObjectPtr &a2,
                   SQObjectPtr &res, bool &found) {
    SQObjectPtr closure;
    found = GetMetaMethodOf(o, mm, closure);
    if (!found) return true;
    // The two arguments are separate objects, not neighbours in an array, so their addresses are
    // passed instead of copying both.
    const SQObject *args[2] = {&a1, &a2};
    _nmetamethodscall++;
    bool ok = CallFromNative(closure, o, args, 2, res);
    _nmetamethodscall--;
    return ok;
}

// Picks the table of built-in methods by type and looks key up in it. Integers, floats and bools
// share one table; types not listed, such as null and userdata, have none and count as a miss.
bool SQVM::InvokeDefaultDelegate(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest) {
    SQSharedState *ss = _sharedstate;
    SQObjectPtr *dd = nullptr;
    switch (sqtype(self)) {
    case OT_TABLE: dd = &ss->_table_default_delegate; break;
    case OT_ARRAY: dd = &ss->_array_default_delegate; break;
    case OT_STRING: dd = &ss->_string_default_delegate; break;
    case OT_INTEGER: case OT_FLOAT: case OT_BOOL: dd = &ss->_number_default_delegate; break;
    case OT_GENERATOR: dd = &ss->_generator_default_delegate; break;
    case OT_CLOSURE: case OT_NATIVECLOSURE: dd = &ss->_closure_default_delegate; break;
    case OT_THREAD: dd = &ss->_thread_default_delegate; break;
    case OT_CLASS: dd = &ss->_class_default_delegate; break;
    case OT_INSTANCE: dd = &ss->_instance_default_delegate; break;
    case OT_WEAKREF: dd = &ss->_weakref_default_delegate; break;
    default: return false;
    }
    if (sqtype(*dd) != OT_TABLE) return false;
    return _table(*dd)->Get(key, dest);
}

// Calls the _get (or _set) metamethod held by the delegate of self, with self as 'this'.
static int call_fallback(SQVM *v, SQMetaMethod mm, const SQObjectPtr &self, const SQObjectPtr &key,
                         const SQObjectPtr *val, SQObjectPtr &dest) {
    SQObjectPtr closure;
    if (!v->GetMetaMethodOf(self, mm, closure)) return LOOK_MISS;
    // A _get or _set that triggers itself again nests through the C stack, so the depth is checked
    // before each call. A count of 100 still lets the call through; 101 raises the error.
    if (v->_nmetamethodscall > SQ_MAX_NATIVE_CALLS) {
        v->Raise_Error("Native stack overflow");
        return LOOK_ERROR;
    }
    // For _get, val is null and the second entry is not passed on, since the argument count is
    // then 1.
    const SQObject *args[2] = {&key, val};
    // The result goes to a temporary first, so a miss or an error leaves dest as it was and the
    // caller can go on searching with it.
    SQObjectPtr tmp;
    v->_nmetamethodscall++;
    bool ok = v->CallFromNative(closure, self, args, val ? 2 : 1, tmp);
    v->_nmetamethodscall--;
    if (ok) {
        dest = std::move(tmp);
        return LOOK_FOUND;
    }
    if (sqtype(v->_lasterror) == OT_NULL) return LOOK_MISS;  // "throw null": not handled here
    return LOOK_ERROR;
}

// The object followed by its delegate chain (tables and userdata).
static void delegate_chain(const SQObjectPtr &self, std::vector<SQObjectPtr> &chain) {
    // self must be a table or userdata. The entries are counted references, so the objects stay
    // alive even if a metamethod called during the walk changes a delegate. The loop ends at the
    // first table without a delegate and therefore relies on the chain having no cycle.
    chain.push_back(self);
    for (SQTable *d = _delegable(self)->_delegate; d; d = d->_delegate) chain.push_back(SQObjectPtr(d));
}

// Looks key up on self without the root fallback: LOOK_FOUND / LOOK_MISS / LOOK_ERROR.
// Tables and userdata: own slots along the delegate chain, then the default methods, then
// _get from the deepest delegate up (each called with the object whose delegate holds it).
// Instances: members, then _get, then the default methods.
static int get_impl(SQVM *v, const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest) {
    switch (sqtype(self)) {
    case OT_TABLE:
        // A hit in the table's own slots is answered before the chain vector is built, which keeps
        // the common read free of that allocation.
        if (_table(self)->Get(key, dest)) { realval(dest); return LOOK_FOUND; }
        [[fallthrough]];
    case OT_USERDATA: {
        // Without a delegate there is no chain to search and no _get to call, so only the default
        // methods after the switch are left.
        if (!_delegable(self)->_delegate) break;
        std::vector<SQObjectPtr> chain;
        delegate_chain(self, chain);
        bool hastable = false;
        for (const SQObjectPtr &c : chain) {
            if (sqtype(c) != OT_TABLE) continue;
            hastable = true;
            if (_table(c)->Get(key, dest)) { realval(dest); return LOOK_FOUND; }
        }
        // The default table methods come before _get, so a _get in the delegate is not asked for a
        // name they define. A userdata with a delegate reaches them too, because its delegates are
        // tables.
        if (hastable && sqtype(v->_sharedstate->_table_default_delegate) == OT_TABLE &&
            _table(v->_sharedstate->_table_default_delegate)->Get(key, dest))
            return LOOK_FOUND;
        // The last entry has no delegate and is skipped. For a chain of self, A, B the size is 3:
        // i starts at 2, the test lowers it to 1, so A is tried with the _get in B, then self with
        // the one in A. The chain has at least two entries here, so size minus one is at least 1.
        for (size_t i = chain.size() - 1; i-- > 0;) {
            int r = call_fallback(v, MT_GET, chain[i], key, nullptr, dest);
            if (r != LOOK_MISS) return r;
        }
        // Returns directly because the default table methods were already searched above.
        return LOOK_MISS;
    }
    case OT_ARRAY:
        if (sq_isnumeric(key)) {
            if (_array(self)->Get(tointeger(key), dest)) { realval(dest); return LOOK_FOUND; }
            // A numeric index that fails is an error, not a miss, so Get does not go on to look
            // for the number in the root table. Other keys fall to the array's default methods.
            v->Raise_IdxError(key);
            return LOOK_ERROR;
        }
        break;
    case OT_INSTANCE: {
        if (_instance(self)->Get(key, dest)) { realval(dest); return LOOK_FOUND; }
        // A miss here covers both a class without _get and a _get that threw null; either way the
        // default instance methods are still tried.
        int r = call_fallback(v, MT_GET, self, key, nullptr, dest);
        if (r != LOOK_MISS) return r;
        break;
    }
    case OT_CLASS:
        if (_class(self)->Get(key, dest)) { realval(dest); return LOOK_FOUND; }
        break;
    case OT_STRING:
        if (sq_isnumeric(key)) {
            SQInteger n = tointeger(key), len = _string(self)->_len;
            // Negative indexes count from the end: with length 5, -1 becomes 4 and is valid, while
            // -6 becomes -1 and raises the index error. The result is the character as an integer,
            // not a string.
            if (n < 0) n += len;
            if (n >= 0 && n < len) { dest = (SQInteger)_stringval(self)[n]; return LOOK_FOUND; }
            v->Raise_IdxError(key);
            return LOOK_ERROR;
        }
        break;
    default: break;
    }
    if (v->InvokeDefaultDelegate(self, key, dest)) return LOOK_FOUND;
    return LOOK_MISS;
}

// Tries the metamethod of self alone, without the walk along the delegate chain that get_impl
// makes.
int SQVM::FallBackGet(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest) {
    return call_fallback(this, MT_GET, self, key, nullptr, dest);
}

// The root table's slot for key after a lookup with GETF_ROOTFALLBACK missed in self, when
// nothing else could answer first: self a table without delegate or an instance of a class
// without _get, the key not in their default delegate, the function's root a table without
// delegate (not self). nullptr: the long way decides.
static SQObjectPtr *root_fallback(SQVM *v, const SQObjectPtr &self, const SQString *key) {
    const SQObjectPtr *dd;
    if (sqtype(self) == OT_INSTANCE) {
        // Such a _get has to run before the root table is consulted, and only the long way calls
        // it.
        if (sqtype(_instance(self)->_class->_metamethods[MT_GET]) != OT_NULL) return nullptr;
        dd = &v->_sharedstate->_instance_default_delegate;
    } else if (sqtype(self) == OT_TABLE && !_table(self)->_delegate) {
        dd = &v->_sharedstate->_table_default_delegate;
    } else {
        return nullptr;
    }
    if (sqtype(*dd) != OT_TABLE || _table(*dd)->FindStr(key)) return nullptr;
    // Relies on the caller having checked that a frame is running and that its closure is a script
    // closure; Get does so before calling.
    const SQWeakRef *w = _closure(v->ci->_closure)->_root;
    if (!w || sqtype(w->_obj) != OT_TABLE || _rawval(w->_obj) == _rawval(self)) return nullptr;
    SQTable *root = _table(w->_obj);
    // The pointer leads into the root table's own storage, so it has to be read before anything
    // can change that table. Get copies the value at once.
    return root->_delegate ? nullptr : root->FindStr(key);
}

bool SQVM::Get(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, SQUnsignedInteger getflags,
               SQInteger selfidx) {
    (void)selfidx;
    if ((getflags & GETF_ROOTFALLBACK) && sqtype(key) == OT_STRING && ci && sqtype(ci->_closure) == OT_CLOSURE) {
        // a global read or called from a method or a table's function, in short
        const SQString *k = _string(key);
        // This only asks whether the key is absent from self's own slots or members. A key that is
        // present, or a self of another type, leaves missed false and goes through get_impl.
        bool missed = sqtype(self) == OT_INSTANCE ? !_instance(self)->FindMemberStr(k)
                                                  : sqtype(self) == OT_TABLE && !_table(self)->FindStr(k);
        if (missed) {
            if (SQObjectPtr *p = root_fallback(this, self, k)) {
                dest = sq_realval(*p);
                return true;
            }
        }
    }
    int r = get_impl(this, self, key, dest);
    if (r == LOOK_FOUND) return true;
    if (r == LOOK_ERROR) return false;
    if ((getflags & GETF_ROOTFALLBACK) && ci && sqtype(ci->_closure) == OT_CLOSURE) {
        SQWeakRef *w = _closure(ci->_closure)->_root;
        if (w && sqtype(w->_obj) != OT_NULL) {
            // The closure holds its root weakly. This counted reference keeps the table alive
            // while a _get reached through it runs script code.
            SQObjectPtr root(w->_obj);
            // When self is the root table it has just been searched, and a second pass would call
            // its _get again for the same key.
            if (_rawval(root) != _rawval(self)) {
                r = get_impl(this, root, key, dest);
                if (r == LOOK_FOUND) return true;
                if (r == LOOK_ERROR) return false;
            }
        }
    }
    // With GETF_NORAISE a miss leaves _lasterror null while a real failure leaves it set, so the
    // two kinds of false can be told apart.
    if (!(getflags & GETF_NORAISE)) Raise_IdxError(key);
    else _lasterror.Null();
    return false;
}

// --- set ------------------------------------------------------------------------------------

enum { SET_DONE = 0, SET_MISS = 1, SET_ERROR = 2 };

// Existing slots along the delegate chain take the value; then _set from the deepest
// delegate up.
static int set_impl(SQVM *v, const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val) {
    switch (sqtype(self)) {
    case OT_TABLE:
        // an assignment with a null key that meets a free slot is taken without effect, as in
        // the reference library; otherwise the key does not exist
        if (sqtype(key) == OT_NULL && _table(self)->NullKeyMeetsFreeSlot()) return SET_DONE;
        // Set succeeds only for a key that is already there; creating slots is the work of
        // NewSlot.
        if (_table(self)->Set(key, val)) return SET_DONE;
        [[fallthrough]];
    case OT_USERDATA: {
        // A miss rather than an error, so that Set may still try the root table.
        if (!_delegable(self)->_delegate) return SET_MISS;
        std::vector<SQObjectPtr> chain;
        delegate_chain(self, chain);
        // The write lands in whichever table holds the key. If t lacks x and its delegate A has x
        // = 1, then t.x = 2 changes A.x, which other objects delegating to A see as well.
        for (const SQObjectPtr &c : chain)
            if (sqtype(c) == OT_TABLE && _table(c)->Set(key, val)) return SET_DONE;
        SQObjectPtr ignored;
        // Same order as in get_impl: the last entry has no delegate and is left out, and the walk
        // ends with self. The first _set that does not report a miss decides the outcome.
        for (size_t i = chain.size() - 1; i-- > 0;) {
            int r = call_fallback(v, MT_SET, chain[i], key, &val, ignored);
            if (r != LOOK_MISS) return r == LOOK_FOUND ? SET_DONE : SET_ERROR;
        }
        return SET_MISS;
    }
    case OT_INSTANCE: {
        if (_instance(self)->Set(key, val)) return SET_DONE;
        SQObjectPtr ignored;
        int r = call_fallback(v, MT_SET, self, key, &val, ignored);
        return r == LOOK_FOUND ? SET_DONE : (r == LOOK_MISS ? SET_MISS : SET_ERROR);
    }
    case OT_ARRAY:
        if (!sq_isnumeric(key)) {
            v->Raise_Error("indexing %s with %s", sq_typename(self), sq_typename(key));
            return SET_ERROR;
        }
        // Assignment does not extend an array: a rejected index is an error, and the root table is
        // not tried afterwards.
        if (!_array(self)->Set(tointeger(key), val)) { v->Raise_IdxError(key); return SET_ERROR; }
        return SET_DONE;
    default:
        v->Raise_Error("trying to set '%s'", sq_typename(self));  // the type, not the key: the reference's text
        return SET_ERROR;
    }
}

int SQVM::FallBackSet(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val) {
    SQObjectPtr ignored;
    int r = call_fallback(this, MT_SET, self, key, &val, ignored);
    return r == LOOK_FOUND ? SET_DONE : (r == LOOK_MISS ? SET_MISS : SET_ERROR);
}

bool SQVM::Set(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, SQInteger selfidx) {
    if (sqtype(self) == OT_CLASS) { Raise_Error("trying to set 'class'"); return false; }
    int r = set_impl(this, self, key, val);
    if (r == SET_DONE) return true;
    if (r == SET_ERROR) return false;
    // Only callers passing selfidx 0 get the second attempt on the root table; for other values
    // the miss is reported straight away.
    if (selfidx == 0 && ci && sqtype(ci->_closure) == OT_CLOSURE) {
        SQWeakRef *w = _closure(ci->_closure)->_root;
        if (w && sqtype(w->_obj) != OT_NULL && _rawval(w->_obj) != _rawval(self)) {
            // Held by a counted reference because a _set reached from the root may run script
            // code, and the closure's own reference is weak.
            SQObjectPtr root(w->_obj);
            r = set_impl(this, root, key, val);
            if (r == SET_DONE) return true;
            if (r == SET_ERROR) return false;
        }
    }
    Raise_IdxError(key);
    return false;
}

// --- new slot / delete ----------------------------------------------------------------------

bool SQVM::NewSlot(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic) {
    // Checked ahead of the type switch, so a null key reaches neither the containers nor a
    // _newslot metamethod.
    if (sqtype(key) == OT_NULL) { Raise_Error("null cannot be used as index"); return false; }
    switch (sqtype(self)) {
    case OT_TABLE: {
        // An existing own slot takes the value; only a new key goes to the delegate's _newslot.
        if (_table(self)->Set(key, val)) return true;
        bool found = false;
        SQObjectPtr ignored;
        if (!CallMM3(self, MT_NEWSLOT, key, val, ignored, found)) return false;
        // When _newslot exists nothing is stored here; whether the slot comes into being is up to
        // the metamethod.
        if (!found) _table(self)->NewSlot(key, val);
        return true;
    }
    case OT_CLASS:
        if (!_class(self)->NewSlot(_sharedstate, key, val, bstatic)) {
            if (_class(self)->_locked) Raise_Error("trying to modify a class that has already been instantiated");
            else Raise_Error("cannot create a class member");
            return false;
        }
        return true;
    case OT_INSTANCE: {
        bool found = false;
        SQObjectPtr ignored;
        if (!CallMM3(self, MT_NEWSLOT, key, val, ignored, found)) return false;
        // An instance gains no members this way: the operator works only if _newslot takes the
        // call.
        if (found) return true;
        Raise_Error("class instances do not support the new slot operator");
        return false;
    }
    default:
        Raise_Error("indexing %s with %s", sq_typename(self), sq_typename(key));
        return false;
    }
}

bool SQVM::NewSlotA(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, const SQObjectPtr &attrs,
                    bool bstatic, bool raw) {
    if (sqtype(self) != OT_CLASS) {
        Raise_Error("new member only works with classes");
        return false;
    }
    SQClass *c = _class(self);
    // Read straight from the class because GetMetaMethodOf does not handle classes.
    if (!raw && sqtype(c->_metamethods[MT_NEWMEMBER]) != OT_NULL) {
        SQObjectPtr closure(c->_metamethods[MT_NEWMEMBER]);
        // The parameters may refer to stack slots, and a Push can grow and move the stack. Copying
        // them all before the first Push keeps the later ones valid.
        SQObjectPtr s(self), k(key), x(val), a(attrs), tmp;
        SQObjectPtr st((bool)bstatic);
        Push(s);
        Push(k);
        Push(x);
        Push(a);
        Push(st);
        _nmetamethodscall++;
        // The five values just pushed are the call's arguments, with the class as 'this' followed
        // by key, value, attributes and the static flag, so the base is _top - 5. They are popped
        // whether or not the call succeeds. _newmember then replaces the default work entirely:
        // neither the member nor its attributes are set here.
        bool ok = Call(closure, 5, _top - 5, tmp, SQFalse);
        _nmetamethodscall--;
        Pop(5);
        return ok;
    }
    if (!NewSlot(self, key, val, bstatic)) return false;
    // Attributes are attached after the member has been created, and null stands for none given.
    if (sqtype(attrs) != OT_NULL) c->SetAttributes(key, attrs);
    return true;
}

bool SQVM::DeleteSlot(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &res) {
    switch (sqtype(self)) {
    case OT_TABLE: case OT_INSTANCE: case OT_USERDATA: {
        bool found = false;
        SQObjectPtr r;
        // _delslot is asked first, even when the table holds the key, and its return value becomes
        // the result of the deletion.
        if (!CallMM2(self, MT_DELSLOT, key, r, found)) return false;
        if (found) { res = std::move(r); return true; }
        if (sqtype(self) == OT_TABLE) {
            SQObjectPtr t;
            // The value is taken out before the slot is removed, since it is the result. It is
            // returned as stored: a weak reference is not replaced by its target, unlike in Get.
            if (_table(self)->Get(key, t)) {
                _table(self)->Remove(key);
                res = std::move(t);
                return true;
            }
            Raise_IdxError(key);
            return false;
        }
        // Instances and userdata have no deletion of their own, so without _delslot the operation
        // fails.
        Raise_Error("cannot delete a slot from %s", sq_typename(self));
        return false;
    }
    default:
        Raise_Error("attempt to delete a slot from a %s", sq_typename(self));
        return false;
    }
}

bool SQVM::Clone(const SQObjectPtr &self, SQObjectPtr &target) {
    SQObjectPtr newobj;
    switch (sqtype(self)) {
    case OT_TABLE: newobj = _table(self)->Clone(); break;
    case OT_INSTANCE: newobj = _instance(self)->Clone(_sharedstate); break;
    // Arrays have no metamethods in GetMetaMethodOf, so there is no _cloned to call and the copy
    // is final.
    case OT_ARRAY: target = _array(self)->Clone(); return true;
    default:
        Raise_Error("cloning a %s", sq_typename(self));
        return false;
    }
    bool found = false;
    SQObjectPtr r;
    // _cloned runs with the copy as 'this' and the original as argument. Its return value is
    // dropped, and having no _cloned is fine. If it fails, target keeps its old value and the copy
    // is released with newobj.
    if (!CallMM2(newobj, MT_CLONED, self, r, found)) return false;
    target = std::move(newobj);
    return true;
}
