// Random object graphs with cycles, weak references, delegates and clones, mixed with
// collections: reference counting and the collector together must free exactly everything once
// the roots let go (the GC chain returns to its length before the run; ASan catches double frees).
#include "objects_fixture.h"

#include <random>

namespace {

using RandomGraphs = ObjectsTest;

// Grows one random graph from a seed. Between steps, roots_ holds the only strong handles from
// outside the graph, so an object whose root is erased lives on only through edges from other
// objects; that is how unreachable cycles come about.
class GraphRun {
public:
    GraphRun(ObjectsTest &t, uint32_t seed) : t_(t), rng_(seed) {}

    // Linking has two of the twelve cases, so strong edges are added more often than weak ones. A
    // collection needs case 11 and then one chance in eight, 1 in 96 steps, or about 31 in a run
    // of 3000.
    void Step() {
        switch (rng_() % 12) {
        case 0: roots_.push_back(SQObjectPtr(SQTable::Create(t_.ss, rng_() % 4))); break;
        case 1: roots_.push_back(SQObjectPtr(SQArray::Create(t_.ss, rng_() % 3))); break;
        case 2: NewClassOrInstance(); break;
        case 3: roots_.push_back(SQObjectPtr(SQNativeClosure::Create(t_.ss, nullptr, rng_() % 3))); break;
        case 4: case 5: Link(Pick(), Pick()); break;
        case 6: Link(Pick(), Weak(Pick())); break;
        case 7: Unlink(Pick()); break;
        case 8: if (!roots_.empty()) roots_.erase(roots_.begin() + (long)(rng_() % roots_.size())); break;
        case 9: Delegate(Pick(), Pick()); break;
        case 10: Clone(Pick()); break;
        case 11: if (rng_() % 8 == 0) t_.ss->CollectGarbage(nullptr); break;
        }
    }
    void DropAll() { roots_.clear(); }

private:
    // Returns a copy, so the object stays counted for the whole step even if roots_ reallocates.
    // With no roots it returns null, which Link, Unlink, Delegate and Clone ignore and Weak passes
    // through.
    SQObjectPtr Pick() {
        if (roots_.empty()) return SQObjectPtr();
        return roots_[rng_() % roots_.size()];
    }
    static SQObjectPtr Weak(const SQObjectPtr &o) {
        if (!ISREFCOUNTED(sqtype(o))) return o;
        return SQObjectPtr(_refcounted(o)->GetWeakRef(sqtype(o)));
    }
    void NewClassOrInstance() {
        SQClass *base = nullptr;
        SQObjectPtr b = Pick();
        if (sqtype(b) == OT_CLASS && rng_() % 2) base = _class(b);
        SQObjectPtr c(SQClass::Create(t_.ss, base));
        // The null field gives instances a member that Link can later point at another object,
        // which is how they join cycles.
        _class(c)->NewSlot(t_.ss, t_.S("f", (long long)(rng_() % 3)), SQObjectPtr(), false);
        if (rng_() % 2) roots_.push_back(SQObjectPtr(_class(c)->CreateInstance()));
        roots_.push_back(c);
    }
    // Only four keys exist, so repeated links overwrite earlier edges and Unlink, drawing from the
    // same range, often hits one. Refusals, such as a new field on a locked class, are ignored.
    void Link(const SQObjectPtr &from, const SQObjectPtr &to) {
        SQObjectPtr key = t_.I((SQInteger)(rng_() % 4));
        switch (sqtype(from)) {
        case OT_TABLE: _table(from)->NewSlot(key, to); break;
        case OT_ARRAY: _array(from)->Append(to); break;
        case OT_CLASS: _class(from)->NewSlot(t_.ss, key, to, rng_() % 2 == 0); break;
        case OT_INSTANCE: {
            // A null pos starts the iteration, so this takes the first member; -1 means the class
            // has none.
            SQObjectPtr pos, k, v;
            if (_instance(from)->_class->Next(pos, k, v) != -1) _instance(from)->Set(k, to);
            break;
        }
        case OT_NATIVECLOSURE: {
            SQNativeClosure *nc = _nativeclosure(from);
            // Closures are created with 0 to 2 outer values; the check keeps the modulo from
            // dividing by zero.
            if (nc->_noutervalues) nc->_outervalues[rng_() % (size_t)nc->_noutervalues] = to;
            break;
        }
        default: break;
        }
    }
    void Unlink(const SQObjectPtr &from) {
        if (sqtype(from) == OT_TABLE) _table(from)->Remove(t_.I((SQInteger)(rng_() % 4)));
        else if (sqtype(from) == OT_ARRAY && _array(from)->Size()) _array(from)->Remove(0);
    }
    void Delegate(const SQObjectPtr &o, const SQObjectPtr &d) {
        if (sqtype(o) == OT_TABLE && (sqtype(d) == OT_TABLE || sqtype(d) == OT_NULL))
            _table(o)->SetDelegate(sqtype(d) == OT_TABLE ? _table(d) : nullptr);
    }
    void Clone(const SQObjectPtr &o) {
        switch (sqtype(o)) {
        case OT_TABLE: roots_.push_back(SQObjectPtr(_table(o)->Clone())); break;
        case OT_ARRAY: roots_.push_back(SQObjectPtr(_array(o)->Clone())); break;
        case OT_INSTANCE: roots_.push_back(SQObjectPtr(_instance(o)->Clone(t_.ss))); break;
        case OT_NATIVECLOSURE: roots_.push_back(SQObjectPtr(_nativeclosure(o)->Clone())); break;
        default: break;
        }
    }

    ObjectsTest &t_;
    std::mt19937 rng_;
    std::vector<SQObjectPtr> roots_;
};

// The baseline already counts what SetUp put on the chain. A mismatch ends the test at once,
// because leftovers from one seed would spoil the comparison for every later one.
TEST_F(RandomGraphs, EverythingIsFreedOnceTheRootsLetGo) {
    SQInteger baseline = ChainLength();
    for (uint32_t seed = 1; seed <= 30; seed++) {
        GraphRun run(*this, seed);
        for (int i = 0; i < 3000; i++) run.Step();
        run.DropAll();
        ss->CollectGarbage(nullptr);
        ASSERT_EQ(ChainLength(), baseline) << "seed " << seed;
        EXPECT_EQ(ss->CollectGarbage(nullptr), 0) << "seed " << seed;
    }
}

}  // namespace
