// Value model of the engine: tagged values, reference counting, and the heap objects.
//
// Every heap value is reference counted (SQRefCounted). Values that can take part in
// reference cycles are also SQCollectable: they sit on the shared state's GC chain so that
// collectgarbage() can find and break unreachable cycles. Weak references are nulled the
// moment the last strong reference goes away.
#pragma once

#include <squirrel.h>

#include "bytecode/opcodes.h"
#include "objects/invariants.h"
#include "objects/refcounted.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

struct SQSharedState;
struct SQVM;

// Metamethod slots, in the order of SQSharedState::_metamethodnames.
enum SQMetaMethod {
    MT_ADD = 0, MT_SUB, MT_MUL, MT_DIV, MT_UNM, MT_MODULO, MT_SET, MT_GET, MT_TYPEOF, MT_NEXTI,
    MT_CMP, MT_CALL, MT_CLONED, MT_NEWSLOT, MT_DELSLOT, MT_TOSTRING, MT_NEWMEMBER, MT_INHERITED,
    MT_LAST
};

// Limits that turn absurd requests into script errors instead of crashes.
constexpr SQInteger SQ_MAX_ARRAY_SIZE = SQInteger(1) << ((sizeof(void *) == 8) ? 31 : 26);
constexpr SQInteger SQ_MAX_STRING_LEN = SQInteger(1) << ((sizeof(void *) == 8) ? 31 : 28);

// Thrown (as std::bad_alloc) when an allocation fails or a requested size exceeds the limits;
// the VM turns it into the script error "out of memory".
[[noreturn]] void sq_throw_oom();

struct SQWeakRef final : SQRefCounted {
    SQObject _obj;  // the referent; OT_NULL once it died
    void Release() override;
};

// The value a container slot yields: a stored weak reference reads as its referent.
inline const SQObject &sq_realval(const SQObject &o) {
    return o._type == OT_WEAKREF ? o._unVal.pWeakRef->_obj : o;
}

inline SQObjectType sq_rawtype(const SQObject &o) { return o._type; }

// One count more / less on a value's object, if it has one (SQObjectPtr's copies).
SQ_REFINLINE void sq_objaddref(SQObjectType type, const SQObjectValue &unval) {
    if (ISREFCOUNTED(type)) sq_refinc(unval.pRefCounted);
}
SQ_REFINLINE void sq_objrelease(SQObjectType type, const SQObjectValue &unval) {
    if (ISREFCOUNTED(type)) sq_refdec(unval.pRefCounted);
}

// Accessors in the style of the C API's SQObject.
#define sqtype(o) ((o)._type)
#define _integer(o) ((o)._unVal.nInteger)
#define _float(o) ((o)._unVal.fFloat)
#define _string(o) ((o)._unVal.pString)
#define _table(o) ((o)._unVal.pTable)
#define _array(o) ((o)._unVal.pArray)
#define _closure(o) ((o)._unVal.pClosure)
#define _nativeclosure(o) ((o)._unVal.pNativeClosure)
#define _generator(o) ((o)._unVal.pGenerator)
#define _userdata(o) ((o)._unVal.pUserData)
#define _userpointer(o) ((o)._unVal.pUserPointer)
#define _thread(o) ((o)._unVal.pThread)
#define _funcproto(o) ((o)._unVal.pFunctionProto)
#define _class(o) ((o)._unVal.pClass)
#define _instance(o) ((o)._unVal.pInstance)
#define _delegable(o) ((SQDelegable *)(o)._unVal.pDelegable)
#define _weakref(o) ((o)._unVal.pWeakRef)
#define _outer(o) ((o)._unVal.pOuter)
#define _refcounted(o) ((o)._unVal.pRefCounted)
#define _rawval(o) ((o)._unVal.raw)
#define _stringval(o) ((o)._unVal.pString->_val)
#define _userdataval(o) ((SQUserPointer)((o)._unVal.pUserData->_val))

#define tofloat(num) ((sqtype(num) == OT_INTEGER) ? (SQFloat)_integer(num) : _float(num))
// A float converts as the target's own instruction does, without undefined behaviour for NaN
// and values out of range (baselib/number_delegate.cpp).
SQInteger sqb_float_to_int(SQFloat f);
#define tointeger(num) ((sqtype(num) == OT_FLOAT) ? sqb_float_to_int(_float(num)) : _integer(num))

// A strong reference to any value.
struct SQObjectPtr : public SQObject {
    SQObjectPtr() { _type = OT_NULL; _unVal.pUserPointer = nullptr; }
    SQObjectPtr(const SQObjectPtr &o) { _type = o._type; _unVal = o._unVal; sq_objaddref(_type, _unVal); }
    SQObjectPtr(SQObjectPtr &&o) noexcept {
        _type = o._type; _unVal = o._unVal;
        o._type = OT_NULL; o._unVal.pUserPointer = nullptr;
    }
    SQObjectPtr(const SQObject &o) { _type = o._type; _unVal = o._unVal; sq_objaddref(_type, _unVal); }
#define SQ_OBJPTR_CTOR(T, OT, field) \
    SQObjectPtr(T *x) { _type = OT; _unVal.pUserPointer = nullptr; _unVal.field = x; sq_objaddref(_type, _unVal); }
    SQ_OBJPTR_CTOR(struct SQTable, OT_TABLE, pTable)
    SQ_OBJPTR_CTOR(struct SQClass, OT_CLASS, pClass)
    SQ_OBJPTR_CTOR(struct SQInstance, OT_INSTANCE, pInstance)
    SQ_OBJPTR_CTOR(struct SQArray, OT_ARRAY, pArray)
    SQ_OBJPTR_CTOR(struct SQClosure, OT_CLOSURE, pClosure)
    SQ_OBJPTR_CTOR(struct SQNativeClosure, OT_NATIVECLOSURE, pNativeClosure)
    SQ_OBJPTR_CTOR(struct SQOuter, OT_OUTER, pOuter)
    SQ_OBJPTR_CTOR(struct SQGenerator, OT_GENERATOR, pGenerator)
    SQ_OBJPTR_CTOR(struct SQString, OT_STRING, pString)
    SQ_OBJPTR_CTOR(struct SQUserData, OT_USERDATA, pUserData)
    SQ_OBJPTR_CTOR(struct SQWeakRef, OT_WEAKREF, pWeakRef)
    SQ_OBJPTR_CTOR(struct SQVM, OT_THREAD, pThread)
    SQ_OBJPTR_CTOR(struct SQFunctionProto, OT_FUNCPROTO, pFunctionProto)
#undef SQ_OBJPTR_CTOR
    explicit SQObjectPtr(SQInteger i) { _type = OT_INTEGER; _unVal.pUserPointer = nullptr; _unVal.nInteger = i; }
    explicit SQObjectPtr(SQFloat f) { _type = OT_FLOAT; _unVal.pUserPointer = nullptr; _unVal.fFloat = f; }
    explicit SQObjectPtr(bool b) { _type = OT_BOOL; _unVal.pUserPointer = nullptr; _unVal.nInteger = b ? 1 : 0; }
    explicit SQObjectPtr(SQUserPointer p) { _type = OT_USERPOINTER; _unVal.pUserPointer = p; }
    ~SQObjectPtr() { sq_objrelease(_type, _unVal); }

    SQ_REFINLINE SQObjectPtr &operator=(const SQObjectPtr &o) {
        SQObjectType tOld = _type; SQObjectValue vOld = _unVal;
        _type = o._type; _unVal = o._unVal;
        sq_objaddref(_type, _unVal);
        sq_objrelease(tOld, vOld);
        return *this;
    }
    SQ_REFINLINE SQObjectPtr &operator=(SQObjectPtr &&o) noexcept {
        if (this != &o) {
            SQObjectType tOld = _type; SQObjectValue vOld = _unVal;
            _type = o._type; _unVal = o._unVal;
            o._type = OT_NULL; o._unVal.pUserPointer = nullptr;
            sq_objrelease(tOld, vOld);
        }
        return *this;
    }
    SQ_REFINLINE SQObjectPtr &operator=(const SQObject &o) {
        SQObjectType tOld = _type; SQObjectValue vOld = _unVal;
        _type = o._type; _unVal = o._unVal;
        sq_objaddref(_type, _unVal);
        sq_objrelease(tOld, vOld);
        return *this;
    }
    // NOTE: assignment from each object pointer; without these, `p = SQTable::Create(...)` would
    // silently pick operator=(bool). Other pointer types do not convert.
#define SQ_OBJPTR_ASSIGN(T) \
    SQObjectPtr &operator=(T *x) { return *this = SQObjectPtr(x); }
    SQ_OBJPTR_ASSIGN(struct SQTable)
    SQ_OBJPTR_ASSIGN(struct SQClass)
    SQ_OBJPTR_ASSIGN(struct SQInstance)
    SQ_OBJPTR_ASSIGN(struct SQArray)
    SQ_OBJPTR_ASSIGN(struct SQClosure)
    SQ_OBJPTR_ASSIGN(struct SQNativeClosure)
    SQ_OBJPTR_ASSIGN(struct SQOuter)
    SQ_OBJPTR_ASSIGN(struct SQGenerator)
    SQ_OBJPTR_ASSIGN(struct SQString)
    SQ_OBJPTR_ASSIGN(struct SQUserData)
    SQ_OBJPTR_ASSIGN(struct SQWeakRef)
    SQ_OBJPTR_ASSIGN(struct SQVM)
    SQ_OBJPTR_ASSIGN(struct SQFunctionProto)
#undef SQ_OBJPTR_ASSIGN
    template <class T> SQObjectPtr &operator=(T *) = delete;
    // Scalar assignment without a temporary: the new value is written once, the old one
    // released afterwards only when it holds a count.
    SQObjectPtr &operator=(SQInteger i) {
        SQObjectValue v; v.raw = 0; v.nInteger = i;
        return SetUncounted(OT_INTEGER, v);
    }
    SQObjectPtr &operator=(SQFloat f) {
        SQObjectValue v; v.raw = 0; v.fFloat = f;
        return SetUncounted(OT_FLOAT, v);
    }
    SQObjectPtr &operator=(bool b) {
        SQObjectValue v; v.raw = 0; v.nInteger = b ? 1 : 0;
        return SetUncounted(OT_BOOL, v);
    }
    void Null() {
        SQObjectValue v; v.raw = 0;
        SetUncounted(OT_NULL, v);
    }

private:
    // Stores a value that holds no count: written once, the old value released afterwards
    // only when it held one.
    SQ_REFINLINE SQObjectPtr &SetUncounted(SQObjectType t, SQObjectValue v) {
        SQObjectType tOld = _type; SQRefCounted *rOld = _unVal.pRefCounted;
        _type = t; _unVal = v;
        if (ISREFCOUNTED(tOld)) sq_refdec(rOld);
        return *this;
    }
};

inline bool sq_isfalse(const SQObject &o) {
    switch (sqtype(o)) {
    case OT_NULL: return true;
    case OT_INTEGER: case OT_BOOL: return _integer(o) == 0;
    case OT_FLOAT: return _float(o) == SQFloat(0);
    case OT_USERPOINTER: return _userpointer(o) == nullptr;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Garbage-collection support.

struct SQCollectable : SQRefCounted {
    SQCollectable *_gcnext = nullptr;
    SQCollectable *_gcprev = nullptr;
    SQSharedState *_sharedstate = nullptr;
    // Adds to / removes from the shared state's chain of collectables.
    void AddToChain(SQSharedState *ss);
    void RemoveFromChain();
    // Marks every value this object refers to (SQSharedState::MarkObject on each).
    virtual void Mark() = 0;
    // Drops every reference the object holds (used to break unreachable cycles).
    virtual void Finalize() = 0;
    virtual SQObjectType GetType() = 0;
    // Runs the destructor and frees the memory (objects allocated with a trailing block override it).
    virtual void Destroy() { delete this; }
};

// What Release() of a collectable does when the count reaches zero: unlinks it from the GC chain
// and frees it through Destroy(). Frees triggered while another is in progress are queued, so
// releasing a deeply nested structure never recurses on the C stack.
void sq_delete_collectable(SQCollectable *o);

// ---------------------------------------------------------------------------------------------
// Strings: immutable, interned in the shared state's string table (equal text <=> same object).

SQHash sq_hashstring(const SQChar *s, size_t len);

struct SQString final : SQRefCounted {
    // The hash sits right after the reference count, which a lookup has just changed: both are
    // in one cache line.
    mutable SQHash _hash;   // see Hash()
    SQInteger _len;
    SQSharedState *_sharedstate;
    uint32_t _ihash;        // the intern table's hash (never 0)
    SQChar _val[1];         // _len bytes followed by a NUL
    // The hash tables place this string by (sq_hashstring), computed on first use: most strings
    // a script builds never become keys. 0 until then (a string whose hash is 0 computes it
    // every time).
    SQHash Hash() const {
        SQHash h = _hash;
        if (!h) h = _hash = sq_hashstring(_val, (size_t)_len);
        return h;
    }
    static SQString *Create(SQSharedState *ss, const SQChar *s, SQInteger len = -1);
    void Release() override;
    // Iteration over the characters: next index after refpos (-1 at the end), key = index, val = char.
    SQInteger Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
};

// ---------------------------------------------------------------------------------------------
// Tables: hash maps from any non-null value to a value, with an optional delegate table.
// Keys compare by type and value (1, 1.0, true and "1" are four keys; objects by identity).
// Get, GetStr and Next(false, ...) yield the referent of a stored weak reference (sq_realval).
//
// The slots form a power-of-two array; keys whose main slots collide are chained through slots
// of the same array, and a free cursor hands out the slots for chained keys from the top down.
// The placement rules fix the order foreach sees (table.cpp). A table whose chains grow long
// also keeps a side index (SQTableIndex) so that lookups do not walk them.

// The hash a table uses for a key (sq_gethash reports it).
SQHash sq_hashkey(const SQObject &key);

struct SQDelegable : SQCollectable {
    Ref<struct SQTable> _delegate;  // change it with SetDelegate
    // Fails (returns false) when the new delegate would create a cycle.
    bool SetDelegate(struct SQTable *m);
    // Looks up a metamethod in the delegate chain.
    virtual bool GetMetaMethod(SQVM *v, SQMetaMethod mm, SQObjectPtr &res);
};

struct SQTableIndex;

struct SQTable final : SQDelegable {
    // A slot: the key as an SQObject holds it, with the link to the next slot of its chain (slot
    // number plus one, 0 for none) in the padding between type and value, then the value.
    struct Node {
        struct Key {
            SQObjectType _type = OT_NULL;
            uint32_t _link = 0;
            SQObjectValue _unVal = {};
            operator SQObject() const { SQObject o; o._type = _type; o._unVal = _unVal; return o; }
        } key;
        SQObjectPtr val;
        Node() = default;
        Node(const Node &) = delete;
        Node &operator=(const Node &) = delete;
        ~Node() {
            val.Null();  // the value first, then the key
            sq_objrelease(key._type, key._unVal);
        }
    };
    // Walks longer than this (inserting, or finding a key of another type) make the table build
    // its side index.
    static constexpr int kLongChain = 16;

    // A table of the least size gets its slots with its first key: until then _nodes is a
    // shared array of empty slots that is only ever read.
    Node *_nodes = nullptr;
    SQTableIndex *_index = nullptr;  // owned; only for tables with long chains
    Node *_firstfree = nullptr;
    int32_t _numofnodes = 0;
    int32_t _usednodes = 0;

    static SQTable *Create(SQSharedState *ss, SQInteger ninitialsize);
    ~SQTable() override;
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_TABLE; }

    SQTable *Clone();
    bool Get(const SQObjectPtr &key, SQObjectPtr &val);
    // The stored value for an interned string key, or nullptr; no copy, and a stored weak
    // reference is returned as such.
    SQObjectPtr *FindStr(const SQString *key) {
        if (_index) return FindStrLong(key);
        Node *n = &_nodes[key->Hash() & (SQHash)(_numofnodes - 1)];
        for (;;) {
            if (n->key._unVal.pString == key && n->key._type == OT_STRING) return &n->val;
            uint32_t l = n->key._link;
            if (!l) return nullptr;
            n = &_nodes[l - 1];
        }
    }
    // The next slot of n's chain, or nullptr.
    Node *NextOf(const Node *n) const { return n->key._link ? &_nodes[n->key._link - 1] : nullptr; }
    // Fast lookup for interned string keys.
    bool GetStr(const SQString *key, SQObjectPtr &val) {
        if (SQObjectPtr *v = FindStr(key)) { val = sq_realval(*v); return true; }
        return false;
    }
    // The stored value for any key, or nullptr (raw, like FindStr).
    SQObjectPtr *Find(const SQObject &key) {
        if (sqtype(key) == OT_STRING) return FindStr(_string(key));
        if (sqtype(key) == OT_INTEGER && !_index) {
            SQInteger k = _integer(key);
            Node *n = &_nodes[(SQHash)(SQUnsignedInteger)k & (SQHash)(_numofnodes - 1)];
            for (;;) {
                if (n->key._unVal.nInteger == k && n->key._type == OT_INTEGER) return &n->val;
                uint32_t l = n->key._link;
                if (!l) return nullptr;
                n = &_nodes[l - 1];
            }
        }
        return FindOther(key);
    }
    // Replaces the value of an existing slot; false when the key is absent.
    bool Set(const SQObjectPtr &key, const SQObjectPtr &val);
    // Creates the slot or replaces its value. The key must not be null.
    void NewSlot(const SQObjectPtr &key, const SQObjectPtr &val);
    bool Remove(const SQObjectPtr &key);
    // True when the walk a null key's lookup makes (from slot 0 along its chain) meets a free
    // slot; always so in an empty table.
    bool NullKeyMeetsFreeSlot() const;
    bool Exists(const SQObjectPtr &key) { SQObjectPtr t; return Get(key, t); }
    // Iteration: returns the position after refpos (null or integer) or -1 at the end.
    SQInteger Next(bool getweakrefs, const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
    SQInteger CountUsed() const { return _usednodes; }
    void Clear();

    // True when there is no side index or it agrees with the slots (every key found at its
    // slot, every predecessor right). For tests.
    bool IndexIsConsistent();
    // FindStr through the index. (Long chains are noticed where keys are inserted, which walks
    // them: a table never gets long chains without such walks.)
    SQObjectPtr *FindStrLong(const SQString *key);
    // Find for the keys it does not look up itself.
    SQObjectPtr *FindOther(const SQObject &key);
};

// ---------------------------------------------------------------------------------------------
// Arrays.

struct SQArray final : SQCollectable {
    // Changed only through the methods below, which hold the array's two rules: it never grows
    // past SQ_MAX_ARRAY_SIZE (out of memory, sq_throw_oom), and a value it lets go of is released
    // only once the array is consistent again (a release can run code that uses the array).
    // The interpreter reads and stores elements in place.
    std::vector<SQObjectPtr> _values;

    // Raises out-of-memory (sq_throw_oom) for a negative or absurd size.
    static SQArray *Create(SQSharedState *ss, SQInteger nsize);
    static SQArray *Create(SQSharedState *ss, SQInteger nsize, const SQObjectPtr &fill);
    ~SQArray() override;
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_ARRAY; }

    SQInteger Size() const { return (SQInteger)_values.size(); }
    // NOTE: yields the referent of a stored weak reference (sq_realval), like every container.
    bool Get(SQInteger idx, SQObjectPtr &val) const {
        if (idx >= 0 && idx < (SQInteger)_values.size()) { val = sq_realval(_values[(size_t)idx]); return true; }
        return false;
    }
    bool Set(SQInteger idx, const SQObjectPtr &val) {
        if (idx >= 0 && idx < (SQInteger)_values.size()) { _values[(size_t)idx] = val; return true; }
        return false;
    }
    // The value stored at idx, a weak reference as such; idx must be in range.
    const SQObjectPtr &At(SQInteger idx) const {
        SQ_INVARIANT(idx >= 0 && idx < Size());
        return _values[(size_t)idx];
    }
    // The last stored value; the array must not be empty.
    const SQObjectPtr &Top() const {
        SQ_INVARIANT(!_values.empty());
        return _values.back();
    }
    void Append(const SQObjectPtr &o);
    // Appends the elements of a, which may be this array.
    void Extend(const SQArray *a);
    // Inserts before idx (0..Size()); false when idx is out of range.
    bool Insert(SQInteger idx, const SQObjectPtr &val);
    // Takes the element at idx out into removed; false when idx is out of range.
    bool Remove(SQInteger idx, SQObjectPtr &removed);
    bool Remove(SQInteger idx) { SQObjectPtr removed; return Remove(idx, removed); }
    // Takes the last element out into last; false when the array is empty.
    bool Pop(SQObjectPtr &last) {
        if (_values.empty()) return false;
        SQObjectPtr out(std::move(_values.back()));
        _values.pop_back();
        last = std::move(out);  // last's old value goes after the array shrank
        return true;
    }
    // Raises out-of-memory for a negative or absurd size.
    void Resize(SQInteger size, const SQObjectPtr &fill = SQObjectPtr());
    void Reserve(SQInteger size);
    void Clear();
    void Reverse();
    void Swap(SQInteger i, SQInteger j) {
        SQ_INVARIANT(i >= 0 && i < Size() && j >= 0 && j < Size());
        std::swap(_values[(size_t)i], _values[(size_t)j]);
    }
    SQInteger Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
    // A new array of the elements start..end-1 (0 <= start <= end <= Size()).
    SQArray *Slice(SQInteger start, SQInteger end);
    SQArray *Clone() { return Slice(0, Size()); }
};

// ---------------------------------------------------------------------------------------------
// Functions.

enum SQOuterType { otLOCAL = 0, otOUTER = 1 };

struct SQOuterVarInfo {
    SQObjectPtr _name;
    SQInteger _src;     // otLOCAL: stack slot in the enclosing function; otOUTER: its outer index
    SQOuterType _type;
};

struct SQLocalVarInfo {
    SQObjectPtr _name;
    SQUnsignedInteger _start_op = 0;  // first instruction where the local is live
    SQUnsignedInteger _end_op = 0;    // last instruction where the local is live
    SQUnsignedInteger _pos = 0;       // stack slot
};

struct SQLineInfo {
    SQInteger _line;
    SQInteger _op;  // first instruction of that line
};

// The compiled form of one function body. Immutable once the compiler has built it.
struct SQFunctionProto final : SQRefCounted {
    SQObjectPtr _sourcename;
    SQObjectPtr _name;
    std::vector<SQInstruction> _instructions;
    std::vector<SQObjectPtr> _literals;
    std::vector<SQObjectPtr> _functions;   // nested SQFunctionProto
    std::vector<SQObjectPtr> _parameters;  // names, "this" first
    std::vector<SQOuterVarInfo> _outervalues;
    std::vector<SQLocalVarInfo> _localvarinfos;
    std::vector<SQLineInfo> _lineinfos;
    std::vector<SQInteger> _defaultparams; // stack slots that hold default values at CLOSURE time
    SQInteger _stacksize = 0;
    bool _bgenerator = false;
    bool _varparams = false;
    // Number of arguments ('this' included) of a call that needs no preparation: no generator,
    // no varargs, the frame holds the parameters; -1 otherwise.
    SQInteger _plainargs = -1;
    bool _debuginfo = false;  // compiled with debug information: line events for the debug hook
    SQInteger _bodyline = 0;  // line where the body begins

    static SQFunctionProto *Create(SQSharedState *ss);
    void Release() override;
    // Source line of instruction at index op.
    SQInteger GetLine(const SQInstruction *curr) const;
    // The line a debug hook reports for entering the function: its body's brace, or with
    // line information the first line that runs.
    SQInteger EntryLine() const;
    // Name of the nseq-th live local at instruction index nop, or nullptr (debug interface).
    const SQChar *GetLocal(SQVM *v, SQUnsignedInteger stackbase, SQUnsignedInteger nseq, SQUnsignedInteger nop);
};

// A free variable. While open it points into a VM stack; when its scope ends it is closed
// and holds the value itself. Closures that capture the same variable share one SQOuter.
struct SQOuter final : SQCollectable {
    SQObjectPtr *_valptr;  // the stack slot while open, &_value once closed
    SQInteger _idx;        // stack index while open
    SQObjectPtr _value;
    Ref<SQOuter> _next;  // the VM's list of open outers, highest slot first (counted by the list)

    static SQOuter *Create(SQSharedState *ss, SQObjectPtr *outer);
    ~SQOuter() override;
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_OUTER; }
};

struct SQClosure final : SQCollectable {
    Ref<SQFunctionProto> _function;
    Ref<SQWeakRef> _env;   // bound 'this' (bindenv), or null
    Ref<SQWeakRef> _root;  // root table this closure resolves globals in
    Ref<struct SQClass> _base;  // what 'base' yields: the base class of the class the method was
                                // stored in (SQClass::NewSlot sets it), or null
    // In the closure's own block, right after it: _function->_outervalues.size() free
    // variables (SQOuter values), then _function->_defaultparams.size() default values.
    SQObjectPtr *Outers() { return reinterpret_cast<SQObjectPtr *>(this + 1); }
    SQObjectPtr *Defaults() { return Outers() + _function->_outervalues.size(); }

    static SQClosure *Create(SQSharedState *ss, SQFunctionProto *func, SQWeakRef *root);
    ~SQClosure() override;
    // Create allocates the closure and both value arrays in one block
    static void operator delete(void *p) { ::operator delete(p); }
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_CLOSURE; }
    SQClosure *Clone();
    void SetRoot(SQWeakRef *r);
};

struct SQNativeClosure final : SQCollectable {
    SQFUNCTION _function;
    SQInteger _nparamscheck = 0;
    std::vector<SQInteger> _typecheck;  // per parameter, a mask of _RT_ bits (-1: any)
    SQObjectPtr _name;
    Ref<SQWeakRef> _env;
    SQInteger _noutervalues;
    SQObjectPtr *_outervalues;

    static SQNativeClosure *Create(SQSharedState *ss, SQFUNCTION func, SQInteger nouters);
    ~SQNativeClosure() override;
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_NATIVECLOSURE; }
    SQNativeClosure *Clone();
};

// ---------------------------------------------------------------------------------------------
// Classes and instances.

struct SQClassMember {
    SQObjectPtr val;
    SQObjectPtr attrs;
};

// A class's member table maps a name to an integer that says where the member lives:
// a field (index into _defaultvalues and into each instance's _values) or a method
// (index into _methods). Statics are methods-side entries.
#define MEMBER_TYPE_METHOD 0x01000000
#define MEMBER_TYPE_FIELD 0x02000000
#define _ismethod(o) (_integer(o) & MEMBER_TYPE_METHOD)
#define _isfield(o) (_integer(o) & MEMBER_TYPE_FIELD)
#define _make_method_idx(i) ((SQInteger)(MEMBER_TYPE_METHOD | (i)))
#define _make_field_idx(i) ((SQInteger)(MEMBER_TYPE_FIELD | (i)))
#define _member_type(o) (_integer(o) & 0xFF000000)
#define _member_idx(o) (_integer(o) & 0x00FFFFFF)

struct SQClass final : SQCollectable {
    Ref<SQTable> _members;
    Ref<SQClass> _base;  // or null
    std::vector<SQClassMember> _defaultvalues;
    std::vector<SQClassMember> _methods;
    SQObjectPtr _metamethods[MT_LAST];
    SQObjectPtr _attributes;
    SQUserPointer _typetag = nullptr;
    SQRELEASEHOOK _hook = nullptr;
    bool _locked = false;
    SQInteger _constructoridx = -1;
    SQInteger _udsize = 0;

    static SQClass *Create(SQSharedState *ss, SQClass *base);
    ~SQClass() override;
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_CLASS; }

    // Adds or replaces a member; false when a locked class forbids it (fields and statics).
    bool NewSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic);
    bool Get(const SQObjectPtr &key, SQObjectPtr &val);
    bool GetConstructor(SQObjectPtr &ctor);
    bool SetAttributes(const SQObjectPtr &key, const SQObjectPtr &val);
    bool GetAttributes(const SQObjectPtr &key, SQObjectPtr &outval);
    SQInteger Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
    struct SQInstance *CreateInstance();
    void Lock() { _locked = true; if (_base) _base->Lock(); }
};

// Instances have no delegate (only tables and userdata do): metamethods come from the class.
struct SQInstance final : SQCollectable {
    // What the host attaches: made on first use, or for a class with user data in the
    // instance's own block (then the user pointer points at that data).
    struct Native {
        SQUserPointer up = nullptr;
        SQRELEASEHOOK hook = nullptr;
    };
    Ref<SQClass> _class;
    Native *_native = nullptr;
    SQInteger _nvalues;      // number of fields (size of _values)
    SQObjectPtr _values[1];  // one per field of _class

    SQUserPointer UserPointer() const { return _native ? _native->up : nullptr; }
    SQRELEASEHOOK Hook() const { return _native ? _native->hook : nullptr; }
    // nullptr when out of memory
    Native *NativeData() {
        if (!_native) _native = new (std::nothrow) Native();
        return _native;
    }

    static SQInstance *Create(SQSharedState *ss, SQClass *theclass);
    ~SQInstance() override;
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_INSTANCE; }
    SQInstance *Clone(SQSharedState *ss);
    void Destroy() override;

    // Get yields the referent of a stored weak reference; Set fails for methods and unknown keys.
    bool Get(const SQObjectPtr &key, SQObjectPtr &val);
    bool Set(const SQObjectPtr &key, const SQObjectPtr &val);
    bool InstanceOf(SQClass *trg);
    // Inline lookups for interned string keys (the interpreter's member access). Raw like
    // SQTable::FindStr: a stored weak reference is returned as such.
    // The member's slot (this instance's field or the class's method), or nullptr.
    SQObjectPtr *FindMemberStr(const SQString *key) {
        const SQObjectPtr *idx = _class->_members->FindStr(key);
        if (!idx) return nullptr;
        SQInteger i = _member_idx(*idx);
        if (_isfield(*idx)) return i < _nvalues ? &_values[i] : nullptr;
        return (size_t)i < _class->_methods.size() ? &_class->_methods[(size_t)i].val : nullptr;
    }
    // The field's slot, or nullptr (also for methods, which Set refuses).
    SQObjectPtr *FindFieldStr(const SQString *key) {
        const SQObjectPtr *idx = _class->_members->FindStr(key);
        if (!idx || !_isfield(*idx) || _member_idx(*idx) >= _nvalues) return nullptr;
        return &_values[_member_idx(*idx)];
    }
    bool GetMetaMethod(SQVM *v, SQMetaMethod mm, SQObjectPtr &res);
};

// ---------------------------------------------------------------------------------------------
// Userdata: a block of host memory with a type tag and an optional delegate.

struct SQUserData final : SQDelegable {
    SQInteger _size;
    SQRELEASEHOOK _hook = nullptr;
    SQUserPointer _typetag = nullptr;
    alignas(8) SQChar _val[1];

    static SQUserData *Create(SQSharedState *ss, SQInteger size);
    ~SQUserData() override;
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_USERDATA; }
    void Destroy() override;
};

// Type name as typeof/type() print it ("integer", "table", ...).
const SQChar *sq_typename(SQObjectType t);
inline const SQChar *sq_typename(const SQObject &o) { return sq_typename(sqtype(o)); }
