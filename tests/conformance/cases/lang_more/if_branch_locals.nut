// a local declared as the branch of an if (no braces) lives on after the if
if (true) local a = 1
print("a: " + a + "\n")
local b = "outer"
if (b) local b = "branch"
print("b: " + b + "\n")
if (false) {} else local c = 3
print("c: " + c + "\n")
function f(x) { if (x) local v = x * 10; return v }
print("f: " + f(4) + "\n")
if (1) local g = function() { return "captured " + a }
print(g() + "\n")
if (1) if (1) local deep = "nested"
print(deep + "\n")
for (local i = 0; i < 2; i++) {
    if (i == 1) local inloop = i
    print("loop " + i + "\n")
}
try { print(inloop + "\n") } catch (e) print("after the block: " + e + "\n")
if (1) local m = 1, n = 2
print(m + n + "\n")
local t = {}
if (!t) {} else local w = "w"
print("w: " + w + "\n")
// both names are visible afterwards; the error report lists them
if (1) local p = "p"
throw "listed"
