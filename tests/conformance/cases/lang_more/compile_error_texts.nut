// texts of compile errors in statements and expressions
foreach (src in [
    "base += 1", "local x = base = 1", "delete this", "function f(a) { delete a }", "local x = 1; delete (x)",
    "delete vargv", "local x = 1; local y = @() delete x", "this <- 1", "this++", "this += 1", "delete ::x",
    "local x = 1; x <- 2", "base = 1", "local f = function() { base = 1 }", "this = 1", "local x; delete x",
    "local x = 1; function f() { delete x }", "break", "continue", "while (1) { function f() { break } }",
    "switch (1) { case 1: continue }", "local t = {}; t.a <- 1 <- 2", "1++", "++1", "(1)++", "local a = [1]\n[0] = 2",
    "local t = {}; t\n[0] = 1", "return return", "yield yield", "local 1 = 2", "local x = 1 = 2", "if 1 {}",
    "if (1 {}", "while 1 {}", "for (local i = 0; i < 1) {}", "for (local i = 0, i < 1; i++) {}", "foreach (a b in []) {}",
    "foreach (a in) {}", "foreach (a, b, c in []) {}", "try {} catch e {}", "try {}", "throw", "switch (1) { case: }",
    "switch (1) { default: default: }", "switch (1) { default: case 1: }", "class A { x }", "class A extends {}",
    "enum E { a = x }", "enum E { 1 }", "enum { a }", "const x", "const x = y", "function () {}", "function f {}",
    "local function () {}", "local t = { [1] 2 }", "local x = @", "local x = @()", "function f(a, a) { return a }",
    "local x = typeof", "local x = clone", "local x = resume", "delete", "local x = 1 +", "local x = a.", "local x = a.1",
    "local x = a[", "local x = a[1", "local x = {", "local x = [", "local x = (", "local x = (1", "local x = f(",
    "local x = 1 ? 2", "local x = 1 ? 2 :", "x = 1 instanceof", "x = 1 in", "function f(...) { vargv = 1 }",
    "function f() { return vargv }", "local x = ::", "local x = ::1", "local x = base", "local x = this.this",
    "local c = class { constructor(a) {} constructor(b) {} }", "static x = 1", "local static = 1", "__LINE__ = 1",
    "local x = 08.5", "local x = 1.0e", "local x = 0x", "local x = 'a", "x = -", "x = !", "x = ~",
]) {
    try { compilestring(src); print(src + " -> compiles\n") }
    catch (e) print(src + " -> " + e + "\n")
}
