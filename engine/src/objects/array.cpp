// Arrays: a vector of values with size limits that turn absurd requests into out-of-memory errors.
//
// Every method that lets go of values leaves the array consistent first (the values moved out,
// the slots closed up) and releases them afterwards: a release can run a hook that reads or
// changes this very array.
#include "objects/prefetch.h"
#include "objects/sharedstate.h"

#include <algorithm>
#include <iterator>

static inline void CheckSize(SQInteger n) {
    if (n < 0 || n > SQ_MAX_ARRAY_SIZE) sq_throw_oom();
}

SQArray *SQArray::Create(SQSharedState *ss, SQInteger nsize) { return Create(ss, nsize, SQObjectPtr()); }

SQArray *SQArray::Create(SQSharedState *ss, SQInteger nsize, const SQObjectPtr &fill) {
    CheckSize(nsize);
    ss->Charge(nsize);
    NewObject<SQArray> a(new SQArray());
    a->_values.resize((size_t)nsize, fill);
    a->AddToChain(ss);
    return a.release();
}

SQArray::~SQArray() {}

void SQArray::Release() { sq_delete_collectable(this); }

void SQArray::Mark() {
    // the objects a few elements ahead are asked for early: their marks are read next
    constexpr size_t kAhead = 8;
    const SQObjectPtr *v = _values.data();
    size_t n = _values.size();
    for (size_t i = 0; i < n; i++) {
        if (i + kAhead < n && ISREFCOUNTED(sqtype(v[i + kAhead]))) sq_prefetch(_refcounted(v[i + kAhead]));
        SQSharedState::MarkObject(v[i]);
    }
}

void SQArray::Finalize() {
    std::vector<SQObjectPtr> dead;
    dead.swap(_values);
}

void SQArray::Append(const SQObjectPtr &o) {
    if ((SQInteger)_values.size() >= SQ_MAX_ARRAY_SIZE) sq_throw_oom();
    _values.push_back(o);
}

void SQArray::Extend(const SQArray *a) {
    SQInteger n = a->Size();
    CheckSize(Size() + n);
    _sharedstate->Charge(n);
    if (a == this) {
        _values.reserve(_values.size() * 2);  // no reallocation while its own elements are copied
        for (SQInteger i = 0; i < n; i++) _values.push_back(_values[(size_t)i]);
    } else {
        _values.insert(_values.end(), a->_values.begin(), a->_values.end());
    }
}

bool SQArray::Insert(SQInteger idx, const SQObjectPtr &val) {
    if (idx < 0 || idx > Size()) return false;
    if (Size() >= SQ_MAX_ARRAY_SIZE) sq_throw_oom();
    _sharedstate->Charge(Size() - idx);
    _values.insert(_values.begin() + idx, val);
    return true;
}

// The value leaves its slot before the slots close up, and the caller's old value is released
// after that.
bool SQArray::Remove(SQInteger idx, SQObjectPtr &removed) {
    if (idx < 0 || idx >= Size()) return false;
    _sharedstate->Charge(Size() - idx);
    SQObjectPtr out(std::move(_values[(size_t)idx]));
    _values.erase(_values.begin() + idx);
    removed = std::move(out);
    return true;
}

void SQArray::Resize(SQInteger size, const SQObjectPtr &fill) {
    CheckSize(size);
    _sharedstate->Charge(size > Size() ? size - Size() : Size() - size);
    if (size < Size()) {
        // released when this block ends, after the shrink
        std::vector<SQObjectPtr> tail(std::make_move_iterator(_values.begin() + size),
                                      std::make_move_iterator(_values.end()));
        _values.resize((size_t)size);
    } else {
        _values.resize((size_t)size, fill);
    }
}

void SQArray::Reserve(SQInteger size) {
    CheckSize(size);
    _values.reserve((size_t)size);
}

void SQArray::Clear() {
    _sharedstate->Charge(Size());
    std::vector<SQObjectPtr> dead;
    dead.swap(_values);
}

void SQArray::Reverse() { std::reverse(_values.begin(), _values.end()); }

SQInteger SQArray::Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
    SQInteger idx = sqtype(refpos) == OT_NULL ? 0 : tointeger(refpos);
    if (idx < 0) idx = 0;
    if (idx < Size()) {
        outkey = idx;
        outval = sq_realval(_values[(size_t)idx]);
        return idx + 1;
    }
    return -1;
}

SQArray *SQArray::Slice(SQInteger start, SQInteger end) {
    SQ_INVARIANT(0 <= start && start <= end && end <= Size());
    NewObject<SQArray> a(Create(_sharedstate, 0));
    _sharedstate->Charge(end - start);
    a->_values.assign(_values.begin() + start, _values.begin() + end);
    return a.release();
}
