// Every operator over every pair of operand kinds: the result (addresses masked) or the error.
// What depends on the integer width is in operators_int64.
function mask(s) {
    local out = "", i = 0;
    while (i < s.len()) {
        local j = s.find("0x", i);
        if (j == null) { out += s.slice(i); break; }
        out += s.slice(i, j) + "0x@";
        i = j + 2;
        while (i < s.len() && (("0123456789abcdefx").find(s.slice(i, i + 1)) != null)) i++;
        if (s.slice(i, i + 5 < s.len() ? i + 5 : s.len()) == "(nil)") i += 5;  // how glibc prints a null address
    }
    return out;
}
function show(v) {
    switch (type(v)) {
    case "null": return "null";
    case "integer": case "bool": return "" + v;
    case "float": {
        local t = "" + v;
        return "float(" + (t == "-nan" ? "nan" : t) + ")";  // the sign of a NaN is the platform's
    }
    case "string": return "\"" + mask(v) + "\"";
    default: return type(v);
    }
}
class K { x = 1; }
local values = [
    ["null", null], ["0", 0], ["7", 7], ["-2", -2], ["2.5", 2.5], ["0.0", 0.0], ["true", true], ["false", false],
    ["\"ab\"", "ab"], ["\"\"", ""], ["{}", {}], ["[1]", [1]], ["fn", function() {}], ["native", print],
    ["K", K], ["K()", K()],
];
local ops = {
    ["+"] = @(a, b) a + b, ["-"] = @(a, b) a - b, ["*"] = @(a, b) a * b, ["/"] = @(a, b) a / b,
    ["<"] = @(a, b) a < b, ["<="] = @(a, b) a <= b, [">"] = @(a, b) a > b, [">="] = @(a, b) a >= b,
    ["=="] = @(a, b) a == b, ["!="] = @(a, b) a != b, ["<=>"] = @(a, b) a <=> b,
    ["&"] = @(a, b) a & b, ["|"] = @(a, b) a | b, ["^"] = @(a, b) a ^ b,
    ["<<"] = @(a, b) a << b, [">>"] = @(a, b) a >> b, [">>>"] = @(a, b) a >>> b,
    ["&&"] = @(a, b) a && b, ["||"] = @(a, b) a || b, ["in"] = @(a, b) a in b, ["instanceof"] = @(a, b) a instanceof b,
};
local order = ["+", "-", "*", "/", "<", "<=", ">", ">=", "==", "!=", "<=>", "&", "|", "^", "<<", ">>", ">>>",
    "&&", "||", "in", "instanceof"];
foreach (op in order) {
    local f = ops[op];
    foreach (a in values) {
        local line = op + " " + a[0] + ":";
        foreach (b in values) {
            local r;
            // shifts of a negative count or a negative number depend on the integer width
            if ((op == "<<" || op == ">>" || op == ">>>") && type(a[1]) == "integer" && type(b[1]) == "integer" &&
                (b[1] < 0 || (op == ">>>" && a[1] < 0)))
                r = "(width)";
            else try { r = show(f(a[1], b[1])); } catch (e) { r = "!" + show(e); }
            line += "  " + b[0] + "=" + r;
        }
        print(line + "\n");
    }
}
// % only between numbers with a non-zero right side
foreach (a in [7, -7, 7.5, -7.5, 0, 0.0]) {
    local line = "% " + a + ":";
    foreach (b in [2, -2, 2.5, -2.5, 3]) line += "  " + b + "=" + show(a % b);
    print(line + "\n");
}
print("7/0 " + (function() { try { return 7 / 0; } catch (e) return e; })() + "\n");
print("7.0/0 " + show(7.0 / 0) + "  -7/0.0 " + show(-7 / 0.0) + "  0.0/0.0 " + type(0.0 / 0.0) + "\n");
// unary operators
local unary = [
    ["-", @(a) -a], ["~", @(a) ~a], ["!", @(a) !a], ["typeof", @(a) typeof a],
    ["++pre", function(a) { return ++a; }], ["post--", function(a) { a--; return a; }],
];
foreach (u in unary) {
    local line = u[0] + ":";
    foreach (a in values) {
        local r;
        try { r = show(u[1](a[1])); } catch (e) { r = "!" + show(e); }
        line += "  " + a[0] + "=" + r;
    }
    print(line + "\n");
}
// string concatenation of every kind
foreach (a in values) {
    local r;
    try { r = show("<" + a[1] + ">"); } catch (e) { r = "!" + show(e); }
    local q;
    try { q = show(a[1] + "|"); } catch (e) { q = "!" + show(e); }
    print("concat " + a[0] + ": " + r + "  " + q + "\n");
}
