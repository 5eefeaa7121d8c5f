// return C(x) calls the constructor as a plain call: its frame shows in the report
class C {
    v = 0
    constructor(x) { v = x; if (x < 0) throw "bad " + x }
}
class NoCtor { w = 1 }
function make(x) { return C(x) }
function makeplain() { return NoCtor() }
print(make(4).v + " " + (make(5) instanceof C) + " " + makeplain().w + "\n")
try { make(-1) } catch (e) print("caught " + e + "\n")
function outer() { local k = "kept"; return make(-2) }
outer()
