// [@ITERATOR@] is a visible local only in a foreach over a local; [@INDEX@] when no key is named
function names() {
    local l = getstackinfos(2).locals, ks = []
    foreach (k, v in l) ks.append(k)
    ks.sort()
    local s = ""
    foreach (k in ks) s += k + " "
    return s
}
local a = [1], s = "x", t = { k = 1 }
glob <- [1]
function param(p) { foreach (v in p) print("param: " + names() + "\n") }
function outerref() { foreach (v in a) print("outer: " + names() + "\n") }
foreach (v in a) print("local: " + names() + "\n")
foreach (i, v in a) print("local, key: " + names() + "\n")
foreach (v in (a)) print("(local): " + names() + "\n")
foreach (v in s) print("local string: " + names() + "\n")
foreach (v in [1]) print("literal: " + names() + "\n")
foreach (i, v in [1]) print("literal, key: " + names() + "\n")
foreach (v in glob) print("global: " + names() + "\n")
foreach (v in t.k ? a : a) print("expression: " + names() + "\n")
foreach (k, v in t) print("table local: " + names() + "\n")
param([1])
outerref()
foreach (v in a) { local inner = 1; foreach (w in [2]) print("nested: " + names() + "\n") }
foreach (v in [1]) { local z = 2; foreach (w in a) { local y = 3; throw "inside" } }
