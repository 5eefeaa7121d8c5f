// Table slot layout: a table with and without its side index must place keys exactly as the
// placement rules say (a small model of them here, without any index), and the index must stay
// in step with the slots through inserts, deletes, moves and rebuilds.
#include "objects_fixture.h"

#include <random>
#include <vector>

namespace {

using TableLayout = ObjectsTest;

// The placement rules for integer keys, walked the slow way.
struct ModelTable {
    struct Slot { bool has = false; SQInteger key = 0; int next = -1; };
    std::vector<Slot> s = std::vector<Slot>(4);
    int cursor = 3;
    SQInteger used = 0;

    int Main(SQInteger k) const { return (int)((SQHash)(SQUnsignedInteger)k & (SQHash)(s.size() - 1)); }
    bool Free(int i) const { return !s[(size_t)i].has && s[(size_t)i].next < 0; }
    int Find(SQInteger k) const {
        for (int i = Main(k); i >= 0; i = s[(size_t)i].next)
            if (s[(size_t)i].has && s[(size_t)i].key == k) return i;
        return -1;
    }
    void Insert(SQInteger k) {
        if (Find(k) >= 0) return;
        int m = Main(k);
        if (s[(size_t)m].has) {
            int f = cursor, o = Main(s[(size_t)m].key);
            if (m > f && o != m) {
                while (s[(size_t)o].next != m) o = s[(size_t)o].next;
                s[(size_t)o].next = f;
                s[(size_t)f] = s[(size_t)m];
                s[(size_t)m] = Slot();
            } else {
                s[(size_t)f].next = s[(size_t)m].next;
                s[(size_t)m].next = f;
                m = f;
            }
        }
        s[(size_t)m].has = true;
        s[(size_t)m].key = k;
        for (;;) {
            if (Free(cursor)) { used++; return; }
            if (cursor == 0) break;
            cursor--;
        }
        Rehash(true);
    }
    void Remove(SQInteger k) {
        int i = Find(k);
        if (i < 0) return;
        s[(size_t)i].has = false;
        used--;
        Rehash(false);
    }
    void Rehash(bool force) {
        size_t n = s.size(), nn;
        if (used >= (SQInteger)(n - n / 4)) nn = n * 2;
        else if (used <= (SQInteger)(n / 4) && n > 4) nn = n / 2;
        else if (force) nn = n;
        else return;
        std::vector<Slot> old(nn);
        old.swap(s);
        cursor = (int)nn - 1;
        used = 0;
        for (const Slot &o : old)
            if (o.has) Insert(o.key);
    }
};

// Slot by slot: the same keys in the same slots with the same links.
::testing::AssertionResult SameLayout(SQTable *t, const ModelTable &m) {
    if ((size_t)t->_numofnodes != m.s.size())
        return ::testing::AssertionFailure() << "size " << t->_numofnodes << " vs " << m.s.size();
    for (size_t i = 0; i < m.s.size(); i++) {
        const SQTable::Node &n = t->_nodes[i];
        const ModelTable::Slot &ms = m.s[i];
        bool has = sqtype(n.key) != OT_NULL;
        int next = t->NextOf(&n) ? (int)(t->NextOf(&n) - t->_nodes) : -1;
        if (has != ms.has || (has && _integer(n.key) != ms.key) || next != ms.next)
            return ::testing::AssertionFailure() << "slot " << i;
    }
    if (t->_firstfree - t->_nodes != m.cursor) return ::testing::AssertionFailure() << "cursor";
    return ::testing::AssertionSuccess();
}

// Random inserts and deletes of keys on a stride (long chains: the index comes into play) and of
// small keys (short chains), through growth to a few thousand keys and back down.
TEST_F(TableLayout, PlacementMatchesTheRulesWithAndWithoutTheIndex) {
    for (SQInteger stride : {SQInteger(1), SQInteger(3), SQInteger(1024), SQInteger(1) << 20}) {
        SQObjectPtr t(SQTable::Create(ss, 0));
        SQTable *tb = _table(t);
        ModelTable m;
        std::mt19937 rng((unsigned)stride);
        bool indexed = false;
        for (int phase = 0; phase < 6; phase++) {
            int deleteShare = phase < 3 ? 25 : 80;  // grow, then shrink
            for (int i = 0; i < 3000; i++) {
                SQInteger k = (SQInteger)(rng() % 4000) * stride;
                if ((int)(rng() % 100) < deleteShare) {
                    tb->Remove(I(k));
                    m.Remove(k);
                } else {
                    tb->NewSlot(I(k), I(k + 1));
                    m.Insert(k);
                }
                indexed |= tb->_index != nullptr;
            }
            ASSERT_TRUE(SameLayout(tb, m)) << "stride " << stride << " phase " << phase;
            ASSERT_TRUE(tb->IndexIsConsistent()) << "stride " << stride << " phase " << phase;
            ASSERT_EQ(tb->CountUsed(), m.used);
            for (SQInteger k = 0; k < 4000; k++) {
                SQObjectPtr v;
                bool found = tb->Get(I(k * stride), v);
                ASSERT_EQ(found, m.Find(k * stride) >= 0) << k * stride;
                if (found) { ASSERT_EQ(_integer(v), k * stride + 1); }
            }
        }
        EXPECT_EQ(indexed, stride >= 1024) << "stride " << stride;
    }
}

// Integer keys that each sit in their own main slot (runs of consecutive keys from several
// starts, a permutation inside blocks, with now and then a deletion) make a full table double in
// place: the layout after every insertion must still be the rules', and the values (counted
// strings) must survive the move.
TEST_F(TableLayout, DoublingInPlaceKeepsTheRulesLayout) {
    const SQInteger starts[] = {0, 1, 5, 4096, -3, -4096, SQInteger(1) << (sizeof(SQInteger) == 8 ? 40 : 28)};
    for (SQInteger start : starts) {
        for (int pattern = 0; pattern < 3; pattern++) {
            SQObjectPtr t(SQTable::Create(ss, 0));
            SQTable *tb = _table(t);
            ModelTable m;
            const int n = 3000;
            for (int i = 0; i < n; i++) {
                SQInteger k = start + (pattern == 1 ? (i ^ 0x2a5) : i);
                tb->NewSlot(I(k), S("v", (long long)k));
                m.Insert(k);
                if (pattern == 2 && i % 97 == 50) {  // a deletion: the next doubling goes the general way
                    tb->Remove(I(k - 7));
                    m.Remove(k - 7);
                }
                if ((i & (i + 1)) == 0 || i % 251 == 0) {
                    ASSERT_TRUE(SameLayout(tb, m)) << "start " << start << " pattern " << pattern << " i " << i;
                    ASSERT_EQ(tb->CountUsed(), m.used);
                }
            }
            ASSERT_TRUE(SameLayout(tb, m)) << "start " << start << " pattern " << pattern;
            for (int i = 0; i < n; i++) {
                SQInteger k = start + (pattern == 1 ? (i ^ 0x2a5) : i);
                SQObjectPtr v;
                bool found = tb->Get(I(k), v);
                ASSERT_EQ(found, m.Find(k) >= 0) << k;
                if (found) { ASSERT_EQ(_string(v), _string(S("v", (long long)k))) << k; }
            }
        }
    }
}

// Strings, floats and objects in a table that has the index; clones keep it consistent too.
TEST_F(TableLayout, IndexKeepsEveryKindOfKey) {
    SQObjectPtr t(SQTable::Create(ss, 0));
    SQTable *tb = _table(t);
    std::vector<SQObjectPtr> keys;
    for (int i = 0; i < 3000; i++) {
        keys.push_back(I((SQInteger)i * 4096));               // one main slot per 4096
        keys.push_back(SQObjectPtr((SQFloat)i * 8192.0f));    // hashes as the integer
        keys.push_back(S(std::string("k").append(std::to_string(i)).c_str()));
        if (i % 10 == 0) keys.push_back(SQObjectPtr(SQTable::Create(ss, 0)));
    }
    for (size_t i = 0; i < keys.size(); i++) tb->NewSlot(keys[i], I((SQInteger)i));
    ASSERT_NE(tb->_index, nullptr);
    for (size_t i = 0; i < keys.size(); i += 3) ASSERT_TRUE(tb->Remove(keys[i]));
    ASSERT_TRUE(tb->IndexIsConsistent());
    SQObjectPtr c(tb->Clone());
    ASSERT_TRUE(_table(c)->IndexIsConsistent());
    for (size_t i = 0; i < keys.size(); i++) {
        SQObjectPtr v, w;
        bool gone = i % 3 == 0;
        ASSERT_EQ(tb->Get(keys[i], v), !gone) << i;
        ASSERT_EQ(_table(c)->Get(keys[i], w), !gone) << i;
        if (!gone) {
            EXPECT_EQ(_integer(v), (SQInteger)i);
            EXPECT_EQ(_integer(w), (SQInteger)i);
        }
    }
    // The clone is the source's keys inserted in its slot order into a table of its size.
    SQObjectPtr fresh(SQTable::Create(ss, tb->_numofnodes));
    SQObjectPtr pos, k, v;
    for (SQInteger r; (r = tb->Next(false, pos, k, v)) != -1; pos = r) _table(fresh)->NewSlot(k, v);
    ASSERT_EQ(_table(fresh)->_numofnodes, _table(c)->_numofnodes);
    for (SQInteger i = 0; i < _table(c)->_numofnodes; i++) {
        const SQTable::Node &a = _table(c)->_nodes[i], &b = _table(fresh)->_nodes[i];
        ASSERT_TRUE(sqtype(a.key) == sqtype(b.key) && _userpointer(a.key) == _userpointer(b.key)) << i;
        ASSERT_EQ((int)a.key._link - 1, (int)b.key._link - 1) << i;
    }
    // String keys through the interpreter's fast path, which goes to the index.
    for (size_t i = 0; i < keys.size(); i++)
        if (sqtype(keys[i]) == OT_STRING) { ASSERT_EQ(tb->FindStr(_string(keys[i])) != nullptr, i % 3 != 0) << i; }
    EXPECT_EQ(tb->FindStr(_string(S("absent"))), nullptr);
    tb->Clear();
    EXPECT_EQ(tb->_index, nullptr);
    EXPECT_EQ(tb->CountUsed(), 0);
}

}  // namespace
