// delete's operand takes no postfix ++ or --: on a slot that is an operand error, on a local the
// operand stays a local, which cannot be deleted.
local snippets = [
    "delete x--", "delete x.y--", "delete x[1]--", "delete -x--", "delete (x)--", "delete ++x",
    "local q = 1; delete q--", "delete this--", "local q; delete q", "delete x.y.z", "delete x[i++]",
    "delete f()", "delete x.y()", "delete x.y"
];
foreach (src in snippets) {
    local text;
    try { text = typeof compilestring(src, "snip"); } catch (e) { text = e; }
    print(src + " -> " + text + "\n");
}
local t = {a = 1, b = 2};
print((delete t.a) + " " + t.len() + "\n");
