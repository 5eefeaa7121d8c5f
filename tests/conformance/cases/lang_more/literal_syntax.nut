// table and array literals: separators, string keys, nesting
local t = { "a": 1, "b c": [1, 2], b = 3 c = 4, [5] = "five", ["k" + 1] = "k1", function f() { return "f" } }
foreach (k in ["a", "b c", "b", "c", 5, "k1"]) print(k + "=" + (typeof t[k] == "array" ? t[k].len() : t[k]) + " ")
print(t.f() + "\n")
local j = { "name": "x", "list": [1, { "deep": true }], "n": null }
print(j.name + " " + j.list[1].deep + " " + (j.n == null) + "\n")
local a = [1 2 3, [4 5] {x = 6}]
print(a.len() + " " + a[3].len() + " " + a[4].x + "\n")
local e = {}, ea = []
print(e.len() + " " + ea.len() + "\n")
foreach (src in [
    "return { \"a\" = 1 }", "return { a : 1 }", "return { [1] : 2 }", "return { a = 1,, b = 2 }",
    "return { 1 = 2 }", "return { \"a\" }", "return { a }", "return [1,,2]", "return [,]", "return {,}",
    "return { a = 1 ", "return [1 ", "return { \"a\": }",
]) {
    try { local r = compilestring(src)(); print(src + " -> " + typeof r + "\n") }
    catch (e) print(src + " -> " + e + "\n")
}
