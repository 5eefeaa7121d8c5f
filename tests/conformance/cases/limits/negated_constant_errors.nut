// A constant's value after a minus sign must be a number literal: every other form is refused
// with the text that leaves out "or string".
local forms = [
    "const o = 4; const a = -o;",
    "const a = -\"s\";",
    "const a = -true;",
    "const a = -null;",
    "const a = -(1);",
    "enum E { A = 1, B = -\"x\" }",
    "enum E { A = 1 } const b = -E.A;",
    "const o = 4; enum F { A = -o }",
    "const a = null;",
    "const a = x;",
    "const a = - 5; ::r <- a;",
    "enum G { A = -2.5, B = -3 } ::r <- G.A + G.B;",
];
foreach (src in forms) {
    ::r <- null;
    try {
        compilestring(src, "form")();
        print("ok " + ::r + "\n");
    } catch (e) {
        print(e + "\n");
    }
}
