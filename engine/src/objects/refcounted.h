// Reference counting: the counted base of every heap object, one count more or less on it,
// and the owning handles the engine holds counted objects with outside the value type
// (SQObjectPtr, object.h).
//
// Objects come from their Create functions with a count of zero: whoever stores them first
// (a value, a Ref) takes the first count. An object whose count drops to zero is freed at once
// (Release), which also nulls its weak reference.
#pragma once

#include <squirrel.h>

#include "objects/invariants.h"

#include <cstddef>

struct SQRefCounted {
    // 32 bits are plenty (every reference takes 16 bytes); the flags of collectables fill the
    // space beside the count.
    SQUnsignedInteger32 _uiRef = 0;
    bool _marked = false;  // collectables: reached by the collector's mark phase
    bool _partof = false;  // collectables: part of another object (a class's member table), not counted by the collector
    bool _uncounted = false;  // collectables: counted once while held only by a VM's open list; not counted again until reached
    struct SQWeakRef *_weakref = nullptr;
    virtual ~SQRefCounted();
    // Called when the count drops to zero: frees the object.
    virtual void Release() = 0;
    struct SQWeakRef *GetWeakRef(SQObjectType type);
};

#if defined(__GNUC__) || defined(__clang__)
#define SQ_REFINLINE __attribute__((always_inline)) inline
#else
#define SQ_REFINLINE inline
#endif

// One count more on r.
SQ_REFINLINE void sq_refinc(SQRefCounted *r) { r->_uiRef++; }
// One count less on r, which is freed when that was its last (Release of T: a call the
// compiler resolves for final types).
template <class T> SQ_REFINLINE void sq_refdec(T *r) {
    SQ_INVARIANT(r->_uiRef > 0);
    if (--r->_uiRef == 0) r->Release();
}

// A counted (strong) reference to a T derived from SQRefCounted, or null. It reads as a T*;
// storing a pointer takes a count on it, and the count is given back when the handle lets go
// (reset, assignment, destruction). The new target is counted before the old one is let go,
// and the handle already holds the new one when the old one's release runs.
template <class T> class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    explicit Ref(T *p) noexcept : _p(p) { if (p) sq_refinc(p); }
    Ref(const Ref &o) noexcept : Ref(o._p) {}
    Ref(Ref &&o) noexcept : _p(o._p) { o._p = nullptr; }
    ~Ref() { if (_p) sq_refdec(_p); }

    Ref &operator=(T *p) {
        if (p) sq_refinc(p);
        T *old = _p;
        _p = p;
        if (old) sq_refdec(old);
        return *this;
    }
    Ref &operator=(const Ref &o) { return *this = o._p; }
    // (Moved onto itself, the handle ends null, its count given back.)
    Ref &operator=(Ref &&o) noexcept {
        T *old = _p;
        _p = o._p;
        o._p = nullptr;
        if (old) sq_refdec(old);
        return *this;
    }
    Ref &operator=(std::nullptr_t) { reset(); return *this; }

    // Takes over a count already taken on p (no new one).
    static Ref adopt(T *p) noexcept { Ref r; r._p = p; return r; }
    // Hands the count over to the caller with the pointer; the handle is null afterwards.
    [[nodiscard]] T *release() noexcept { T *p = _p; _p = nullptr; return p; }
    // Null first, then the old target's count is given back.
    void reset() {
        T *old = _p;
        _p = nullptr;
        if (old) sq_refdec(old);
    }

    T *get() const noexcept { return _p; }
    T *operator->() const noexcept { return _p; }
    T &operator*() const noexcept { return *_p; }
    operator T *() const noexcept { return _p; }

private:
    T *_p = nullptr;
};

// A new object that nothing counts yet, while its Create function still builds it: freed
// through Release if building it throws, handed on with release() (still at count zero).
template <class T> class NewObject {
public:
    explicit NewObject(T *p) noexcept : _p(p) {}
    NewObject(const NewObject &) = delete;
    NewObject &operator=(const NewObject &) = delete;
    ~NewObject() { if (_p) _p->Release(); }

    [[nodiscard]] T *release() noexcept { T *p = _p; _p = nullptr; return p; }
    T *get() const noexcept { return _p; }
    T *operator->() const noexcept { return _p; }

private:
    T *_p;
};
