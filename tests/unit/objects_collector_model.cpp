// The collector against a model. Random graphs of tables with delegates, arrays, closures with
// outers, classes with attributes and statics, instances, suspended generators, threads with
// their stacks and weak references are built in a VM next to a model of their strong edges.
// What the roots reach is fingerprinted (each object's tag and what it refers to), the
// program's own references are dropped, and the collector runs: the fingerprint must not
// change, every object the model reaches must live, and every other one must be gone.
#include <gtest/gtest.h>

#include <squirrel.h>

#include "objects/sharedstate.h"
#include "vm/generator.h"
#include "vm/vm.h"

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

enum Kind { K_TABLE, K_ARRAY, K_CLOSURE, K_CLASS, K_INSTANCE, K_GENERATOR, K_THREAD, K_KINDS };

class CollectorModel : public ::testing::Test {
public:
    void SetUp() override {
        v_ = sq_open(256);
        ss_ = v_->_sharedstate;
        // function(tag, ref) with both as closed outers, and a generator suspended on its two
        // arguments
        closure_maker_ = Compile("local tag = 0, ref = null; return function() { return [tag, ref]; };");
        generator_maker_ = Compile("return function(tag, ref) { yield tag; yield ref; };");
    }
    void TearDown() override {
        closure_maker_.Null();
        generator_maker_.Null();
        sq_close(v_);
    }

    SQObjectPtr Compile(const char *src) {
        SQInteger top = sq_gettop(v_);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v_, src, (SQInteger)strlen(src), "model", SQTrue)));
        sq_pushroottable(v_);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_call(v_, 1, SQTrue, SQTrue)));
        SQObjectPtr f(v_->Top());
        sq_settop(v_, top);
        return f;
    }
    SQObjectPtr Call(const SQObjectPtr &f, const SQObjectPtr &a1, const SQObjectPtr &a2) {
        SQInteger top = sq_gettop(v_);
        v_->Push(f);
        sq_pushroottable(v_);
        v_->Push(a1);
        v_->Push(a2);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_call(v_, 3, SQTrue, SQTrue)));
        SQObjectPtr r(v_->Top());
        sq_settop(v_, top);
        return r;
    }
    SQObjectPtr S(const char *s) { return SQObjectPtr(ss_->Str(s)); }

    HSQUIRRELVM v_ = nullptr;
    SQSharedState *ss_ = nullptr;
    SQObjectPtr closure_maker_, generator_maker_;
};

// One random graph and its model.
class Graph {
public:
    Graph(CollectorModel &t, HSQUIRRELVM v, uint32_t seed) : t_(t), v_(v), ss_(v->_sharedstate), rng_(seed) {}

    void Build(int nobjects, int nedges) {
        for (int i = 0; i < nobjects; i++) NewObject();
        for (int i = 0; i < nedges; i++) NewEdge(rng_() % pool_.size(), rng_() % pool_.size(), rng_() % 6 == 0);
        // roots: a few objects in an array of the root table
        SQObjectPtr roots(SQArray::Create(ss_, 0));
        for (size_t i = 0; i < pool_.size(); i++)
            if (rng_() % 8 == 0) {
                _array(roots)->Append(pool_[i]);
                rootset_.push_back((int)i);
            }
        _table(v_->_roottable)->NewSlot(t_.S("model_roots"), roots);
        ModelEdges();
    }

    // What the model says the roots reach.
    std::set<int> Reachable() const {
        std::set<int> seen(rootset_.begin(), rootset_.end());
        std::vector<int> todo(rootset_.begin(), rootset_.end());
        while (!todo.empty()) {
            int i = todo.back();
            todo.pop_back();
            auto e = strong_.find(i);
            if (e == strong_.end()) continue;
            for (int j : e->second)
                if (seen.insert(j).second) todo.push_back(j);
        }
        return seen;
    }

    // The tags and references of everything reachable from the roots array, as the engine
    // holds them; objects are named by their tags.
    std::string Fingerprint() {
        SQObjectPtr roots;
        _table(v_->_roottable)->Get(t_.S("model_roots"), roots);
        std::string out;
        std::vector<SQObjectPtr> todo{roots};
        std::set<void *> seen;
        while (!todo.empty()) {
            SQObjectPtr o = todo.back();
            todo.pop_back();
            if (!ISREFCOUNTED(sqtype(o)) || !seen.insert(_refcounted(o)).second) continue;
            out += Describe(o, todo);
            out += '\n';
        }
        return out;
    }

    // Which of the objects are alive (their weak references not nulled).
    std::set<int> Alive() const {
        std::set<int> alive;
        for (size_t i = 0; i < weak_.size(); i++)
            if (sqtype(_weakref(weak_[i])->_obj) != OT_NULL) alive.insert((int)i);
        return alive;
    }

    void DropPool() { pool_.clear(); }
    void DropRoots() { _table(v_->_roottable)->Remove(t_.S("model_roots")); }
    const std::set<int> &Kinds() const { return kinds_; }

private:
    static std::string Val(const SQObject &o) {
        // a weak reference to an unreachable object goes null when that is freed: shown as
        // such only (Alive() checks the referents)
        if (sqtype(o) == OT_WEAKREF) return "weak";
        const SQObject &r = o;
        switch (sqtype(r)) {
        case OT_NULL: return "null";
        case OT_INTEGER: return std::to_string(_integer(r));
        case OT_STRING: return _stringval(r);
        default: break;
        }
        return std::string(sq_typename(r)) + "@" + Tag(r);
    }
    // The tag of a model object (its pool index), or "?" for other objects.
    static std::string Tag(const SQObject &o) {
        switch (sqtype(o)) {
        case OT_TABLE: { SQObjectPtr t; return _table(o)->Get(SQObjectPtr(SQInteger(-1)), t) ? Val(t) : "?"; }
        case OT_ARRAY: return _array(o)->Size() ? Val(_array(o)->_values[0]) : "?";
        case OT_INSTANCE: return _instance(o)->_nvalues ? Val(_instance(o)->_values[0]) : "?";
        case OT_CLASS: return _class(o)->_methods.empty() ? "?" : Val(_class(o)->_methods[0].val);
        case OT_CLOSURE: {
            SQClosure *c = _closure(o);
            if (c->_function->_outervalues.size() != 2) return "?";
            return Val(*_outer(c->Outers()[0])->_valptr);
        }
        case OT_GENERATOR: return _generator(o)->_stack.size() > 1 ? Val(_generator(o)->_stack[1]) : "?";
        case OT_THREAD: return _thread(o)->_top > 0 ? Val(_thread(o)->_stack[0]) : "?";
        default: return "?";
        }
    }
    // One line for o; pushes what it refers to (weak references are shown, not followed).
    std::string Describe(const SQObjectPtr &o, std::vector<SQObjectPtr> &todo) {
        std::string d = std::string(sq_typename(o)) + " " + Tag(o) + ":";
        auto ref = [&](const SQObject &x) {
            d += ' ';
            d += Val(x);
            if (sqtype(x) != OT_WEAKREF) todo.push_back(SQObjectPtr(x));
        };
        switch (sqtype(o)) {
        case OT_TABLE: {
            SQObjectPtr pos, k, val;
            SQInteger p;
            while ((p = _table(o)->Next(true, pos, k, val)) != -1) {
                pos = SQObjectPtr(p);
                ref(val);
            }
            if (_table(o)->_delegate) ref(SQObjectPtr(_table(o)->_delegate));
            break;
        }
        case OT_ARRAY:
            for (const SQObjectPtr &x : _array(o)->_values) ref(x);
            break;
        case OT_CLOSURE: {
            SQClosure *c = _closure(o);
            for (size_t i = 0; i < c->_function->_outervalues.size(); i++) ref(*_outer(c->Outers()[i])->_valptr);
            break;
        }
        case OT_CLASS: {
            SQClass *c = _class(o);
            if (c->_base) ref(SQObjectPtr(c->_base));
            ref(c->_attributes);
            for (const SQClassMember &m : c->_methods) { ref(m.val); ref(m.attrs); }
            for (const SQClassMember &m : c->_defaultvalues) { ref(m.val); ref(m.attrs); }
            break;
        }
        case OT_INSTANCE: {
            SQInstance *in = _instance(o);
            ref(SQObjectPtr(in->_class));
            for (SQInteger i = 0; i < in->_nvalues; i++) ref(in->_values[i]);
            break;
        }
        case OT_GENERATOR:
            for (const SQObjectPtr &x : _generator(o)->_stack) ref(x);
            break;
        case OT_THREAD:
            for (SQInteger i = 0; i < _thread(o)->_top; i++) ref(_thread(o)->_stack[(size_t)i]);
            break;
        default: break;
        }
        return d;
    }

    void NewObject() {
        int id = (int)pool_.size();
        SQObjectPtr tag((SQInteger)id);
        SQObjectPtr o;
        Kind k = (Kind)(rng_() % K_KINDS);
        switch (k) {
        case K_TABLE:
            o = SQTable::Create(ss_, 0);
            _table(o)->NewSlot(SQObjectPtr(SQInteger(-1)), tag);
            break;
        case K_ARRAY:
            o = SQArray::Create(ss_, 0);
            _array(o)->Append(tag);
            break;
        case K_CLOSURE:
            o = _closure(t_.closure_maker_)->Clone();
            // a fresh closure has its own outers: make them so, then set them
            for (int i = 0; i < 2; i++) {
                SQObjectPtr fresh(SQOuter::Create(ss_, nullptr));
                _outer(fresh)->_valptr = &_outer(fresh)->_value;
                _closure(o)->Outers()[i] = fresh;
            }
            _outer(_closure(o)->Outers()[0])->_value = tag;
            break;
        case K_CLASS: {
            SQClass *base = nullptr;
            int b = PickOfKind(K_CLASS);
            if (b >= 0 && rng_() % 2) base = _class(pool_[(size_t)b]);
            o = SQClass::Create(ss_, base);
            SQClass *c = _class(o);
            if (base) {
                // a derived class starts with its base's members: its tag replaces the base's
                c->_methods[0].val = tag;
            } else {
                c->NewSlot(ss_, t_.S("tag"), tag, true);
                c->NewSlot(ss_, t_.S("ref"), SQObjectPtr(), true);
                c->NewSlot(ss_, t_.S("fid"), SQObjectPtr(), false);
                c->NewSlot(ss_, t_.S("field"), SQObjectPtr(), false);
            }
            break;
        }
        case K_INSTANCE: {
            int c = PickOfKind(K_CLASS);
            if (c < 0) return NewObject();
            o = _class(pool_[(size_t)c])->CreateInstance();
            _instance(o)->Set(t_.S("fid"), tag);
            break;
        }
        case K_GENERATOR:
            o = t_.Call(t_.generator_maker_, tag, SQObjectPtr());
            break;
        case K_THREAD: {
            HSQUIRRELVM th = sq_newthread(v_, 16);
            o = SQObjectPtr(th);
            sq_pop(v_, 1);
            th->Push(tag);
            break;
        }
        default: break;
        }
        kinds_.insert(k);
        kind_.push_back(k);
        pool_.push_back(o);
        weak_.push_back(SQObjectPtr(_refcounted(o)->GetWeakRef(sqtype(o))));
    }

    int PickOfKind(Kind k) {
        std::vector<int> of;
        for (size_t i = 0; i < kind_.size(); i++)
            if (kind_[i] == k) of.push_back((int)i);
        return of.empty() ? -1 : of[rng_() % of.size()];
    }

    void NewEdge(size_t from, size_t to, bool weak) {
        SQObjectPtr &f = pool_[from];
        SQObjectPtr target = pool_[to];
        if (weak) target = SQObjectPtr(_refcounted(target)->GetWeakRef(sqtype(target)));
        switch (kind_[from]) {
        case K_TABLE:
            if (!weak && kind_[to] == K_TABLE && rng_() % 3 == 0) _table(f)->SetDelegate(_table(pool_[to]));
            else _table(f)->NewSlot(SQObjectPtr((SQInteger)(rng_() % 4)), target);
            break;
        case K_ARRAY: _array(f)->Append(target); break;
        case K_CLOSURE: _outer(_closure(f)->Outers()[1])->_value = target; break;
        case K_CLASS: {
            SQClass *c = _class(f);
            switch (rng_() % 3) {
            case 0: c->_attributes = target; break;
            case 1: c->SetAttributes(t_.S("tag"), target); break;
            default: c->_methods[1].val = target; break;  // the static 'ref'
            }
            break;
        }
        case K_INSTANCE: _instance(f)->Set(t_.S("field"), target); break;
        case K_GENERATOR: _generator(f)->_stack[2] = target; break;
        case K_THREAD: _thread(f)->Push(target); break;
        default: break;
        }
    }

    // The model's strong edges: what each object refers to once the graph is built, read from
    // its fields (delegates, classes, bases, outers, stacks included; weak references not).
    void ModelEdges() {
        std::map<void *, int> index;
        for (size_t j = 0; j < pool_.size(); j++) index[_refcounted(pool_[j])] = (int)j;
        for (size_t i = 0; i < pool_.size(); i++) {
            std::vector<SQObjectPtr> refs;
            Describe(pool_[i], refs);
            for (const SQObjectPtr &r : refs) {
                if (!ISREFCOUNTED(sqtype(r))) continue;
                auto it = index.find(_refcounted(r));
                if (it != index.end()) strong_[(int)i].push_back(it->second);
            }
        }
    }

    CollectorModel &t_;
    HSQUIRRELVM v_;
    SQSharedState *ss_;
    std::mt19937 rng_;
    std::vector<SQObjectPtr> pool_, weak_;
    std::vector<Kind> kind_;
    std::set<int> kinds_;
    std::vector<int> rootset_;
    std::map<int, std::vector<int>> strong_;
};

TEST_F(CollectorModel, KeepsWhatTheRootsReachAndFreesTheRest) {
    std::set<int> kinds;
    size_t freed_by_collector = 0;
    for (uint32_t seed = 1; seed <= 60; seed++) {
        Graph g(*this, v_, seed);
        g.Build(40 + (int)(seed % 5) * 10, 80 + (int)(seed % 7) * 20);
        kinds.insert(g.Kinds().begin(), g.Kinds().end());
        std::set<int> reachable = g.Reachable();
        std::string before = g.Fingerprint();
        g.DropPool();
        EXPECT_EQ(g.Fingerprint(), before) << "seed " << seed << ": reference counting freed a reachable object";
        size_t alive_before = g.Alive().size();
        sq_collectgarbage(v_);
        EXPECT_EQ(g.Fingerprint(), before) << "seed " << seed;
        std::set<int> alive = g.Alive();
        EXPECT_EQ(alive, reachable) << "seed " << seed;
        freed_by_collector += alive_before - alive.size();
        g.DropRoots();
        sq_collectgarbage(v_);
        EXPECT_TRUE(g.Alive().empty()) << "seed " << seed;
    }
    // every kind took part, and the collector (not only reference counting) had work to do
    EXPECT_EQ(kinds.size(), (size_t)K_KINDS);
    EXPECT_GT(freed_by_collector, 0u);
}

}  // namespace
