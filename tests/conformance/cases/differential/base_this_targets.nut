// What may be assigned, created, deleted or incremented: 'base' and its members are read-only,
// locals (this included) take no new slot and cannot be deleted.
local snippets = [
    "base = 1", "base += 1", "base <- 1", "base.x = 1", "base.x <- 1", "base.x += 1", "base[1] = 2",
    "delete base.x", "base.x++", "++base.x", "base.x.y = 1", "local b = base; b.x = 1",
    "this <- 1", "this <-", "local q = 1; q <- 2", "local q = 1; q <-", "local q = 1; delete q",
    "function f(a) { return function() { delete a; } }", "delete this", "delete x", "delete ::x",
    "this = 1", "this++", "this.x <- 1", "delete this.x"
];
foreach (src in snippets) {
    local text;
    try { text = typeof compilestring(src, "snip"); } catch (e) { text = e; }
    print(src + " -> " + text + "\n");
}
class A { x = 1; function get() { return base.x; } }
class B extends A { x = 2; function get() { return base.get() * 10 + x; } }
print(B().get() + "\n");
