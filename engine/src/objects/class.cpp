// Classes and instances: member layout (fields vs methods/statics), locking, metamethods.
#include "objects/sharedstate.h"

#include <cstddef>

namespace {
inline bool IsFunction(const SQObject &o) { return sqtype(o) == OT_CLOSURE || sqtype(o) == OT_NATIVECLOSURE; }
// Where a member lives (an integer made with _make_field_idx/_make_method_idx), or nullptr.
inline const SQObjectPtr *MemberPos(SQTable *members, const SQObject &key) {
    return sqtype(key) == OT_STRING ? members->FindStr(_string(key)) : members->Find(key);
}
}

// --- classes ---------------------------------------------------------------------------------

// The member slot a position integer designates, or nullptr when out of range.
static SQClassMember *MemberAt(SQClass *c, const SQObject &pos) {
    size_t i = (size_t)_member_idx(pos);
    std::vector<SQClassMember> &v = _isfield(pos) ? c->_defaultvalues : c->_methods;
    return i < v.size() ? &v[i] : nullptr;
}


SQClass *SQClass::Create(SQSharedState *ss, SQClass *base) {
    Ref<SQTable> members(base ? base->_members->Clone() : SQTable::Create(ss, 0));
    members->_partof = true;
    NewObject<SQClass> c(new SQClass());
    c->_members = std::move(members);
    c->_base = base;
    if (base) {
        // A derived class starts as a copy of its base; class attributes are not inherited.
        c->_defaultvalues = base->_defaultvalues;
        c->_methods = base->_methods;
        for (int i = 0; i < MT_LAST; i++) c->_metamethods[i] = base->_metamethods[i];
        c->_constructoridx = base->_constructoridx;
        c->_udsize = base->_udsize;
    }
    c->AddToChain(ss);
    return c.release();
}

SQClass::~SQClass() {
    if (_hook) _hook(_typetag, 0);  // a class's release hook gets its type tag
    _members.reset();
    _base.reset();
}

void SQClass::Release() { sq_delete_collectable(this); }

void SQClass::Mark() {
    SQSharedState::MarkCollectable(_members);
    if (_base) SQSharedState::MarkCollectable(_base);
    SQSharedState::MarkObject(_attributes);
    for (const SQClassMember &m : _defaultvalues) { SQSharedState::MarkObject(m.val); SQSharedState::MarkObject(m.attrs); }
    for (const SQClassMember &m : _methods) { SQSharedState::MarkObject(m.val); SQSharedState::MarkObject(m.attrs); }
    for (const SQObjectPtr &m : _metamethods) SQSharedState::MarkObject(m);
}

void SQClass::Finalize() {
    // _members is collected on its own (it is unreachable too); keep the pointer valid.
    _attributes.Null();
    std::vector<SQClassMember> dv, me;
    dv.swap(_defaultvalues);
    me.swap(_methods);
    for (SQObjectPtr &m : _metamethods) m.Null();
    _constructoridx = -1;
    _base.reset();
}

bool SQClass::NewSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic) {
    bool methodside = bstatic || IsFunction(val);
    // Once instantiated, a class takes only functions and statics (which may also replace
    // the default value of an existing field).
    if (_locked && !methodside) return false;
    SQObjectPtr temp;
    bool exists = _members->Get(key, temp);
    if (exists && _isfield(temp)) {
        if (SQClassMember *m = MemberAt(this, temp)) m->val = val;
        return true;
    }
    if (!methodside) {
        _defaultvalues.push_back(SQClassMember{val, SQObjectPtr()});
        _members->NewSlot(key, SQObjectPtr(_make_field_idx((SQInteger)_defaultvalues.size() - 1)));
        return true;
    }
    // In a derived class a closure is stored as a copy whose 'base' is the base class. The
    // copy refers to the base, never to this class: a method does not keep its class alive.
    SQObjectPtr stored(val);
    if (sqtype(val) == OT_CLOSURE && _base) {
        SQClosure *c = _closure(val)->Clone();
        stored = c;
        c->_base = _base;
    }
    if (IsFunction(val)) {
        SQInteger mm = ss->GetMetaMethodIdxByName(key);
        if (mm >= 0) {  // metamethods live apart from the members
            _metamethods[mm] = std::move(stored);
            return true;
        }
    }
    if (exists && MemberAt(this, temp)) {
        MemberAt(this, temp)->val = std::move(stored);
    } else {
        _methods.push_back(SQClassMember{std::move(stored), SQObjectPtr()});
        SQInteger idx = (SQInteger)_methods.size() - 1;
        _members->NewSlot(key, SQObjectPtr(_make_method_idx(idx)));
        if (sqtype(key) == OT_STRING && _string(key) == _string(ss->_constructoridx)) _constructoridx = idx;
    }
    return true;
}

bool SQClass::Get(const SQObjectPtr &key, SQObjectPtr &val) {
    const SQObjectPtr *idx = MemberPos(_members, key);
    if (!idx) return false;
    SQClassMember *m = MemberAt(this, *idx);
    if (!m) return false;
    val = sq_realval(m->val);
    return true;
}

bool SQClass::GetConstructor(SQObjectPtr &ctor) {
    if (_constructoridx < 0 || _constructoridx >= (SQInteger)_methods.size()) return false;
    ctor = _methods[(size_t)_constructoridx].val;
    return true;
}

bool SQClass::SetAttributes(const SQObjectPtr &key, const SQObjectPtr &val) {
    const SQObjectPtr *idx = MemberPos(_members, key);
    SQClassMember *m = idx ? MemberAt(this, *idx) : nullptr;
    if (!m) return false;
    m->attrs = val;
    return true;
}

bool SQClass::GetAttributes(const SQObjectPtr &key, SQObjectPtr &outval) {
    const SQObjectPtr *idx = MemberPos(_members, key);
    SQClassMember *m = idx ? MemberAt(this, *idx) : nullptr;
    if (!m) return false;
    outval = m->attrs;
    return true;
}

SQInteger SQClass::Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
    SQObjectPtr idx;
    SQInteger pos = _members->Next(true, refpos, outkey, idx);
    if (pos != -1) {
        SQClassMember *m = MemberAt(this, idx);
        if (m) outval = sq_realval(m->val);
        else outval.Null();
    }
    return pos;
}

SQInstance *SQClass::CreateInstance() {
    Lock();
    return SQInstance::Create(_sharedstate, this);
}

// --- instances -------------------------------------------------------------------------------

static size_t InstanceSize(size_t nvalues) {
    return sizeof(SQInstance) + (nvalues ? nvalues - 1 : 0) * sizeof(SQObjectPtr);
}

// A class with user data: the instance, its Native and the data in one block. The class is
// locked from its first instance on, so its user data size stays what it was then.
SQInstance *SQInstance::Create(SQSharedState *ss, SQClass *theclass) {
    size_t n = theclass->_defaultvalues.size();
    size_t size = InstanceSize(n), base = (size + 15) & ~size_t(15);
    size_t udsize = (size_t)theclass->_udsize;
    void *mem = ::operator new(udsize ? base + sizeof(Native) + udsize : size);
    SQInstance *inst = new (mem) SQInstance();
    for (size_t i = 1; i < n; i++) new (&inst->_values[i]) SQObjectPtr();
    inst->_nvalues = (SQInteger)n;
    inst->_class = theclass;
    for (size_t i = 0; i < n; i++) inst->_values[i] = theclass->_defaultvalues[i].val;
    if (udsize) {
        char *block = static_cast<char *>(mem) + base;
        inst->_native = new (block) Native();
        inst->_native->up = block + sizeof(Native);
    }
    inst->AddToChain(ss);
    return inst;
}

SQInstance::~SQInstance() {
    if (_native) {
        if (_native->hook) _native->hook(_native->up, 0);
        if (_class->_udsize == 0) delete _native;
        _native = nullptr;
    }
    for (SQInteger i = _nvalues - 1; i >= 1; i--) _values[i].~SQObjectPtr();
    _values[0].Null();
}  // the class goes last, with the members

void SQInstance::Destroy() {
    this->~SQInstance();
    ::operator delete(static_cast<void *>(this));
}

void SQInstance::Release() { sq_delete_collectable(this); }

void SQInstance::Mark() {
    SQSharedState::MarkCollectable(_class);
    for (SQInteger i = 0; i < _nvalues; i++) SQSharedState::MarkObject(_values[i]);
}

void SQInstance::Finalize() {
    for (SQInteger i = 0; i < _nvalues; i++) _values[i].Null();
}

SQInstance *SQInstance::Clone(SQSharedState *ss) {
    SQInstance *c = Create(ss, _class);
    for (SQInteger i = 0; i < _nvalues && i < c->_nvalues; i++) c->_values[i] = _values[i];
    return c;
}

// Indexes are checked: a class broken apart by the collector may still be seen by its instances.
bool SQInstance::Get(const SQObjectPtr &key, SQObjectPtr &val) {
    const SQObjectPtr *idx = MemberPos(_class->_members, key);
    if (!idx) return false;
    SQInteger i = _member_idx(*idx);
    if (_isfield(*idx)) {
        if (i >= _nvalues) return false;
        val = sq_realval(_values[i]);
    } else {
        if ((size_t)i >= _class->_methods.size()) return false;
        val = sq_realval(_class->_methods[(size_t)i].val);
    }
    return true;
}

bool SQInstance::Set(const SQObjectPtr &key, const SQObjectPtr &val) {
    const SQObjectPtr *idx = MemberPos(_class->_members, key);
    if (!idx || !_isfield(*idx) || _member_idx(*idx) >= _nvalues) return false;
    _values[_member_idx(*idx)] = val;
    return true;
}

bool SQInstance::InstanceOf(SQClass *trg) {
    for (SQClass *c = _class; c; c = c->_base)
        if (c == trg) return true;
    return false;
}

bool SQInstance::GetMetaMethod(SQVM *, SQMetaMethod mm, SQObjectPtr &res) {
    if (sqtype(_class->_metamethods[mm]) == OT_NULL) return false;
    res = _class->_metamethods[mm];
    return true;
}
