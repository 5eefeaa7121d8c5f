// Lifetimes: array size limits, releases that re-enter an array, cycle collection, freeing deep structures, classes and instances.
#include "objects_fixture.h"

#include <vector>

namespace {

using Lifetime = ObjectsTest;

TEST_F(Lifetime, AbsurdArraySizesRaiseOutOfMemory) {
    EXPECT_THROW(SQArray::Create(ss, -1), std::bad_alloc);
    EXPECT_THROW(SQArray::Create(ss, SQ_MAX_ARRAY_SIZE + 1), std::bad_alloc);
    SQObjectPtr a(SQArray::Create(ss, 3));
    EXPECT_THROW(_array(a)->Resize(-1), std::bad_alloc);
    EXPECT_THROW(_array(a)->Resize(SQ_MAX_ARRAY_SIZE + 1), std::bad_alloc);
    EXPECT_THROW(_array(a)->Reserve(SQ_MAX_ARRAY_SIZE + 1), std::bad_alloc);
    EXPECT_EQ(_array(a)->Size(), 3);
    EXPECT_FALSE(_array(a)->Insert(4, I(1)));
    EXPECT_TRUE(_array(a)->Insert(3, I(1)));
    EXPECT_FALSE(_array(a)->Remove(-1));
    EXPECT_THROW(SQTable::Create(ss, -5), std::bad_alloc);
    EXPECT_THROW(SQUserData::Create(ss, -1), std::bad_alloc);
}

// Every way an array lets go of an element: the element's release hook finds the array in its
// final state and may grow it (a release in the middle of the vector's own shifting would lose
// or corrupt elements there).
TEST_F(Lifetime, ReleasedElementsFindTheArrayConsistent) {
    static SQArray *arr;
    static std::vector<SQInteger> seen;
    struct Case {
        const char *what;
        SQInteger probe_at;  // the probe goes there in [0, 1, 2]
        void (*op)(SQArray *);
        std::vector<SQInteger> seen;  // the elements the probe's hook sees
    };
    const Case cases[] = {
        {"pop", 2, [](SQArray *a) { SQObjectPtr last; a->Pop(last); }, {0, 1}},
        {"remove first", 0, [](SQArray *a) { a->Remove(0); }, {1, 2}},
        {"remove middle", 1, [](SQArray *a) { a->Remove(1); }, {0, 2}},
        {"resize", 1, [](SQArray *a) { a->Resize(1); }, {0}},
        {"clear", 1, [](SQArray *a) { a->Clear(); }, {}},
        {"set", 1, [](SQArray *a) { a->Set(1, SQObjectPtr((SQInteger)7)); }, {0, 7, 2}},
        {"finalize", 0, [](SQArray *a) { a->Finalize(); }, {}},
    };
    for (const Case &c : cases) {
        SQObjectPtr a(SQArray::Create(ss, 3));
        arr = _array(a);
        seen.assign(1, -1);  // the hook has not run
        for (SQInteger i = 0; i < 3; i++) arr->Set(i, I(i));
        {
            SQObjectPtr probe(SQUserData::Create(ss, 8));
            _userdata(probe)->_hook = [](SQUserPointer, SQInteger size) -> SQInteger {
                seen.clear();
                for (SQInteger i = 0; i < arr->Size(); i++) seen.push_back(_integer(arr->At(i)));
                for (SQInteger i = 0; i < 64; i++) arr->Append(I(99));  // forces a reallocation
                return size;
            };
            arr->Set(c.probe_at, probe);
        }
        c.op(arr);
        EXPECT_EQ(seen, c.seen) << c.what;
        ASSERT_EQ(arr->Size(), (SQInteger)c.seen.size() + 64) << c.what;
        for (size_t i = 0; i < c.seen.size(); i++) EXPECT_EQ(_integer(arr->At((SQInteger)i)), c.seen[i]) << c.what;
    }
}

TEST_F(Lifetime, CollectorFreesCyclesAndKeepsWhatTheRootsReach) {
    SQObjectPtr a(SQTable::Create(ss, 0)), b(SQTable::Create(ss, 0));
    _table(a)->NewSlot(S("b"), b);
    _table(b)->NewSlot(S("a"), a);
    SQObjectPtr kept(SQArray::Create(ss, 0));
    _array(kept)->Append(SQObjectPtr(SQTable::Create(ss, 0)));
    _table(ss->_registry)->NewSlot(S("kept"), kept);
    SQObjectPtr wa(_table(a)->GetWeakRef(OT_TABLE)), wk(_array(kept)->GetWeakRef(OT_ARRAY));
    a.Null();
    b.Null();
    kept.Null();
    EXPECT_EQ(sqtype(_weakref(wa)->_obj), OT_TABLE);  // the cycle keeps itself alive
    SQInteger before = ChainLength();
    // Breaking the newer table frees the older one through its count: one is counted.
    EXPECT_EQ(ss->CollectGarbage(nullptr), 1);
    EXPECT_EQ(sqtype(_weakref(wa)->_obj), OT_NULL);
    EXPECT_EQ(sqtype(_weakref(wk)->_obj), OT_ARRAY);
    EXPECT_EQ(ChainLength(), before - 2);
    EXPECT_EQ(ss->CollectGarbage(nullptr), 0);
}

// The chain's back links after a collection: each object's predecessor, the head's null.
static bool ChainIsLinked(SQSharedState *ss) {
    SQCollectable *prev = nullptr;
    for (SQCollectable *c = ss->_gc_chain; c; prev = c, c = c->_gcnext)
        if (c->_gcprev != prev || c->_marked) return false;
    return true;
}

// A release hook run by the collection's walk lets go of objects the walk has marked but not
// reached yet (older ones), and asks for a collection of its own: the chain stays linked, the
// objects freed by the hook are freed at once (their weak references null) and the rest live.
TEST_F(Lifetime, ReleaseHookFreesReachableObjectsDuringACollection) {
    static SQSharedState *state;
    static SQInteger nested;
    state = ss;
    nested = -1;
    SQObjectPtr keep(SQArray::Create(ss, 0));
    _table(ss->_registry)->NewSlot(S("keep"), keep);
    std::vector<SQObjectPtr> weak;
    for (int i = 0; i < 8; i++) {  // older than the cycle: walked after it
        SQObjectPtr t(SQTable::Create(ss, 0));
        _table(t)->NewSlot(S("self"), t);  // a cycle of its own, held by keep until the hook
        _array(keep)->Append(t);
        weak.push_back(SQObjectPtr(_table(t)->GetWeakRef(OT_TABLE)));
        _array(keep)->Append(SQObjectPtr(SQArray::Create(ss, 0)));  // stays
    }
    SQObjectPtr ud(SQUserData::Create(ss, 16)), cyc(SQTable::Create(ss, 0));
    _table(cyc)->NewSlot(S("ud"), ud);
    ASSERT_TRUE(_userdata(ud)->SetDelegate(_table(cyc)));
    _userdata(ud)->_hook = [](SQUserPointer, SQInteger size) -> SQInteger {
        nested = state->CollectGarbage(nullptr);
        // every other table of keep goes: the last count on each is dropped here
        SQObjectPtr v;
        _table(state->_registry)->Get(SQObjectPtr(state->Str("keep")), v);
        SQArray *k = _array(v);
        for (SQInteger i = 0; i < k->Size(); i += 2) {
            SQObjectPtr t(k->At(i));
            _table(t)->Remove(SQObjectPtr(state->Str("self")));
            k->Set(i, SQObjectPtr());
        }
        return size;
    };
    ud.Null();
    cyc.Null();
    EXPECT_EQ(ss->CollectGarbage(nullptr), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(ChainIsLinked(ss));
    for (const SQObjectPtr &w : weak) EXPECT_EQ(sqtype(_weakref(w)->_obj), OT_NULL);
    for (SQInteger i = 1; i < _array(keep)->Size(); i += 2) EXPECT_EQ(sqtype(_array(keep)->At(i)), OT_ARRAY);
    SQInteger before = ChainLength();
    EXPECT_EQ(ss->CollectGarbage(nullptr), 0);
    EXPECT_EQ(ChainLength(), before);
    EXPECT_TRUE(ChainIsLinked(ss));
}

TEST_F(Lifetime, UnreachableObjectsCanBeResurrectedForInspection) {
    SQObjectPtr a(SQArray::Create(ss, 0));
    _array(a)->Append(a);
    a.Null();
    SQObjectPtr found;
    ss->ResurrectUnreachable(nullptr, found);
    ASSERT_EQ(sqtype(found), OT_ARRAY);
    EXPECT_EQ(_array(found)->Size(), 1);
    found.Null();
    EXPECT_EQ(ss->CollectGarbage(nullptr), 1);
    ss->ResurrectUnreachable(nullptr, found);
    EXPECT_EQ(sqtype(found), OT_NULL);
}

// A million nested tables and arrays: freeing and marking them must not use the C stack per level.
TEST_F(Lifetime, DeepStructuresFreeAndMarkWithoutRecursion) {
    const int depth = 1000000;
    SQObjectPtr head(SQTable::Create(ss, 0));
    SQObjectPtr cur = head;
    SQObjectPtr next = S("next");
    for (int i = 0; i < depth; i++) {
        SQObjectPtr n = (i & 1) ? SQObjectPtr(SQTable::Create(ss, 0)) : SQObjectPtr(SQArray::Create(ss, 0));
        if (sqtype(cur) == OT_TABLE) _table(cur)->NewSlot(next, n);
        else _array(cur)->Append(n);
        cur = n;
    }
    cur.Null();
    SQInteger before = ChainLength();
    _table(ss->_registry)->NewSlot(S("head"), head);
    EXPECT_EQ(ss->CollectGarbage(nullptr), 0);
    _table(ss->_registry)->Remove(S("head"));
    head.Null();
    EXPECT_EQ(ChainLength(), before - depth - 1);
}

TEST_F(Lifetime, ClassLockingAndMemberKinds) {
    SQObjectPtr cls(SQClass::Create(ss, nullptr));
    SQClass *c = _class(cls);
    SQObjectPtr method(SQNativeClosure::Create(ss, nullptr, 0));
    ASSERT_TRUE(c->NewSlot(ss, S("x"), I(1), false));
    ASSERT_TRUE(c->NewSlot(ss, S("m"), method, false));
    ASSERT_TRUE(c->NewSlot(ss, S("_tostring"), method, false));
    SQObjectPtr v;
    EXPECT_FALSE(c->_members->Exists(S("_tostring")));  // metamethods are not members
    EXPECT_EQ(sqtype(c->_metamethods[MT_TOSTRING]), OT_NATIVECLOSURE);

    SQObjectPtr inst(c->CreateInstance());
    EXPECT_TRUE(c->_locked);
    struct { const char *key; bool isstatic; bool method; bool allowed; } cases[] = {
        {"x", false, false, false},   // replacing a field
        {"y", false, false, false},   // adding a field
        {"s", true, false, true},     // adding a static
        {"m", false, true, true},     // replacing a method
        {"m2", false, true, true},    // adding a method
    };
    for (auto &k : cases)
        EXPECT_EQ(c->NewSlot(ss, S(k.key), k.method ? method : I(5), k.isstatic), k.allowed) << k.key;

    SQInstance *in = _instance(inst);
    ASSERT_TRUE(in->Get(S("x"), v));
    EXPECT_EQ(_integer(v), 1);
    EXPECT_TRUE(in->Set(S("x"), I(9)));
    EXPECT_FALSE(in->Set(S("m"), I(9)));        // methods are not per-instance
    EXPECT_FALSE(in->Set(S("nothere"), I(9)));
    ASSERT_TRUE(c->Get(S("x"), v));
    EXPECT_EQ(_integer(v), 1);                    // the default stays
    SQObjectPtr copy(in->Clone(ss));
    ASSERT_TRUE(_instance(copy)->Get(S("x"), v));
    EXPECT_EQ(_integer(v), 9);
    // A static under a field's name replaces its default; instances keep their values.
    EXPECT_TRUE(c->NewSlot(ss, S("x"), I(7), true));
    ASSERT_TRUE(c->Get(S("x"), v));
    EXPECT_EQ(_integer(v), 7);
    ASSERT_TRUE(in->Get(S("x"), v));
    EXPECT_EQ(_integer(v), 9);

    // A derived class copies the base's members and locks the base when instantiated.
    SQObjectPtr base(SQClass::Create(ss, nullptr));
    ASSERT_TRUE(_class(base)->NewSlot(ss, S("f"), I(3), false));
    SQObjectPtr derived(SQClass::Create(ss, _class(base)));
    ASSERT_TRUE(_class(derived)->Get(S("f"), v));
    EXPECT_EQ(_integer(v), 3);
    SQObjectPtr di(_class(derived)->CreateInstance());
    EXPECT_TRUE(_class(base)->_locked);
    EXPECT_TRUE(_instance(di)->InstanceOf(_class(base)));
    EXPECT_FALSE(_instance(di)->InstanceOf(c));
}

TEST_F(Lifetime, ReleaseHooksRunOnceWhenTheLastReferenceGoes) {
    static int calls;
    calls = 0;
    SQObjectPtr ud(SQUserData::Create(ss, 16));
    _userdata(ud)->_hook = [](SQUserPointer, SQInteger size) -> SQInteger { calls++; return size; };
    SQObjectPtr other = ud;
    ud.Null();
    EXPECT_EQ(calls, 0);
    other.Null();
    EXPECT_EQ(calls, 1);
}

}  // namespace
