// A subscript holds one expression: a comma in it is "expected ']'" (parentheses make a comma
// expression of it again).
local forms = [
    "local t = [1, 2, 3]; return t[0, 1];",
    "local t = [1, 2, 3]; t[0, 1] = 5;",
    "local t = [1, 2, 3]; t[0, 1]++;",
    "local t = [[1, 2], 3]; return t[(0, 1)];",
    "local t = {}; local x; t[x = \"k\"] <- 1; return x + t.k;",
    "local t = {[1, 2] = 3}; foreach (k, v in t) return k + \"=\" + v;",
    "class C { [1, 2] = 3 }; return C[2];",
    "local a = 1, b = 2; if (a, b) return \"two\";",
];
foreach (src in forms) {
    try {
        print(compilestring(src, "form")() + "\n");
    } catch (e) {
        print(e + "\n");
    }
}
