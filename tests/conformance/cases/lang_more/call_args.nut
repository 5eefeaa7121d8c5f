// call arguments may go without commas
function show(...) {
    local s = ""
    foreach (v in vargv) s += "<" + v + ">"
    print(vargv.len() + " " + s + "\n")
}
show(1 2 3)
show(1, 2 3)
show("a" "b")
show(1 -1)        // a subtraction: one argument
show(1 - 1 2)
show({a = 1}.a "x")
local t = { v = 5 }
show(t.v t["v"] t.v + 1)
show()
show(
    1
    2
)
function two(a, b) { return a * 10 + b }
print(two(4 5) + "\n")
// a call right after a value is still a call: f(1 (2)) calls 1
try { show(1 (2)) } catch (e) print("1 (2): " + e + "\n")

// parenthesised expressions are values: no assignment, no method 'this'
p <- { x = 1, who = function() { return this == ::p ? "p" : "other" } }
print(p.who() + " " + (p.who)() + " " + (p["who"])() + "\n")
local n = 1
print(((n)) + (p.x) + "\n")

// malformed lists
foreach (src in [
    "show(1,)", "show(,1)", "show(1,,2)", "show(1 ]", "show(1", "show(1,",
    "function f(a b) {}", "function f(a,,b) {}", "function f(a=1 b=2) {}", "local f = @(a b) a",
    "function f(1) {}", "function f(a, ..., b) {}", "function f(a", "function f(a,) { return a }",
    "local x = 1; (x) = 2", "local x = 1; (x)++", "local x = 1; (x) += 1", "g <- 1; (g) = 2",
    "local t = {a = 1}; (t.a) = 2", "local t = {a = 1}; (t.a) <- 2", "local t = {a = 1}; delete (t.a)",
    "local t = {a = 1}; (t.a)--", "local a = [1]; (a[0]) = 2",
]) {
    try { compilestring(src); print(src + " -> compiles\n") }
    catch (e) print(src + " -> " + e + "\n")
}
