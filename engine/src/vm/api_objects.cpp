// The object half of the C API: creating values, reading them back, and the operations on
// tables, arrays, classes, closures and raw object handles.
#include "objects/sharedstate.h"
#include "vm/api_boundary.h"

#include <cstdlib>

namespace {

inline SQSharedState *SS(HSQUIRRELVM v) { return v->_sharedstate; }

// The stack value at idx if it has type t; otherwise raises the reference's
// "wrong argument type, expected 'array' got 'table'".
#define GET_TYPED(v, idx, t, o)                                       \
    SQObjectPtr &o = stack_get(v, idx);                               \
    if (sqtype(o) != (t)) return WrongType(v, t, o)

SQRESULT WrongType(HSQUIRRELVM v, SQObjectType expected, const SQObject &got) {
    v->Raise_Error("wrong argument type, expected '%s' got '%s'", sq_typename(expected), sq_typename(got));
    return SQ_ERROR;
}

// Sets ok to false for types that carry no tag, so that a null tag on a tagged type can be told
// from an unsupported type. An instance has no tag of its own: it reports the one of its class.
SQUserPointer TypeTagOf(const SQObject &o, bool &ok) {
    ok = true;
    switch (sqtype(o)) {
    case OT_USERDATA: return _userdata(o)->_typetag;
    case OT_CLASS: return _class(o)->_typetag;
    case OT_INSTANCE: return _instance(o)->_class->_typetag;
    default: ok = false; return nullptr;
    }
}

}  // namespace

// --- creation --------------------------------------------------------------------------------

SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) try {
    // The limit is tested while size is still unsigned, so a huge request cannot turn negative in
    // the cast below. The throw lands in this function's own handler, which records the error and
    // pushes null.
    if (size > (SQUnsignedInteger)SQ_MAX_STRING_LEN) sq_throw_oom();
    SQUserData *ud = SQUserData::Create(SS(v), (SQInteger)size);
    v->Push(SQObjectPtr(ud));
    // The pointer leads into the userdata object itself, so it is good only as long as something,
    // such as the stack slot just pushed, keeps that object alive.
    return (SQUserPointer)ud->_val;
}
catch (...) {
    sq_api_failed_push(v);
    return nullptr;
}

void sq_newtable(HSQUIRRELVM v) try {
    v->Push(SQObjectPtr(SQTable::Create(SS(v), 0)));
}
SQ_API_CATCH_PUSH(v)

void sq_newtableex(HSQUIRRELVM v, SQInteger initialcapacity) try {
    v->Push(SQObjectPtr(SQTable::Create(SS(v), initialcapacity)));
}
SQ_API_CATCH_PUSH(v)

void sq_newarray(HSQUIRRELVM v, SQInteger size) try {
    v->Push(SQObjectPtr(SQArray::Create(SS(v), size)));
}
SQ_API_CATCH_PUSH(v)

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) try {
    // On this error the values stay where they are and null is pushed in place of the closure, so
    // the stack is still one higher, as after a creation without free variables.
    if (nfreevars > (SQUnsignedInteger)sq_gettop(v)) {  // fewer values than free variables
        sq_throwerror(v, "not enough values for the free variables");
        v->Push(SQObjectPtr());
        return;
    }
    SQNativeClosure *nc = SQNativeClosure::Create(SS(v), func, (SQInteger)nfreevars);
    // Holds a reference to the new closure while the values are moved into it, and is what gets
    // pushed once they are off the stack.
    SQObjectPtr ncp(nc);
    // The order is reversed: after pushing a and then b, nfreevars 2 stores b as free variable 0
    // and a as 1.
    for (SQUnsignedInteger i = 0; i < nfreevars; i++) {  // the top value becomes free variable 0
        nc->_outervalues[i] = v->Top();
        v->Pop();
    }
    v->Push(ncp);
}
SQ_API_CATCH_PUSH(v)

SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask) try {
    // The check applies to the closure on top, so this is called right after sq_newclosure, before
    // anything else is pushed.
    SQObjectPtr &o = stack_get(v, -1);
    if (sqtype(o) != OT_NATIVECLOSURE) return sq_throwerror(v, "native closure expected");
    if (!sq_setnativeparamscheck(_nativeclosure(o), nparamscheck, typemask))
        return sq_throwerror(v, "invalid typemask");
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr &o = stack_get(v, idx);
    if (sqtype(o) != OT_CLOSURE && sqtype(o) != OT_NATIVECLOSURE)
        return sq_throwerror(v, "the target is not a closure");
    SQObjectPtr &env = stack_get(v, -1);
    if (sqtype(env) != OT_TABLE && sqtype(env) != OT_ARRAY && sqtype(env) != OT_CLASS && sqtype(env) != OT_INSTANCE)
        return sq_throwerror(v, "invalid environment");
    SQWeakRef *w = _refcounted(env)->GetWeakRef(sqtype(env));
    SQObjectPtr ret;
    if (sqtype(o) == OT_CLOSURE) {
        SQClosure *c = _closure(o)->Clone();
        ret = c;
        c->_env = w;
    } else {
        SQNativeClosure *c = _nativeclosure(o)->Clone();
        ret = c;
        c->_env = w;
    }
    v->Pop();
    v->Push(ret);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_setclosureroot(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr &c = stack_get(v, idx);
    SQObjectPtr &t = stack_get(v, -1);
    if (sqtype(c) != OT_CLOSURE) return sq_throwerror(v, "closure expected");
    if (sqtype(t) != OT_TABLE) return sq_throwerror(v, "invalid type");
    // The root table is also held weakly, so the closure alone does not keep it alive. Unlike
    // sq_bindenv, this changes the closure in place, and all holders of it see the new root.
    _closure(c)->SetRoot(_table(t)->GetWeakRef(OT_TABLE));
    v->Pop();
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getclosureroot(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr &c = stack_get(v, idx);
    if (sqtype(c) != OT_CLOSURE) return sq_throwerror(v, "closure expected");
    SQClosure *cl = _closure(c);
    // A closure without a root of its own yields null, and the call still succeeds.
    v->Push(cl->_root ? SQObjectPtr(cl->_root->_obj) : SQObjectPtr());
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len) try {
    // A null pointer is not an error: it pushes the script value null, so an optional C string can
    // be passed on directly.
    if (!s) { v->Push(SQObjectPtr()); return; }
    v->Push(SQObjectPtr(SS(v)->Str(s, len)));
}
SQ_API_CATCH_PUSH(v)
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) try {
    v->Push(SQObjectPtr(f));
}
SQ_API_CATCH_PUSH(v)
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) try {
    v->Push(SQObjectPtr(n));
}
SQ_API_CATCH_PUSH(v)
void sq_pushbool(HSQUIRRELVM v, SQBool b) try {
    // A nonzero b becomes true, so 2 and 1 push the same value.
    v->Push(SQObjectPtr(b != 0));
}
SQ_API_CATCH_PUSH(v)
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) try {
    v->Push(SQObjectPtr(p));
}
SQ_API_CATCH_PUSH(v)
void sq_pushnull(HSQUIRRELVM v) try {
    v->Push(SQObjectPtr());
}
SQ_API_CATCH_PUSH(v)
void sq_pushthread(HSQUIRRELVM v, HSQUIRRELVM thread) try {
    v->Push(SQObjectPtr(thread));
}
SQ_API_CATCH_PUSH(v)

// --- inspection ------------------------------------------------------------------------------

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return sqtype(stack_get(v, idx)); }

SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx) try {
    // The object is copied out of its slot, so it stays alive and reachable if script code run by
    // the call changes or grows the stack. Nothing is pushed on failure.
    SQObjectPtr o = stack_get(v, idx), res;
    if (!v->TypeOf(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr &o = stack_get(v, idx);
    // The unit depends on the type: used slots for a table, elements for an array, length for a
    // string, bytes for userdata. Classes and instances report the user-data size set through
    // sq_setclassudsize, not how many members they have.
    switch (sqtype(o)) {
    case OT_STRING: return _string(o)->_len;
    case OT_TABLE: return _table(o)->CountUsed();
    case OT_ARRAY: return _array(o)->Size();
    case OT_USERDATA: return _userdata(o)->_size;
    case OT_INSTANCE: return _instance(o)->_class->_udsize;
    case OT_CLASS: return _class(o)->_udsize;
    default: return sq_throwerror(v, "type not supported");
    }
}
SQ_API_CATCH(v, -1)

// Numbers and bools hash to their integer value, strings as the tables hash them, other
// values by their address.
SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx) try {
    const SQObjectPtr &o = stack_get(v, idx);
    switch (sqtype(o)) {
    case OT_INTEGER: case OT_BOOL: return (SQHash)_integer(o);
    case OT_FLOAT: {
        SQFloat f = _float(o);
        // Converting a float outside the integer range is undefined in C++, hence the test first.
        // NaN fails both comparisons and so takes the raw path too. In range the fraction is
        // dropped: 3.7f hashes to 3, the same as the integer 3.
        if (f > -2147483648.0f && f < 2147483648.0f) return (SQHash)(SQInteger)f;
        return (SQHash)((size_t)_rawval(o) >> 3);  // no integer value to convert to
    }
    case OT_STRING: return sq_hashkey(o);
    case OT_NULL: return 0;
    // Shifting drops the three low bits, which differ little or not at all between aligned
    // addresses and would crowd values into few buckets.
    default: return (SQHash)((size_t)_rawval(o) >> 3);
    }
}
SQ_API_CATCH(v, 0)

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) try {
    GET_TYPED(v, idx, OT_CLASS, o);
    SQClass *b = _class(o)->_base;
    v->Push(b ? SQObjectPtr(b) : SQObjectPtr());
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQBool sq_instanceof(HSQUIRRELVM v) try {
    // the class at -2, the instance on top; otherwise (SQBool)SQ_ERROR with the error set
    SQObjectPtr &cl = stack_get(v, -2);
    SQObjectPtr &inst = stack_get(v, -1);
    // The error value is nonzero, so a plain truth test would read it as a yes. Compare the result
    // with SQTrue.
    if (sqtype(inst) != OT_INSTANCE || sqtype(cl) != OT_CLASS) return (SQBool)sq_throwerror(v, "invalid param type");
    return _instance(inst)->InstanceOf(_class(cl)) ? SQTrue : SQFalse;
}
SQ_API_CATCH(v, (SQBool)SQ_ERROR)

SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx) try {
    // Copied for the same reason as in sq_typeof: the conversion may run script code, and a
    // reference into the stack might not survive that.
    SQObjectPtr o = stack_get(v, idx), res;
    if (!v->ToString(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b) { *b = sq_isfalse(stack_get(v, idx)) ? SQFalse : SQTrue; }

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c) try {
    // On a type mismatch the macro returns before *c is written, so a caller's preset value
    // survives. On success *c points into the string object and lasts only while that string is
    // referenced.
    GET_TYPED(v, idx, OT_STRING, o);
    *c = _stringval(o);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i) try {
    SQObjectPtr &o = stack_get(v, idx);
    // Either numeric type is accepted and converted, so a float can be read as an integer.
    // sq_getbool, by contrast, takes nothing but a real bool.
    if (sq_isnumeric(o)) { *i = tointeger(o); return SQ_OK; }
    return sq_throwerror(v, "wrong argument type");
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f) try {
    SQObjectPtr &o = stack_get(v, idx);
    if (sq_isnumeric(o)) { *f = tofloat(o); return SQ_OK; }
    return sq_throwerror(v, "wrong argument type");
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b) try {
    // No truth conversion happens here: an integer 1 is refused. sq_tobool is the call that
    // accepts every type.
    GET_TYPED(v, idx, OT_BOOL, o);
    *b = _integer(o) ? SQTrue : SQFalse;
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread) try {
    // The handle given out carries no reference of its own, so the thread must stay referenced
    // from somewhere else while the host uses it.
    GET_TYPED(v, idx, OT_THREAD, o);
    *thread = _thread(o);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p) try {
    GET_TYPED(v, idx, OT_USERPOINTER, o);
    *p = _userpointer(o);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag) try {
    GET_TYPED(v, idx, OT_USERDATA, o);
    *p = _userdataval(o);
    // The tag is optional: callers that don't check it pass null.
    if (typetag) *typetag = _userdata(o)->_typetag;
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) try {
    SQObjectPtr &o = stack_get(v, idx);
    // Instances are refused because their tag is read from their class. Setting it on the class
    // covers all of its instances at once.
    switch (sqtype(o)) {
    case OT_USERDATA: _userdata(o)->_typetag = typetag; return SQ_OK;
    case OT_CLASS: _class(o)->_typetag = typetag; return SQ_OK;
    default: return sq_throwerror(v, "invalid object type");
    }
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag) try {
    bool ok;
    SQUserPointer t = TypeTagOf(stack_get(v, idx), ok);
    // *typetag is written only after this test, so it keeps its old value on failure.
    if (!ok) return sq_throwerror(v, "invalid object type");
    *typetag = t;
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
    SQObjectPtr &o = stack_get(v, idx);
    switch (sqtype(o)) {
    case OT_USERDATA: _userdata(o)->_hook = hook; break;
    case OT_INSTANCE:
        // The hook of an instance sits in its native data, as does the user pointer. NativeData
        // can return null, which sq_setinstanceup reports as out of memory, so the result is
        // tested before use.
        if (SQInstance::Native *n = _instance(o)->NativeData()) n->hook = hook;
        break;
    case OT_CLASS: _class(o)->_hook = hook; break;
    default: break;
    }
}

// Reads the hook from the same three types that sq_setreleasehook writes. Null means either that
// no hook is set or that the type has none.
SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &o = stack_get(v, idx);
    switch (sqtype(o)) {
    case OT_USERDATA: return _userdata(o)->_hook;
    case OT_INSTANCE: return _instance(o)->Hook();
    case OT_CLASS: return _class(o)->_hook;
    default: return nullptr;
    }
}

SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) try {
    // The buffer belongs to the shared state, not to v, so all threads of that state use the same
    // one. Treat its content as lost after the next call, and copy what has to last.
    return SS(v)->GetScratchPad(minsize);
}
SQ_API_CATCH(v, nullptr)

SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams, SQUnsignedInteger *nfreevars) try {
    SQObjectPtr &o = stack_get(v, idx);
    if (sqtype(o) == OT_CLOSURE) {
        // For a script closure both numbers come from the compiled prototype, so all closures made
        // from the same function report the same counts.
        SQFunctionProto *p = _closure(o)->_function;
        *nparams = (SQUnsignedInteger)p->_parameters.size();
        *nfreevars = (SQUnsignedInteger)p->_outervalues.size();
        return SQ_OK;
    }
    // A native closure has no parameter list, so its argument check value is reported instead. A
    // negative value there, such as the -2 that loadfile is registered with, arrives in unsigned
    // form and has to be cast back before its sign is tested.
    if (sqtype(o) == OT_NATIVECLOSURE) {
        *nparams = (SQUnsignedInteger)_nativeclosure(o)->_nparamscheck;
        *nfreevars = (SQUnsignedInteger)_nativeclosure(o)->_noutervalues;
        return SQ_OK;
    }
    return sq_throwerror(v, "the object is not a closure");
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr &o = stack_get(v, idx);
    if (sqtype(o) == OT_CLOSURE) { v->Push(SQObjectPtr(_closure(o)->_function->_name)); return SQ_OK; }
    if (sqtype(o) == OT_NATIVECLOSURE) { v->Push(SQObjectPtr(_nativeclosure(o)->_name)); return SQ_OK; }
    return sq_throwerror(v, "the target is not a closure");
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name) try {
    SQObjectPtr &o = stack_get(v, idx);
    if (sqtype(o) != OT_NATIVECLOSURE) return sq_throwerror(v, "the object is not a nativeclosure");
    // The name becomes a string of the shared state, so the caller's buffer need not outlive the
    // call.
    if (name) _nativeclosure(o)->_name = SS(v)->Str(name);
    else _nativeclosure(o)->_name.Null();  // nameless again
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

// --- classes and instances -------------------------------------------------------------------

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) try {
    SQObjectPtr &o = stack_get(v, idx);
    if (sqtype(o) != OT_INSTANCE) return sq_throwerror(v, "the object is not a class instance");
    // Asks the instance for its native data, the block that holds the user pointer and the release
    // hook. Null is taken as a failed allocation.
    SQInstance::Native *n = _instance(o)->NativeData();
    if (!n) return sq_throwerror(v, "out of memory");
    n->up = p;
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag) try {
    SQObjectPtr &o = stack_get(v, idx);
    if (sqtype(o) != OT_INSTANCE) return sq_throwerror(v, "the object is not a class instance");
    SQInstance *inst = _instance(o);
    *p = inst->UserPointer();  // also when the tag does not match, as bindings expect
    if (typetag) {
        SQClass *c = inst->_class;
        while (c && c->_typetag != typetag) c = c->_base;
        if (!c) return sq_throwerror(v, "invalid type tag");
    }
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) try {
    SQObjectPtr &o = stack_get(v, idx);
    if (sqtype(o) != OT_CLASS) return sq_throwerror(v, "the object is not a class");
    // The size has to be settled before the class is locked, as instances are laid out by it.
    if (_class(o)->_locked) return sq_throwerror(v, "the class is locked");
    // The upper limit is the one sq_newuserdata applies, and negative sizes are refused as well.
    if (udsize < 0 || udsize > SQ_MAX_STRING_LEN) return sq_throwerror(v, "invalid size");
    _class(o)->_udsize = udsize;
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) try {
    SQClass *base = nullptr;
    // Keeps the base class referenced after it is popped. base is a bare pointer and would not do
    // so itself.
    SQObjectPtr hold;
    if (hasbase) {
        hold = stack_get(v, -1);
        if (sqtype(hold) != OT_CLASS) return sq_throwerror(v, "invalid base type");
        base = _class(hold);
        // The base is popped before the new class is pushed, so with hasbase set the class takes
        // its slot and the stack height stays the same. A base of the wrong type stays on the
        // stack.
        v->Pop();
    }
    v->Push(SQObjectPtr(SQClass::Create(SS(v), base)));
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) try {
    GET_TYPED(v, idx, OT_CLASS, o);
    // This only builds the instance. The script constructor is not called, so a host that needs it
    // must do that itself.
    v->Push(SQObjectPtr(_class(o)->CreateInstance()));
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) try {
    GET_TYPED(v, idx, OT_CLASS, o);
    SQClass *c = _class(o);
    // Expects the key at -2 and the new attributes on top. Both are copied, since their slots are
    // popped before the old value is pushed.
    SQObjectPtr key = stack_get(v, -2), val = stack_get(v, -1), old;
    // A null key addresses the attributes of the class itself. For a member, the old value is
    // fetched first, which also proves that the member exists, and only then is the new one
    // stored.
    if (sqtype(key) == OT_NULL) {
        old = c->_attributes;
        c->_attributes = val;
    } else if (!c->GetAttributes(key, old) || !c->SetAttributes(key, val)) {
        return sq_throwerror(v, "wrong index");
    }
    // Only success gets here: key and value are replaced by the old attributes. After "wrong
    // index" both are still on the stack.
    v->Pop(2);
    v->Push(old);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) try {
    GET_TYPED(v, idx, OT_CLASS, o);
    SQClass *c = _class(o);
    // key refers to the stack slot itself, so the lookup has to be finished before the pop below.
    SQObjectPtr &key = stack_get(v, -1);
    SQObjectPtr attrs;
    if (sqtype(key) == OT_NULL) attrs = c->_attributes;
    else if (!c->GetAttributes(key, attrs)) return sq_throwerror(v, "wrong index");
    v->Pop();
    v->Push(attrs);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) try {
    GET_TYPED(v, idx, OT_INSTANCE, o);
    v->Push(SQObjectPtr(_instance(o)->_class));
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

void sq_weakref(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr o = stack_get(v, idx);
    // Only reference-counted objects can have a weak reference. Other values are pushed as they
    // are: the integer 5 gives 5 again.
    if (ISREFCOUNTED(sqtype(o))) v->Push(SQObjectPtr(_refcounted(o)->GetWeakRef(sqtype(o))));
    else v->Push(o);
}
SQ_API_CATCH_PUSH(v)

SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) try {
    SQSharedState *ss = SS(v);
    // Integers and floats share one delegate table, and so do script and native closures. A change
    // made to the pushed table therefore shows for both types of the pair. Types not listed, such
    // as bool and null, are an error.
    switch (t) {
    case OT_TABLE: v->Push(ss->_table_default_delegate); break;
    case OT_ARRAY: v->Push(ss->_array_default_delegate); break;
    case OT_STRING: v->Push(ss->_string_default_delegate); break;
    case OT_INTEGER: case OT_FLOAT: v->Push(ss->_number_default_delegate); break;
    case OT_GENERATOR: v->Push(ss->_generator_default_delegate); break;
    case OT_CLOSURE: case OT_NATIVECLOSURE: v->Push(ss->_closure_default_delegate); break;
    case OT_THREAD: v->Push(ss->_thread_default_delegate); break;
    case OT_CLASS: v->Push(ss->_class_default_delegate); break;
    case OT_INSTANCE: v->Push(ss->_instance_default_delegate); break;
    case OT_WEAKREF: v->Push(ss->_weakref_default_delegate); break;
    default: return sq_throwerror(v, "the type doesn't have a default delegate");
    }
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

static SQClass *HandleClass(const SQObject &o) {
    // Lets the handle functions take a class or one of its instances alike. Null means the value
    // is neither.
    if (sqtype(o) == OT_CLASS) return _class(o);
    if (sqtype(o) == OT_INSTANCE) return _instance(o)->_class;
    return nullptr;
}

SQRESULT sq_getmemberhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle) try {
    SQClass *c = HandleClass(stack_get(v, idx));
    if (!c) return sq_throwerror(v, "wrong type");
    SQObjectPtr key = stack_get(v, -1), pos;
    // The member table maps a name to a packed position, which holds both the kind of member and
    // its index.
    if (!c->_members->Get(key, pos)) return sq_throwerror(v, "wrong index");
    // The handle stores just that kind and index, not the class. It therefore makes sense only for
    // the class it was taken from and others with the same layout, and HandleSlot can check no
    // more than the range.
    handle->_static = _isfield(pos) ? SQFalse : SQTrue;
    handle->_index = _member_idx(pos);
    // The name is popped on success only; after either error it is still on top.
    v->Pop();
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

// The slot a member handle designates on a class or an instance, or null if it is out of range.
static SQObjectPtr *HandleSlot(const SQObject &self, const HSQMEMBERHANDLE *h) {
    SQClass *c = HandleClass(self);
    // The negative test must come before the cast below, where -1 would turn into a very large
    // index.
    if (!c || h->_index < 0) return nullptr;
    size_t i = (size_t)h->_index;
    // Methods and static members live in the class, so even through an instance the handle reaches
    // the slot shared by all instances.
    if (h->_static) return i < c->_methods.size() ? &c->_methods[i].val : nullptr;
    // A field of an instance is its own value. The same handle used on the class reaches the
    // default value instead.
    if (sqtype(self) == OT_INSTANCE) {
        SQInstance *inst = _instance(self);
        return h->_index < inst->_nvalues ? &inst->_values[i] : nullptr;
    }
    return i < c->_defaultvalues.size() ? &c->_defaultvalues[i].val : nullptr;
}

SQRESULT sq_getbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle) try {
    // The pointer leads straight into the object's storage, so no name lookup and no metamethod is
    // involved.
    SQObjectPtr *slot = HandleSlot(stack_get(v, idx), handle);
    if (!slot) return sq_throwerror(v, "wrong index");
    // sq_realval follows a weak reference to its target, so the host sees the object and not the
    // reference stored in the slot.
    v->Push(SQObjectPtr(sq_realval(*slot)));
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_setbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle) try {
    SQObjectPtr *slot = HandleSlot(stack_get(v, idx), handle);
    if (!slot) return sq_throwerror(v, "wrong index");
    *slot = stack_get(v, -1);
    // The value is popped only after it has been stored. With a bad handle it stays on the stack.
    v->Pop();
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

// --- roots -----------------------------------------------------------------------------------

void sq_pushroottable(HSQUIRRELVM v) try {
    v->Push(v->_roottable);
}
SQ_API_CATCH_PUSH(v)
void sq_pushregistrytable(HSQUIRRELVM v) try {
    v->Push(SS(v)->_registry);
}
SQ_API_CATCH_PUSH(v)
void sq_pushconsttable(HSQUIRRELVM v) try {
    v->Push(SS(v)->_consts);
}
SQ_API_CATCH_PUSH(v)

SQRESULT sq_setroottable(HSQUIRRELVM v) try {
    SQObjectPtr &o = stack_get(v, -1);
    // Null is accepted here, which leaves the VM without a root table. sq_setconsttable insists on
    // a table.
    if (sqtype(o) != OT_TABLE && sqtype(o) != OT_NULL) return sq_throwerror(v, "invalid type");
    // The root table belongs to this VM alone, unlike the registry and the constants, which sit in
    // the shared state.
    v->_roottable = o;
    v->Pop();
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_setconsttable(HSQUIRRELVM v) try {
    SQObjectPtr &o = stack_get(v, -1);
    if (sqtype(o) != OT_TABLE) return sq_throwerror(v, "invalid type, expected table");
    // This replaces the constants for all threads of the shared state, not just for v.
    SS(v)->_consts = o;
    v->Pop();
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

// --- slots -----------------------------------------------------------------------------------

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) try {
    // idx is resolved while key and value are still on the stack. A table directly below them is
    // at -3, which is what the I/O library passes when it registers its functions.
    SQObjectPtr self = stack_get(v, idx);
    if (sqtype(self) != OT_TABLE && sqtype(self) != OT_CLASS) return sq_throwerror(v, "invalid parameter type");
    SQObjectPtr key = stack_get(v, -2), val = stack_get(v, -1);
    // This error and the type error above leave key and value on the stack. Once NewSlot has been
    // tried, both are popped whether it succeeded or not.
    if (sqtype(key) == OT_NULL) return sq_throwerror(v, "null is not a valid key");
    bool ok = v->NewSlot(self, key, val, bstatic != 0);
    v->Pop(2);
    return ok ? SQ_OK : SQ_ERROR;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) try {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = stack_get(v, -1), res;
    if (sqtype(key) == OT_NULL) return sq_throwerror(v, "null is not a valid key");
    if (!v->DeleteSlot(self, key, res)) return SQ_ERROR;  // the key stays, as in the reference
    v->Pop();
    if (pushval) v->Push(res);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = stack_get(v, -2), val = stack_get(v, -1);
    if (!v->Set(self, key, val, -1)) return SQ_ERROR;  // key and value stay, as in the reference
    v->Pop(2);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = stack_get(v, -1), res;
    bool ok = v->Get(self, key, res, 0, -1);
    // The key goes before the result is looked at, so a failed lookup leaves the stack one lower,
    // and a successful one leaves the value in the key's place.
    v->Pop();
    if (!ok) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = stack_get(v, -1), res;
    bool found = false;
    // Goes straight to each container's own lookup, so delegates and metamethods play no part.
    // sq_get is the call that honours them.
    switch (sqtype(self)) {
    case OT_TABLE: found = _table(self)->Get(key, res); break;
    case OT_CLASS: found = _class(self)->Get(key, res); break;
    case OT_INSTANCE: found = _instance(self)->Get(key, res); break;
    case OT_ARRAY:
        // Float indexes are accepted and converted to an integer. Anything else is refused after
        // popping the key, as on the other exits.
        if (!sq_isnumeric(key)) { v->Pop(); return sq_throwerror(v, "invalid index type for an array"); }
        found = _array(self)->Get(tointeger(key), res);
        break;
    default:
        v->Pop();
        return sq_throwerror(v, "rawget works only on array/table/instance and class");
    }
    v->Pop();
    // A missing key is an error, while a key that holds null succeeds and pushes null, so the two
    // can be told apart.
    if (!found) return sq_throwerror(v, "the index doesn't exist");
    v->Push(res);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

// On failure key and value stay on the stack, as in the reference.
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = stack_get(v, -2), val = stack_get(v, -1);
    if (sqtype(key) == OT_NULL) return sq_throwerror(v, "null key");
    switch (sqtype(self)) {
    case OT_TABLE: _table(self)->NewSlot(key, val); break;
    case OT_CLASS: _class(self)->NewSlot(SS(v), key, val, false); break;  // locked: silently kept
    case OT_INSTANCE:
        if (!_instance(self)->Set(key, val)) return sq_throwerror(v, "the index doesn't exist");
        break;
    case OT_ARRAY:
        if (!sq_isnumeric(key)) return sq_throwerror(v, "invalid index type for an array");
        if (!_array(self)->Set(tointeger(key), val)) return sq_throwerror(v, "index out of range");
        break;
    default: return sq_throwerror(v, "rawset works only on array/table/class and instance");
    }
    v->Pop(2);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) try {
    SQObjectPtr self = stack_get(v, idx);
    // This is the one error raised before the pop, so the key is still on the stack after it.
    if (sqtype(self) != OT_TABLE) return sq_throwerror(v, "rawdeleteslot works only on tables");
    SQObjectPtr key = stack_get(v, -1), old;
    v->Pop();
    if (sqtype(key) == OT_NULL) return sq_throwerror(v, "null key");
    // The result is ignored on purpose of the null default: for a missing key old stays null, the
    // removal has nothing to do, and the call succeeds, pushing null if pushval is set.
    _table(self)->Get(key, old);
    _table(self)->Remove(key);
    if (pushval) v->Push(old);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

static SQRESULT NewMember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic, bool raw) {
    SQObjectPtr self = stack_get(v, idx);
    if (sqtype(self) != OT_CLASS) return sq_throwerror(v, "new member only works with classes");
    // Expects name, value and attributes pushed in that order. None of them is popped when the
    // class or the name is refused; after NewSlotA all three are.
    SQObjectPtr key = stack_get(v, -3), val = stack_get(v, -2), attrs = stack_get(v, -1);
    if (sqtype(key) == OT_NULL) return sq_throwerror(v, "null key");
    bool ok = v->NewSlotA(self, key, val, attrs, bstatic != 0, raw);
    v->Pop(3);
    return ok ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) try {
    // Differs from sq_rawnewmember only in the last flag, which is handed on to NewSlotA.
    return NewMember(v, idx, bstatic, false);
}
SQ_API_CATCH(v, SQ_ERROR)
SQRESULT sq_rawnewmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) try {
    return NewMember(v, idx, bstatic, true);
}
SQ_API_CATCH(v, SQ_ERROR)

// --- arrays ----------------------------------------------------------------------------------

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) try {
    GET_TYPED(v, idx, OT_ARRAY, o);
    // Keeps the array referenced until the end of the call. o is just a name for a stack slot,
    // which a pop can clear.
    SQObjectPtr arr = o;
    _array(arr)->Append(stack_get(v, -1));
    v->Pop();
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) try {
    GET_TYPED(v, idx, OT_ARRAY, o);
    SQObjectPtr arr = o;
    SQArray *a = _array(arr);
    SQObjectPtr last;
    // An empty array is an error, and nothing is pushed even with pushval set.
    if (!a->Pop(last)) return sq_throwerror(v, "empty array");
    // An element stored as a weak reference is pushed as the object it refers to.
    if (pushval) v->Push(SQObjectPtr(sq_realval(last)));
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) try {
    GET_TYPED(v, idx, OT_ARRAY, o);
    // Tested here so that Resize is only ever asked for zero or more elements.
    if (newsize < 0) return sq_throwerror(v, "negative size");
    _array(o)->Resize(newsize);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) try {
    GET_TYPED(v, idx, OT_ARRAY, o);
    _array(o)->Reverse();
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) try {
    GET_TYPED(v, idx, OT_ARRAY, o);
    // The array does the range check itself and reports an index outside it by returning false.
    if (!_array(o)->Remove(itemidx)) return sq_throwerror(v, "index out of range");
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) try {
    GET_TYPED(v, idx, OT_ARRAY, o);
    SQObjectPtr arr = o;
    // The outcome is kept so that the value can be popped either way. After "index out of range"
    // it is gone from the stack as well.
    bool ok = _array(arr)->Insert(destpos, stack_get(v, -1));
    v->Pop();
    return ok ? SQ_OK : sq_throwerror(v, "index out of range");
}
SQ_API_CATCH(v, SQ_ERROR)

// --- delegates, clones, free variables, iteration ---------------------------------------------

SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr mt = stack_get(v, -1);
    if (sqtype(self) != OT_TABLE && sqtype(self) != OT_USERDATA) return sq_throwerror(v, "wrong type");
    // Null is allowed as the delegate and removes the current one.
    if (sqtype(mt) != OT_TABLE && sqtype(mt) != OT_NULL) return sq_throwerror(v, "wrong type");
    // A table that reached itself through its delegates would make lookups go round for ever, so
    // such a link is refused. The delegate then stays on the stack.
    if (!_delegable(self)->SetDelegate(sqtype(mt) == OT_TABLE ? _table(mt) : nullptr))
        return sq_throwerror(v, "delagate cycle");  // the text of table.setdelegate(), the reference's
    v->Pop();
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr &self = stack_get(v, idx);
    if (sqtype(self) != OT_TABLE && sqtype(self) != OT_USERDATA) return sq_throwerror(v, "wrong type");
    SQTable *d = _delegable(self)->_delegate;
    // An object without a delegate gives null and SQ_OK, not an error.
    v->Push(d ? SQObjectPtr(d) : SQObjectPtr());
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) try {
    // The source is copied out of its slot because cloning can call a script metamethod. The clone
    // is pushed on top and the source stays where it was.
    SQObjectPtr o = stack_get(v, idx), res;
    if (!v->Clone(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) try {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr val = stack_get(v, -1);
    if (sqtype(self) == OT_CLOSURE) {
        SQClosure *c = _closure(self);
        if (nval >= c->_function->_outervalues.size()) return sq_throwerror(v, "invalid free var index");
        SQObjectPtr &ov = c->Outers()[nval];
        // A captured variable is reached through an outer object, so the write goes to the
        // variable itself, and other closures sharing it see the new value. Without one, the value
        // is stored in this closure alone.
        if (sqtype(ov) == OT_OUTER) *_outer(ov)->_valptr = val;
        else ov = val;
    } else if (sqtype(self) == OT_NATIVECLOSURE) {
        SQNativeClosure *c = _nativeclosure(self);
        if (nval >= (SQUnsignedInteger)c->_noutervalues) return sq_throwerror(v, "invalid free var index");
        // Native closures keep their free variables directly. The index follows sq_newclosure,
        // where 0 is the value that was on top.
        c->_outervalues[nval] = val;
    } else {
        return sq_throwerror(v, "invalid closure");
    }
    v->Pop();
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) try {
    SQObjectPtr self = stack_get(v, idx);
    if (sqtype(self) == OT_CLOSURE) {
        SQClosure *c = _closure(self);
        SQFunctionProto *p = c->_function;
        // Past the last variable the result is null with nothing pushed and no error set, so a
        // host can count nval up from 0 until it gets null.
        if (nval >= p->_outervalues.size()) return nullptr;
        const SQObjectPtr &ov = c->Outers()[nval];
        // Pushes the current value of the variable, not the outer object that leads to it.
        v->Push(sqtype(ov) == OT_OUTER ? SQObjectPtr(*_outer(ov)->_valptr) : ov);
        const SQObjectPtr &name = p->_outervalues[nval]._name;
        // A variable without a name gives an empty string, since null would tell the caller that
        // no value was pushed.
        return sqtype(name) == OT_STRING ? _stringval(name) : "";
    }
    if (sqtype(self) == OT_NATIVECLOSURE) {
        SQNativeClosure *c = _nativeclosure(self);
        if (nval >= (SQUnsignedInteger)c->_noutervalues) return nullptr;
        v->Push(c->_outervalues[nval]);
        return "@NATIVE";
    }
    return nullptr;
}
SQ_API_CATCH(v, nullptr)

SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr o = stack_get(v, idx);
    SQObjectPtr refpos = stack_get(v, -1), key, val;
    SQInteger r = -2;  // -2: not iterable
    switch (sqtype(o)) {
    case OT_TABLE: r = _table(o)->Next(false, refpos, key, val); break;
    case OT_ARRAY: r = _array(o)->Next(refpos, key, val); break;
    case OT_STRING: r = _string(o)->Next(refpos, key, val); break;
    case OT_CLASS: r = _class(o)->Next(refpos, key, val); break;
    case OT_USERDATA:
        if (!_userdata(o)->_delegate) break;
        [[fallthrough]];
    case OT_INSTANCE:  // through _nexti and _get, as foreach does
        if (v->NextByMetaMethod(o, refpos, key, val) != 0) return SQ_ERROR;  // the end, or an error
        stack_get(v, -1) = key;
        v->Push(key);
        v->Push(val);
        return SQ_OK;
    default: break;
    }
    if (r == -2) {
        v->Raise_Error("cannot iterate %s", sq_typename(o));
        return SQ_ERROR;
    }
    if (r < 0) return SQ_ERROR;
    stack_get(v, -1) = SQObjectPtr(r);
    v->Push(key);
    v->Push(val);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) try {
    SQObjectPtr &o = stack_get(v, idx);
    if (sqtype(o) != OT_WEAKREF) return sq_throwerror(v, "the object must be a weakref");
    // Pushes the target itself. The weak reference stays in its slot.
    v->Push(SQObjectPtr(_weakref(o)->_obj));
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) try {
    // The copy keeps the container alive while its elements are released, which may run release
    // hooks.
    SQObjectPtr o = stack_get(v, idx);
    switch (sqtype(o)) {
    case OT_TABLE: _table(o)->Clear(); return SQ_OK;
    case OT_ARRAY: _array(o)->Clear(); return SQ_OK;
    default: return sq_throwerror(v, "clear only works on table and array");
    }
}
SQ_API_CATCH(v, SQ_ERROR)

// --- raw object handles ----------------------------------------------------------------------

SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po) try {
    *po = stack_get(v, idx);
    // The handle copied out is plain and counts no reference. A host that keeps it beyond the life
    // of the stack slot has to call sq_addref on it.
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) try {
    v->Push(SQObjectPtr(obj));
}
SQ_API_CATCH_PUSH(v)

// Host references live in a table of the shared state (object -> count), a GC root.
void sq_addref(HSQUIRRELVM v, HSQOBJECT *po) try {
    // Numbers, bools and the like are stored in the handle itself, so there is nothing to keep
    // alive.
    if (!ISREFCOUNTED(sqtype(*po))) return;
    SQTable *refs = _table(SS(v)->_refs_table);
    SQObjectPtr key(*po), n;
    // An object not yet in the table starts from 0. Two calls store 1 and then 2, and it then
    // takes two calls of sq_release to let go.
    SQInteger count = refs->Get(key, n) ? _integer(n) : 0;
    refs->NewSlot(key, SQObjectPtr(count + 1));
}
SQ_API_CATCH_VOID(v)

// The handle is left as it is, also after its last reference (as in the reference): the object
// may still be alive elsewhere. Lookups take no count of the handle's object.
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po) try {
    if (!ISREFCOUNTED(sqtype(*po))) return SQTrue;
    SQTable *refs = _table(SS(v)->_refs_table);
    SQObjectPtr *n = refs->Find(*po);
    if (!n) return SQTrue;
    SQInteger count = _integer(*n) - 1;
    if (count > 0) {
        *n = SQObjectPtr(count);
        return SQFalse;
    }
    refs->Remove(SQObjectPtr(*po));
    return SQTrue;
}
SQ_API_CATCH(v, SQFalse)

SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT *po) {
    if (!ISREFCOUNTED(sqtype(*po))) return 0;
    const SQObjectPtr *n = _table(SS(v)->_refs_table)->Find(*po);
    return n ? (SQUnsignedInteger)_integer(*n) : 0;
}

// The count of the object's own references (the VM's and the host's together).
SQUnsignedInteger sq_getvmrefcount(HSQUIRRELVM, const HSQOBJECT *po) {
    return ISREFCOUNTED(sqtype(*po)) ? _refcounted(*po)->_uiRef : 0;
}

void sq_resetobject(HSQOBJECT *po) {
    // The type is what makes the handle null. No reference is released here, so a handle passed to
    // sq_addref needs sq_release instead.
    po->_type = OT_NULL;
    po->_unVal.pUserPointer = nullptr;
}

const SQChar *sq_objtostring(const HSQOBJECT *o) { return sqtype(*o) == OT_STRING ? _stringval(*o) : nullptr; }

// Only a real bool that is true counts. An integer 1 gives SQFalse here, though sq_tobool applies
// the script's rules of truth.
SQBool sq_objtobool(const HSQOBJECT *o) { return sqtype(*o) == OT_BOOL && _integer(*o) ? SQTrue : SQFalse; }

// Anything not numeric gives 0, which cannot be told from a real 0 without testing the type first.
SQInteger sq_objtointeger(const HSQOBJECT *o) { return sq_isnumeric(*o) ? tointeger(*o) : 0; }

SQFloat sq_objtofloat(const HSQOBJECT *o) { return sq_isnumeric(*o) ? tofloat(*o) : SQFloat(0); }

SQUserPointer sq_objtouserpointer(const HSQOBJECT *o) {
    return sqtype(*o) == OT_USERPOINTER ? _userpointer(*o) : nullptr;
}

SQRESULT sq_getobjtypetag(const HSQOBJECT *o, SQUserPointer *typetag) {
    bool ok;
    SQUserPointer t = TypeTagOf(*o, ok);
    // There is no VM to record a message in, so the return code is all the caller gets, and
    // *typetag is left unwritten.
    if (!ok) return SQ_ERROR;
    *typetag = t;
    return SQ_OK;
}

// --- GC and memory ---------------------------------------------------------------------------

SQInteger sq_collectgarbage(HSQUIRRELVM v) try {
    return SS(v)->CollectGarbage(v);
}
SQ_API_CATCH(v, -1)

SQRESULT sq_resurrectunreachable(HSQUIRRELVM v) try {
    SQObjectPtr arr;
    // The outcome is handed back through arr and pushed in either case, so on success the stack is
    // one value higher.
    SS(v)->ResurrectUnreachable(v, arr);
    v->Push(arr);
    return SQ_OK;
}
SQ_API_CATCH(v, SQ_ERROR)

void *sq_malloc(SQUnsignedInteger size) { return std::malloc((size_t)size); }

// The old size is not needed, as the C runtime keeps track of it. When realloc fails for a nonzero
// size it returns null and the old block is still valid, so keep p until the result has been
// checked.
void *sq_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger newsize) { return std::realloc(p, (size_t)newsize); }

// Blocks passed here must come from sq_malloc or sq_realloc, which use the same C runtime heap. A
// null p does nothing.
void sq_free(void *p, SQUnsignedInteger) { std::free(p); }
