// What 'base' yields in a method, after the method is moved between classes, and once its
// class is gone.
class Y { function who() { return "Y" } }
class A extends Y { function f() { return base } function g() { return base.who() } }
class X extends Y {}
class Q { }
class P extends Y { function f() { return base } }
class P2 extends P { }

A.h <- A.f;
print("copied in a derived class: " + (A.h == A.f) + " " + (A.h() == Y) + "\n");
local fn = function() { return base; }
X.k <- fn;
print("free function stored: " + (X.k == fn) + " " + (fn() == null) + " " + (X().k() == Y) + "\n");
Q.k <- fn;
print("stored in a class without base: " + (Q.k == fn) + "\n");
Q.m <- A.f;
print("keeps its base there: " + (Q.m == A.f) + " " + (Q.m() == Y) + "\n");
print("inherited: " + (P2.f == P.f) + " " + (P2.f() == Y) + "\n");
P2.f <- P.f;
print("restored in the derived class: " + (P2.f == P.f) + " " + (P2.f() == P) + "\n");
class S extends Y { static s = function() { return base } }
print("static: " + (S.s() == Y) + "\n");

local g = A.g, f = A.f;
A = null;
print("class gone: " + g() + " " + (f() == Y) + "\n");
local yf = Y.who;
Y = null;
print("base gone: " + yf() + " " + typeof f() + "\n");
