// A case or default label ends a statement list in any block, and the statement before it needs
// a ';' or a new line, as anywhere else.
local snippets = [
    "1 case", "x default", "return 1 case", "local a = 1 default", "x = 1 case 2",
    "{ case", "{ default", "{ ; case }", "{ {} case }", "if (1) { case", "while (1) { default: }",
    "function f() { case 1: }", "function f() { x default }", "try { case } catch (e) {}",
    "switch (1) { case 1: { case 2: } }", "switch (1) { case 1: print(1) case 2: }",
    "switch (1) { case 1: print(1); case 2: }", "switch (1) { case 1: {} case 2: }",
    "case", "default", "{ 1 }"
];
foreach (src in snippets) {
    local text;
    try { text = typeof compilestring(src, "snip"); } catch (e) { text = e; }
    print(src + " -> " + text + "\n");
}
switch (2) {
    case 1: print("one\n")
    case 2: print("two\n")
    default: print("any\n")
}
