// Lookup and assignment through delegates and metamethods.
#include "vm_fixture.h"

namespace {

using VmObjects = VmScript;

TEST_F(VmObjects, LongDelegateChainsNeitherRecurseNorLoseOrder) {
    EXPECT_EQ(run("local t = { v = \"bottom\" };\n"
                  "for (local i = 0; i < 20000; i++) t = {}.setdelegate(t);\n"
                  "t.v = \"written\";\n"
                  "local miss = \"\"; try { t.nothere; } catch (e) miss = e;\n"
                  "print(t.v + \" \" + t.len() + \" \" + miss);"),
              "written 0 the index 'nothere' does not exist");
}

struct LookupCase {
    const char *name;
    const char *script;
    const char *expected;
};

class VmLookupOrder : public VmScript, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(VmLookupOrder, Follows) { EXPECT_EQ(run(GetParam().script), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, VmLookupOrder,
    ::testing::Values(
        LookupCase{"table_default_method_before_get",
                   "local t = {a = 1}.setdelegate({ _get = function(k) { return \"mm:\" + k; } });\n"
                   "print(t.len() + \" \" + t.other);",
                   "1 mm:other"},
        LookupCase{"get_this_is_the_object_whose_delegate_holds_it",
                   "local top = { _get = function(k) { return this.rawget(\"tag\"); } };\n"
                   "local mid = { tag = \"mid\" }.setdelegate(top); local t = { tag = \"t\" }.setdelegate(mid);\n"
                   "print(t.anything);",
                   "mid"},
        LookupCase{"instance_get_before_default_method",
                   "class C { function _get(k) { return \"mm:\" + k; } }\n"
                   "print(C().getclass);",
                   "mm:getclass"},
        LookupCase{"throw_null_falls_through_to_root",
                   "g <- \"global\";\n"
                   "class C { function _get(k) { throw null; } function m() { return g; } }\n"
                   "print(C().m());",
                   "global"},
        LookupCase{"get_error_is_raised",
                   "class C { function _get(k) { throw \"no \" + k; } }\n"
                   "try { C().x; } catch (e) print(e);",
                   "no x"},
        LookupCase{"set_that_returns_stores_nothing",
                   "local log = \"\";\n"
                   "local t = {}.setdelegate({ _set = function(k, v) { log += k + \"=\" + v; } });\n"
                   "t.x = 5; print(log + \" \" + (\"x\" in t));",
                   "x=5 false"},
        LookupCase{"assignment_reaches_a_delegate_slot",
                   "local d = { y = 1 }; local t = {}.setdelegate(d);\n"
                   "t.y = 2; print(d.y + \" \" + t.rawin(\"y\"));",
                   "2 false"},
        LookupCase{"newslot_fires_even_for_an_existing_slot",
                   "local t = { x = 1 }.setdelegate({ _newslot = function(k, v) { print(\"ns \" + k + \" \"); } });\n"
                   "t.x <- 2; print(t.x);",
                   "ns x 1"},
        LookupCase{"delslot_result_is_the_value_of_delete",
                   "local t = { x = 1 }.setdelegate({ _delslot = function(k) { return \"gone \" + k; } });\n"
                   "print((delete t.x) + \" \" + (\"x\" in t));",
                   "gone x true"},
        LookupCase{"in_ignores_delegates_and_get",
                   "local t = {}.setdelegate({ a = 1, _get = function(k) { return 1; } });\n"
                   "print((\"a\" in t) + \" \" + (\"len\" in t) + \" \" + (1 in 5));",
                   "false false false"}),
    [](const ::testing::TestParamInfo<LookupCase> &i) { return std::string(i.param.name); });

}  // namespace
