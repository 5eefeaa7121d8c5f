// Interned strings and the hash table: identity of equal text, key kinds, growth, removal,
// iteration and weak-reference reads.
#include "objects_fixture.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

using StringsTables = ObjectsTest;

// The handles in keep hold all 20000 strings alive while the intern table grows. The second loop
// then samples 26 of them, and comparing pointers shows that the lookup returned the existing
// object rather than an equal copy.
TEST_F(StringsTables, EqualTextIsOneStringAcrossTableGrowth) {
    std::vector<SQObjectPtr> keep;
    for (int i = 0; i < 20000; i++) keep.push_back(S("s", i));
    for (int i = 0; i < 20000; i += 777) {
        SQObjectPtr again = S("s", i);
        EXPECT_EQ(_string(again), _string(keep[(size_t)i]));
    }
    EXPECT_NE(_string(S("ab")), _string(S("abc")));
    // Embedded NULs are part of the text.
    SQString *a = ss->Str("a\0b", 3), *b = ss->Str("a\0c", 3);
    // Both texts would be just "a" if reading stopped at the NUL, so this holds only when the
    // explicit length of 3 decides what is compared.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->_len, 3);
    EXPECT_EQ(a, ss->Str("a\0b", 3));
}

TEST_F(StringsTables, ReleasedStringLeavesTheInternTable) {
    SQUnsignedInteger before = ss->_stringtable._slotused;
    {
        SQObjectPtr s = S("a string nobody else holds");
        EXPECT_EQ(ss->_stringtable._slotused, before + 1);
    }
    EXPECT_EQ(ss->_stringtable._slotused, before);
    // The literal is far shorter than the length passed, so the limit has to be checked before any
    // of the text is read.
    EXPECT_THROW(ss->Str("x", SQ_MAX_STRING_LEN + 1), std::bad_alloc);
}

// Strings built in a row share their cells' neighbourhood: releasing them in a scattered order
// moves later strings of each run back; every one left must still be found, and new ones too.
TEST_F(StringsTables, InternTableFindsEveryStringAfterScatteredReleases) {
    std::vector<SQObjectPtr> keep;
    for (int i = 0; i < 30000; i++) keep.push_back(S("k", i));
    std::mt19937 rng(7);
    std::vector<size_t> order(keep.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    // Taken with all 30000 strings alive. The loop keeps the 10000 whose number divides by 3 and
    // frees the rest, hence the drop of 20000 checked below.
    SQUnsignedInteger before = ss->_stringtable._slotused;
    for (size_t n = 0; n < order.size(); n++) {
        if (order[n] % 3 == 0) continue;
        keep[order[n]].Null();
        // n also counts the kept strings skipped above, so this runs at most six times, and not at
        // all for a multiple of 5000 that falls on a kept string.
        if (n % 5000 == 0) {
            ASSERT_TRUE(ss->_stringtable.IsConsistent()) << n;
        }
    }
    ASSERT_TRUE(ss->_stringtable.IsConsistent());
    EXPECT_EQ(ss->_stringtable._slotused, before - 20000);
    for (int i = 0; i < 30000; i++) {
        SQObjectPtr again = S("k", i);
        if (i % 3 == 0) {
            EXPECT_EQ(_string(again), _string(keep[(size_t)i])) << i;
        } else {
            EXPECT_EQ(_string(again)->_uiRef, 1u) << i;  // a new string: only `again` holds it
        }
    }
    EXPECT_TRUE(ss->_stringtable.IsConsistent());
}

TEST_F(StringsTables, KeysOfDifferentKindsAreDistinct) {
    SQObjectPtr t(SQTable::Create(ss, 0));
    SQTable *tb = _table(t);
    // Integer 1, float 1.0 and true can look alike by value or hash, so a lookup has to compare
    // the key's type as well.
    SQObjectPtr one_i = I(1), one_f(SQFloat(1.0)), one_b(true), one_s = S("1");
    tb->NewSlot(one_i, S("int"));
    tb->NewSlot(one_f, S("float"));
    tb->NewSlot(one_b, S("bool"));
    tb->NewSlot(one_s, S("str"));
    EXPECT_EQ(tb->CountUsed(), 4);
    struct { SQObjectPtr key; const char *val; } cases[] = {
        {one_i, "int"}, {one_f, "float"}, {one_b, "bool"}, {one_s, "str"}};
    for (auto &c : cases) {
        SQObjectPtr v;
        ASSERT_TRUE(tb->Get(c.key, v));
        EXPECT_STREQ(_stringval(v), c.val);
    }
    // -0.0 and 0.0 are the same float key; null is never a key.
    tb->NewSlot(SQObjectPtr(SQFloat(0.0)), S("zero"));
    SQObjectPtr v;
    EXPECT_TRUE(tb->Get(SQObjectPtr(SQFloat(-0.0)), v));
    // A null key marks an empty slot in the node array, so it cannot be stored as an entry. The
    // count of 5 below is the four kinds plus the float zero.
    tb->NewSlot(SQObjectPtr(), S("null"));
    EXPECT_FALSE(tb->Get(SQObjectPtr(), v));
    EXPECT_EQ(tb->CountUsed(), 5);
    // Objects are keys by identity.
    SQObjectPtr k1(SQTable::Create(ss, 0)), k2(SQTable::Create(ss, 0));
    // Both tables are empty, so comparing contents would wrongly find k2.
    tb->NewSlot(k1, I(1));
    EXPECT_TRUE(tb->Exists(k1));
    EXPECT_FALSE(tb->Exists(k2));
}

// Random inserts, updates and removals checked against std::map, with iteration after each phase.
TEST_F(StringsTables, MatchesAModelUnderGrowthAndRemoval) {
    SQObjectPtr t(SQTable::Create(ss, 0));
    SQTable *tb = _table(t);
    std::map<std::string, SQInteger> model;
    std::mt19937 rng(12345);
    // Odd numbers become strings and even ones integers, so 5 is "k5" and 6 is 6. Each number has
    // exactly one key, which lets the model use the plain number as its name for both kinds.
    auto keyOf = [&](int k) { return (k & 1) ? S("k", k) : I(k); };
    auto name = [](int k) { return std::to_string(k); };
    for (int phase = 0; phase < 6; phase++) {
        for (int i = 0; i < 4000; i++) {
            int k = (int)(rng() % 3000);
            int op = (int)(rng() % 3);
            // Two operations in three insert or update, so the table settles near 2000 of the 3000
            // possible keys and removals regularly hit both present and absent ones.
            if (op < 2) {
                tb->NewSlot(keyOf(k), I(i));
                model[name(k)] = i;
            } else {
                EXPECT_EQ(tb->Remove(keyOf(k)), model.erase(name(k)) == 1);
            }
        }
        ASSERT_EQ(tb->CountUsed(), (SQInteger)model.size());
        // Walks the whole key range, so keys that were removed or never added are checked to be
        // missing too.
        for (int k = 0; k < 3000; k++) {
            SQObjectPtr v;
            auto it = model.find(name(k));
            ASSERT_EQ(tb->Get(keyOf(k), v), it != model.end()) << k;
            if (it != model.end()) { EXPECT_EQ(_integer(v), it->second); }
        }
        std::set<std::string> seen;
        SQObjectPtr pos, key, val;
        SQInteger r;
        // A null pos starts at the beginning; each call returns the position to pass to the next
        // one, and -1 at the end.
        while ((r = tb->Next(false, pos, key, val)) != -1) {
            pos = r;
            // Skips the leading "k" to get back the model's name: "k5" gives "5".
            std::string n = sqtype(key) == OT_STRING ? std::string(_stringval(key) + 1) : std::to_string(_integer(key));
            EXPECT_TRUE(seen.insert(n).second) << "visited twice: " << n;
            EXPECT_EQ(model[n], _integer(val));
        }
        // No key was seen twice, so equal sizes mean the iteration left none out.
        EXPECT_EQ(seen.size(), model.size());
    }
}

// Keys a script builds in a loop must spread over the main slots without the side index:
// the hashes themselves are good enough for them.
TEST_F(StringsTables, RegularKeyPatternsSpreadOverTheNodes) {
    // The makers are plain function pointers and cannot capture, so the fixture is passed in for
    // those that intern strings.
    struct Pattern { const char *name; SQObjectPtr (*make)(ObjectsTest *, int); };
    static const Pattern patterns[] = {
        {"sequential ints", [](ObjectsTest *, int i) { return SQObjectPtr((SQInteger)i); }},
        {"whole floats", [](ObjectsTest *, int i) { return SQObjectPtr((SQFloat)i); }},
        {"numbered strings", [](ObjectsTest *t, int i) { return t->S("k", i); }},
        {"words", [](ObjectsTest *t, int i) { return t->S(("item_" + std::to_string(i * 7) + "_name").c_str()); }},
    };
    for (const Pattern &p : patterns) {
        SQObjectPtr t(SQTable::Create(ss, 0));
        SQTable *tb = _table(t);
        std::vector<SQObjectPtr> keys;
        for (int i = 0; i < 20000; i++) {
            keys.push_back(p.make(this, i));
            tb->NewSlot(keys.back(), I(i));
        }
        // The side index is there for long chains; null means these keys never caused one to be
        // built.
        EXPECT_EQ(tb->_index, nullptr) << p.name;
        long probes = 0;
        for (const SQObjectPtr &k : keys) {
            // Follows the chain by hand from the key's main slot, counting one probe for that slot
            // and one per link. The mask relies on a power-of-two node count, and the walk ends
            // because every key was inserted.
            SQTable::Node *n = &tb->_nodes[sq_hashkey(k) & (SQHash)(tb->_numofnodes - 1)];
            for (probes++; !(sqtype(n->key) == sqtype(k) && _userpointer(n->key) == _userpointer(k)); n = tb->NextOf(n)) probes++;
        }
        // For 20000 keys this allows fewer than 50000 probes in total.
        EXPECT_LT((double)probes / (double)keys.size(), 2.5) << p.name;
    }
}

TEST_F(StringsTables, ChurnOnASmallTableDoesNotGrowIt) {
    SQObjectPtr t(SQTable::Create(ss, 0));
    SQTable *tb = _table(t);
    for (int i = 0; i < 100000; i++) {
        tb->NewSlot(I(i), I(i));
        // From i = 8 on, each insert is paired with removing the key eight older, so the table
        // swings between 9 and 8 live entries.
        if (i >= 8) { ASSERT_TRUE(tb->Remove(I(i - 8))); }
    }
    EXPECT_EQ(tb->CountUsed(), 8);
    // Inserts keep using up free slots, so the table is rebuilt many times. Its size must follow
    // the live entries: doubling at each rebuild would soon pass 64.
    EXPECT_LE(tb->_numofnodes, 64);
}

TEST_F(StringsTables, ContainersReadWeakReferencesAsTheirReferent) {
    SQObjectPtr t(SQTable::Create(ss, 0));
    SQObjectPtr target(SQArray::Create(ss, 2));
    SQObjectPtr weak(_array(target)->GetWeakRef(OT_ARRAY));
    _table(t)->NewSlot(S("slot"), weak);
    SQObjectPtr arr(SQArray::Create(ss, 0));
    _array(arr)->Append(weak);
    SQObjectPtr v, pos, key;
    ASSERT_TRUE(_table(t)->Get(S("slot"), v));
    EXPECT_EQ(sqtype(v), OT_ARRAY);
    ASSERT_TRUE(_array(arr)->Get(0, v));
    EXPECT_EQ(sqtype(v), OT_ARRAY);
    _table(t)->Next(true, pos, key, v);
    EXPECT_EQ(sqtype(v), OT_WEAKREF);  // the raw slot when asked for
    v.Null();
    target.Null();  // last strong reference: the slots now read null
    // The entry itself survives its referent: Get still succeeds and only the value reads as null.
    ASSERT_TRUE(_table(t)->Get(S("slot"), v));
    EXPECT_EQ(sqtype(v), OT_NULL);
    ASSERT_TRUE(_array(arr)->Get(0, v));
    EXPECT_EQ(sqtype(v), OT_NULL);
    // The weak reference object outlives its target because this handle and both containers still
    // count it.
    EXPECT_EQ(sqtype(_weakref(weak)->_obj), OT_NULL);
}

// An object and its weak reference point at each other, so whichever goes first must clear the
// other's pointer. Here the weak reference goes first.
TEST_F(StringsTables, WeakReferenceDroppedBeforeItsTarget) {
    SQObjectPtr target(SQTable::Create(ss, 0));
    {
        SQObjectPtr w(_table(target)->GetWeakRef(OT_TABLE));
        EXPECT_EQ(_refcounted(target)->_weakref, _weakref(w));
    }
    EXPECT_EQ(_refcounted(target)->_weakref, nullptr);
    target.Null();  // must not touch the freed weak reference
}

TEST_F(StringsTables, DelegateCyclesAreRefused) {
    SQObjectPtr a(SQTable::Create(ss, 0)), b(SQTable::Create(ss, 0));
    EXPECT_TRUE(_table(a)->SetDelegate(_table(b)));
    // With a already delegating to b, this would close a loop, and a lookup that follows delegates
    // might never end. The next line tries the shortest loop, a table delegating to itself.
    EXPECT_FALSE(_table(b)->SetDelegate(_table(a)));
    EXPECT_FALSE(_table(a)->SetDelegate(_table(a)));
    _table(b)->NewSlot(ss->_metamethodnames[MT_GET], I(7));
    SQObjectPtr mm;
    // a has no such slot itself, so the value can only come from its delegate b. The integer 7
    // stands in for a handler, since the lookup returns whatever the slot holds.
    EXPECT_TRUE(_table(a)->GetMetaMethod(nullptr, MT_GET, mm));
    EXPECT_EQ(_integer(mm), 7);
    EXPECT_FALSE(_table(a)->GetMetaMethod(nullptr, MT_SET, mm));
}

}  // namespace
