// a class statement names any slot: a global, a root slot, a member path, an index, a call result
class ::Rooted { v = "root" }
print(Rooted().v + "\n")
t <- { u = {} }
class t.B { v = "t.B" }
class t.u.C { v = "t.u.C" }
class t["D"] { v = "t[D]" }
print(t.B().v + " " + t.u.C().v + " " + t.D().v + "\n")
local lt = {}
class lt[1 + 1] { v = "lt[2]" }
print(lt[2]().v + "\n")
function maker() { return lt }
class maker().E { v = "maker().E" }
print(lt.E().v + "\n")
class this.F { v = "this.F" }
print(F().v + "\n")
class t.G extends t.B { w = "G" }
print(t.G().v + t.G().w + "\n")
class t.H </ note = "attr" /> { }
print(t.H.getattributes(null).note + "\n")

// runtime errors on the path
foreach (src in ["class ::nowhere.X {}", "t <- {} class ::t.u.v {}", "class ::Y extends Missing {}"]) {
    try { compilestring(src)(); print("ran: " + src + "\n") }
    catch (e) print(src + " -> " + e + "\n")
}

// compile errors
foreach (src in [
    "class 1 {}", "class \"s\" {}", "class (A) {}", "class A() {}", "class 1+2 {}", "class -A {}",
    "class base.A {}", "class {}", "class function(){} {}", "class A::B {}",
    "local A = 1; class A {}", "local A = 1; function f() { class A {} }", "class [1] {}",
]) {
    try { compilestring(src)(); print("ran: " + src + "\n") }
    catch (e) print(src + " -> " + e + "\n")
}
