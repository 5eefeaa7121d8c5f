// The engine's invariant checks: on in debug and sanitizer builds, where a broken invariant
// stops the process with its text, and compiled out of release builds.
#include <gtest/gtest.h>

#include "objects/sharedstate.h"
#include "vm/vm.h"

namespace {

TEST(Invariants, ABrokenOneStopsTheProcessWhereTheyAreOn) {
    if (!SQ_INVARIANTS) GTEST_SKIP() << "compiled out of this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HSQUIRRELVM v = sq_open(64);
    // a value released once more than it was referenced
    EXPECT_DEATH(
        {
            SQObjectPtr t(SQTable::Create(v->_sharedstate, 0));
            t._unVal.pRefCounted->_uiRef = 0;
            t.Null();
        },
        "engine invariant broken");
    // a stack index below the bottom
    EXPECT_DEATH(v->GetUp(-(v->_top + 1)), "engine invariant broken");
    sq_close(v);
}

}  // namespace
