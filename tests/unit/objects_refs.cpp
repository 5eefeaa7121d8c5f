// The owning handles of objects/refcounted.h: when they take and give back counts, and the
// order of the two when a handle is changed.
#include <gtest/gtest.h>

#include "objects/refcounted.h"

namespace {

// Counts its releases; what `watch` held when the last release ran.
struct Probe final : SQRefCounted {
    int released = 0;
    Ref<Probe> *watch = nullptr;
    Probe *seen = nullptr;
    void Release() override {
        released++;
        if (watch) seen = watch->get();
    }
};

TEST(Refs, CountsFollowTheHandles) {
    Probe p;
    {
        Ref<Probe> a(&p);
        EXPECT_EQ(p._uiRef, 1u);
        Ref<Probe> b = a;
        EXPECT_EQ(p._uiRef, 2u);
        Ref<Probe> c = std::move(b);
        EXPECT_EQ(p._uiRef, 2u);
        EXPECT_EQ(b.get(), nullptr);
        a.reset();
        EXPECT_EQ(p._uiRef, 1u);
        EXPECT_EQ(p.released, 0);
        EXPECT_EQ(c->_uiRef, 1u);
    }
    EXPECT_EQ(p._uiRef, 0u);
    EXPECT_EQ(p.released, 1);
}

TEST(Refs, AdoptAndReleaseHandOverACountAlreadyTaken) {
    Probe p;
    sq_refinc(&p);
    Ref<Probe> a = Ref<Probe>::adopt(&p);
    EXPECT_EQ(p._uiRef, 1u);
    Probe *raw = a.release();
    EXPECT_EQ(raw, &p);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(p._uiRef, 1u);
    sq_refdec(raw);
    EXPECT_EQ(p.released, 1);
}

TEST(Refs, AssignmentCountsTheNewTargetFirstAndHoldsItWhenTheOldGoes) {
    Probe p, q;
    Ref<Probe> a(&p);
    a = a.get();  // the same target: never at zero on the way
    EXPECT_EQ(p._uiRef, 1u);
    EXPECT_EQ(p.released, 0);
    p.watch = &a;
    a = &q;
    EXPECT_EQ(p.released, 1);
    EXPECT_EQ(p.seen, &q);
    EXPECT_EQ(q._uiRef, 1u);
    q.watch = &a;
    a = nullptr;
    EXPECT_EQ(q.released, 1);
    EXPECT_EQ(q.seen, nullptr);  // reset nulls the handle before the release
}

TEST(Refs, ANewObjectIsReleasedUnlessHandedOn) {
    Probe p, q;
    { NewObject<Probe> n(&p); }
    EXPECT_EQ(p.released, 1);
    Probe *out;
    {
        NewObject<Probe> n(&q);
        out = n.release();
    }
    EXPECT_EQ(out, &q);
    EXPECT_EQ(q.released, 0);
    EXPECT_EQ(q._uiRef, 0u);
}

}  // namespace
