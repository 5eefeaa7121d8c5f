// A class statement's name takes no postfix ++ or --: on a slot it is an operand error, on a
// local the name is a local (refused); prefix operators make it an ordinary expression.
local snippets = [
    "class A++ {}", "class A.b-- {}", "class ::A-- {}", "class this.x-- {}", "class A --",
    "class (A)-- {}", "class -A-- {}", "class typeof A-- {}", "class -this-- {}", "class !this-- {}",
    "class this --", "class this -- ( null", "local a; class a --", "function f(p) { class p++ {} }",
    "class ++A {}", "class ++this {}", "class A() {}", "class A[i++] {}", "class A[i++]-- {}",
    "local q; class A[q--] {}", "class this {}", "class 5 {}", "class A().b {}"
];
foreach (src in snippets) {
    local text;
    try { text = typeof compilestring(src, "snip"); } catch (e) { text = e; }
    print(src + " -> " + text + "\n");
}
