// "constructor" is a name like any other outside class bodies and table literals
local constructor = 1
print("local: " + constructor + "\n")
function f(constructor) { return constructor * 2 }
print("param: " + f(3) + "\n")
foreach (constructor in [5]) print("foreach: " + constructor + "\n")
try { throw 6 } catch (constructor) { print("catch: " + constructor + "\n") }
enum E { constructor = 7, other }
print("enum: " + E.constructor + " " + E.other + "\n")
const constructor = 8
function constructor() { return 9 }
print("global function: " + ::constructor() + "\n")
local function g() { return 10 }
local t = {}
t.constructor <- 11
print("slot: " + t.constructor + " " + t["constructor"] + "\n")

// class bodies: constructor(...) and function constructor(...) are the same
class A { function constructor(x) { print("A.constructor " + x + "\n") } }
A(1)
class B { static function constructor() { print("static constructor\n") } }
B()
class C { </ tag = "c" /> function constructor() {} }
print("attribute: " + C.getattributes("constructor").tag + "\n")
class D { constructor(a, b) { print("D " + (a + b) + "\n") } }
D(2, 3)

// :: declarations, constructor included
class P {}
function P::constructor(x) { print("P::constructor " + x + "\n") }
function P::method() { return "method" }
P(4)
print(P.method() + "\n")
ns <- { inner = {} }
function ns::inner::constructor() { return "nested" }
print(ns.inner.constructor() + "\n")

// table literals: constructor(...) is a function member
local tt = { constructor() { return "table ctor" }, function other() { return "other" } }
print(tt.constructor() + " " + tt.other() + "\n")

// what stays an error
foreach (src in [
    "local t = { constructor = 1 }",
    "class X { constructor = 1 }",
    "class X { static constructor = 1 }",
    "class X {} function X::typeof() {}",
    "class X { function static() {} }",
    "class X { foo() {} }",
    "local t = { foo() {} }",
    "class X { \"constructor\" = 1 }",
    "enum F { a } local x = F.constructor",
    "class X {} function X::constructor::y() {}",
]) {
    try { compilestring(src)(); print("ran: " + src + "\n") }
    catch (e) print(src + " -> " + e + "\n")
}
