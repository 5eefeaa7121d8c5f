// What collectgarbage() counts: walking from the newest object, each unreachable one still
// there is counted and broken apart; what that frees on the way is not counted. Each case
// builds its garbage in a function, then a deeper call overwrites the dead frame.
class C { x = null; }
function scrub() {
    local a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z;
    local a1, b1, c1, d1, e1, f1, g1, h1, i1, j1, k1, l1, m1, n1;
    return 0;
}
local cases = [
    ["nothing", function() {}],
    ["table cycle of two", function() { local a = {}, b = {}; a.b <- b; b.a <- a; }],
    ["table referring to itself", function() { local a = {}; a.a <- a; }],
    ["array cycle of two", function() { local a = [], b = []; a.append(b); b.append(a); }],
    ["cycle of three", function() { local a = {}, b = {}, c = {}; a.b <- b; b.c <- c; c.a <- a; }],
    ["cycle of three, other way", function() { local a = {}, b = {}, c = {}; a.c <- c; c.b <- b; b.a <- a; }],
    ["self cycle with a newer child", function() { local a = {}; a.a <- a; a.b <- {}; }],
    ["self cycle with an older child", function() { local c = {}; local a = {c = c}; a.a <- a; }],
    ["self cycle with two newer children", function() { local a = {}; a.a <- a; a.x <- {}; a.y <- {}; }],
    ["self cycle with an array of tables", function() { local a = {}; a.a <- a; a.x <- [{}, {}]; }],
    ["two-cycle with children", function() { local a = {}, b = {}; a.b <- b; b.a <- a; a.x <- {}; b.y <- {}; }],
    ["instance cycle of two", function() { local a = C(), b = C(); a.x = b; b.x = a; }],
    ["instance referring to itself", function() { local a = C(); a.x = a; }],
    ["instance in an array cycle", function() { local a = C(); a.x = [a, {}]; }],
    ["array referring to itself", function() { local a = []; a.append(a); }],
    ["cycle holding a function", function() { local a = {}; a.f <- function() {}; a.a <- a; }],
    ["cycle holding a class", function() { local a = {}; a.c <- class {}; a.a <- a; }],
    ["class referring to itself", function() { local c = class {}; c.me <- c; }],
    ["cycle holding a class with members", function() { local a = {}; a.a <- a; a.c <- class { x = 1; function f() {} }; }],
    ["cycle holding a thread", function() { local a = {}; a.t <- newthread(function() {}); a.a <- a; }],
    ["cycle holding a generator", function() { local a = {}; a.a <- a; a.g <- (function() { yield 1; })(); }],
    ["cycle holding a started generator", function() { local a = {}; a.a <- a; a.g <- (function() { local t = {}; yield 1; })(); resume a.g; }],
    ["generator of a local function", function() { local a = {}; a.a <- a; local fn = function() { yield 1; }; a.g <- fn(); }],
    ["generator reaching itself", function() { local g; g = (function() { yield g; })(); resume g; }],
    ["function with a free variable", function() { local a = {}; a.a <- a; local x = {}; a.f <- function() { return x; }; }],
    ["function with a bound environment", function() { local a = {}; a.a <- a; local e = {}; a.f <- (function() {}).bindenv(e); }],
    ["suspended thread", function() { local a = {}; a.a <- a; local t = newthread(function(x) { suspend(1); }); t.call({}); a.t <- t; }],
    ["table with a delegate", function() { local a = {}; a.a <- a; a.d <- {}.setdelegate({}); }],
    ["delegate referring back", function() { local d = {}; local a = {}.setdelegate(d); d.a <- a; }],
    ["derived class", function() { local a = {}; a.a <- a; a.c <- class extends C { function m() {} }; }],
    ["ten table cycles", function() { for (local i = 0; i < 10; i++) { local a = {}, b = {}; a.b <- b; b.a <- a; } }],
];
foreach (c in cases) {
    c[1]();
    scrub();
    local first = collectgarbage();
    print(c[0] + ": " + first + " then " + collectgarbage() + "\n");
}
