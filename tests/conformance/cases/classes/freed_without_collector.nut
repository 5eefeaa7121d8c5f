// Classes, their methods and instances go as soon as the last reference does: no collection.
// Each step runs in a function of its own, so that no leftover register holds a value.
function classes() {
    local t = {};
    t.A <- class { x = 1; function f() { return x } constructor() { x = 2 } };
    t.B <- class extends t.A { function f() { return base.f() + 1 } function _tostring() { return "B" } };
    t.i <- t.B();
    return t;
}
function weak(t) {
    local w = {};
    foreach (k, v in t) w[k] <- v.weakref();
    w.m <- t.B.f.weakref();
    return w;
}
function alive(w) {
    local names = [];
    foreach (k, v in w) if (v != null) names.append(k);  // a stored weak reference reads as its referent
    names.sort();
    local s = "";
    foreach (n in names) s += n + " ";
    return s;
}
local t = classes();
local w = weak(t);
print(t.i.f() + " " + t.i + "\n");
print("all: " + alive(w) + "\n");
delete t.B;
print("class held by its instance: " + alive(w) + "\n");
delete t.i;
print("instance gone: " + alive(w) + "\n");
delete t.A;
print("base class gone: " + alive(w) + "\n");

function make() {
    local count = 0;
    local C = class { function inc() { return ++count } };
    return C.weakref();
}
function check(wr) { return wr.ref() == null; }
print("local class gone: " + check(make()) + "\n");
function gen() { local c = class { function g() {} }; yield c.weakref(); yield 2; }
function start(g) { return resume g; }
local g = gen();
local wc = start(g);
print("class held by a suspended generator: " + !check(wc) + "\n");
g = null;
print("and gone with it: " + check(wc) + "\n");
