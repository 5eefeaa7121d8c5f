// Lookup and assignment through delegates and metamethods.
#include "script_fixture.h"

namespace {

using VmObjects = ScriptTest;

// Each pass wraps the previous table as the delegate of a new empty one, so the only slot named v
// ends up 20000 links below t. A lookup that took one C call per link would need 20000 nested
// frames here, which is why the walk has to be a loop.
TEST_F(VmObjects, LongDelegateChainsNeitherRecurseNorLoseOrder) {
    // The write finds v at the bottom and changes it there. The length of 0 shows that no copy was
    // left in the outermost table, and also that len is still found after none of the chained
    // tables supplies it. A name absent from the whole chain must end in the ordinary index error,
    // which the catch stores in miss.
    EXPECT_EQ(run("local t = { v = \"bottom\" };\n"
                  "for (local i = 0; i < 20000; i++) t = {}.setdelegate(t);\n"
                  "t.v = \"written\";\n"
                  "local miss = \"\"; try { t.nothere; } catch (e) miss = e;\n"
                  "print(t.v + \" \" + t.len() + \" \" + miss);"),
              "written 0 the index 'nothere' does not exist");
}

// Bytes above 0x7F read as the platform's char: negative on x86, 128..255 on ARM (as the
// reference library does on each), by index, foreach and character literals alike.
TEST_F(VmObjects, StringBytesReadAsThePlatformChar) {
    // The value is computed with the compiler's own char, so one expectation serves both kinds of
    // platform: -23 where char is signed, 233 where it is unsigned.
    const std::string want = std::to_string((int)(char)'\xe9');
    // The doubled backslash leaves the escape for the script compiler to decode. The string has
    // two bytes, so s[1] and s[-1] both read the last one, and f keeps that same byte when the
    // foreach ends.
    EXPECT_EQ(run("local s = \"a\\xe9\"; local f = 0; foreach (c in s) f = c;\n"
                  "print(s[1] + \" \" + s[-1] + \" \" + f + \" \" + '\\xe9');"),
              want + " " + want + " " + want + " " + want);
}

// One row of the table below. The pointers refer to string literals, which live as long as the
// program, so rows can be copied freely and read when the tests run later.
struct LookupCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char *name;
    // Must print whatever it wants checked, because only the text returned by run is compared. An
    // error it doesn't catch becomes part of that text.
    const char *script;
    // Compared as a whole, so spaces and the order of prints count.
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookupCase. Without it, a failure would show the row as raw bytes, which are just pointer
// values.
void PrintTo(const LookupCase &c, std::ostream *os) { *os << c.name; }

// ScriptTest already brings in the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in a second copy of that base.
class VmLookupOrder : public ScriptTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(VmLookupOrder, Follows) { EXPECT_EQ(run(GetParam().script), GetParam().expected); }

// In the increments row, bump takes n through 1, 2 and 1 and returns 1; b.n++ then yields 1 and
// leaves 2, while a new B still has 0. In the delegated row, t.c goes from 10 to 11 and back, but
// u has no c of its own, so its increment raises d.c from 1 to 2. Throwing null from _get means
// "not found" and lets the lookup go on to the root table, while any other thrown value is raised
// as the error. In the register row, a = a[0] overwrites the last reference to the outer array, so
// the element must outlive its container.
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
        LookupCase{"newslot_skips_an_existing_slot",
                   "local t = { x = 1 }.setdelegate({ _newslot = function(k, v) { print(\"ns \" + k + \" \"); } });\n"
                   "t.x <- 2; t.y <- 3; print(t.x + \" \" + t.rawin(\"y\"));",
                   "ns y 2 false"},
        LookupCase{"instance_newslot_and_delslot",
                   "class C { x = 1; function _newslot(k, v) { ::print(\"ns \" + k + \" \"); }\n"
                   "  function _delslot(k) { return \"del \" + k; } }\n"
                   "local c = C(); c.x <- 5; c.z <- 6; print(c.x + \" \" + (delete c.x));",
                   "ns x ns z 1 del x"},
        LookupCase{"delslot_result_is_the_value_of_delete",
                   "local t = { x = 1 }.setdelegate({ _delslot = function(k) { return \"gone \" + k; } });\n"
                   "print((delete t.x) + \" \" + (\"x\" in t));",
                   "gone x true"},
        LookupCase{"in_ignores_delegates_and_get",
                   "local t = {}.setdelegate({ a = 1, _get = function(k) { return 1; } });\n"
                   "print((\"a\" in t) + \" \" + (\"len\" in t) + \" \" + (1 in 5));",
                   "false false false"},
        // member reads, writes and ++/-- by name on instances and tables
        LookupCase{"increments_change_the_instance_own_fields",
                   "class A { n = 0; f = 0.5; } class B extends A { function bump() { n++; ++n; n--; f++; return n; } }\n"
                   "local b = B(); local r = b.bump(); local x = b.n++;\n"
                   "print(r + \" \" + x + \" \" + b.n + \" \" + b.f + \" \" + B().n);",
                   "1 1 2 1.5 0"},
        LookupCase{"increment_of_a_delegated_slot_writes_the_delegate",
                   "local d = { c = 1 }; local t = { c = 10 }.setdelegate(d); t.c++; local u = {}.setdelegate(d);\n"
                   "u.c++; --t.c; print(t.c + \" \" + d.c + \" \" + u.rawin(\"c\"));",
                   "10 2 false"},
        LookupCase{"methods_are_neither_incremented_nor_assigned",
                   "class C { function m() {} } local c = C();\n"
                   "try { c.m++; } catch (e) print(e + \"|\"); try { c.m = 1; } catch (e) print(e);",
                   "arith op + on between 'function' and 'integer'|the index 'm' does not exist"},
        LookupCase{"increment_of_non_integers_and_missing_slots",
                   "local t = { s = \"a\", n = 1 }; t.n++; t.s++;\n"
                   "try { t.zz++; } catch (e) print(e); print(\" \" + t.n + t.s);",
                   "the index 'zz' does not exist 2a1"},
        LookupCase{"field_holding_a_closure_is_called_with_the_instance",
                   "class C { f = null; function g() { return \"g\"; } } local c = C();\n"
                   "c.f = function() { return \"f\" + (this == c); }; print(c.f() + c.g());",
                   "ftrueg"},
        LookupCase{"element_read_into_the_register_holding_its_only_container",
                   "local a = [[1, 2]]; a = a[0]; local t = {[1] = {v = 5}}; t = t[1];\n"
                   "local k = \"v\"; local u = {v = [7]}; u = u[k]; print(a[1] + \" \" + t.v + \" \" + u[0]);",
                   "2 5 7"},
        LookupCase{"weak_reference_field_reads_as_its_referent",
                   "class C { w = null; } local c = C(), t = {v = 7}; c.w = t.weakref();\n"
                   "print(c.w.v + \" \" + typeof c.w + \" \" + typeof c.rawget(\"w\"));",
                   "7 table table"}),
    [](const ::testing::TestParamInfo<LookupCase> &i) { return std::string(i.param.name); });

}  // namespace
