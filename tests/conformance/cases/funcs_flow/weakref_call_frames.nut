// When the values of a call's frame and its result die: weak references see them go.
class A {}
function mk() { local a = A(); ::w <- a.weakref(); return a; }
function mk2() { local a = A(); ::w <- a.weakref(); local b = 1; return b; }
function mk3() { local a = A(); ::w <- a.weakref(); local x = 1, y = 2, z = 3, q = 4, r = 5; return 1; }
function show(t) { print(t + ": " + (::w == null ? "dead" : "alive") + "\n"); }
mk(); show("result discarded");
local k = mk(); show("result kept"); k = null; show("result kept then nulled");
mk2(); show("local not returned");
local v = mk2(); show("local not returned, result kept");
mk3(); show("local in a larger frame");
function outer() { mk2(); show("inside outer after the call"); local z = 5; show("after a local"); }
outer(); show("after outer");
function deep() { local t = 1, u = 2; mk2(); show("deep: after the call"); local p = [1, 2, 3]; show("deep: after an array"); }
deep();
function t1() { local r = mk2(); local d = ::w == null; print("callee local, no call since: " + d + "\n"); }
t1();
function t2() { mk(); local d = ::w == null; print("discarded result, no call since: " + d + "\n"); }
t2();
function t3() { local x = mk(); x = null; local d = ::w == null; print("result nulled, no call since: " + d + "\n"); }
t3();
function t4() { local x = 1; x = mk2() + 1; local d = ::w == null; print("call in an expression: " + d + "\n"); }
t4();
function gen() { local a = A(); ::w <- a.weakref(); yield 1; return a; }
foreach (x in gen()) show("generator running");
show("generator done");
function tail() { return mk(); }
tail(); show("tail call result discarded");
