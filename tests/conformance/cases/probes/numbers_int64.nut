// Every case is one expression, compiled and run on its own: the line shows its value or
// the error it raised. Values are shown without addresses, table keys sorted.
function show(v, depth = 0) {
    switch (type(v)) {
    case "null": return "null";
    case "integer": case "bool": return "" + v;
    case "float": return "float(" + v + ")";
    case "string": return "\"" + v + "\"";
    case "array": {
        if (depth > 2) return "[...]";
        local s = "[";
        foreach (i, x in v) s += (i ? ", " : "") + show(x, depth + 1);
        return s + "]";
    }
    case "table": {
        if (depth > 2) return "{...}";
        local parts = [];
        foreach (k, x in v) parts.append(show(k, 3) + ": " + show(x, depth + 1));
        parts.sort();
        local s = "{";
        foreach (i, p in parts) s += (i ? ", " : "") + p;
        return s + "}";
    }
    default: return type(v);
    }
}
function P(src) {
    local f;
    try {
        f = compilestring("return (" + src + ");", "probe");
    } catch (e) {
        print(src + "  compile error: " + e + "\n");
        return;
    }
    try {
        print(src + "  =>  " + show(f()) + "\n");
    } catch (e) {
        print(src + "  !!  " + show(e) + "\n");
    }
}

// Results that depend on the integer width (and, for floats beyond it, on the platform).
local cases = [
    "1 << 31", "1 << 32", "1 << 40", "1 << 63", "1 << 64", "1 << 65", "1 << -1", "-1 >> 1", "-1 >>> 1",
    "-8 >>> 60", "5 >> 64", "5 >> -1", "-16 >>> -2", "0x7fffffff + 1", "0x7fffffffffffffff + 1",
    "-0x7fffffffffffffff - 2", "0xffffffffffffffff", "0x100000000", "4294967296 * 4294967296",
    "2147483647 * 2", "-2147483648 - 1", "9223372036854775807", "(9223372036854775807).tofloat()",
    "(1e10).tointeger()", "(1e20).tointeger()", "(-1e20).tointeger()", "(3e9).tointeger()",
    "(1e300 * 1e300).tointeger()", "(0.0 / 0.0).tointeger()", "\"99999999999\".tointeger()",
    "\"99999999999999999999\".tointeger()", "\"-99999999999999999999\".tointeger()", "\"1e10\".tointeger()",
    "\"1e20\".tointeger()", "\"ffffffffff\".tointeger(16)", "\"ffffffffffffffffffff\".tointeger(16)",
    "\"4294967296\".tofloat()", "\"99999999999999999999\".tofloat()", "(4294967296).tochar().len()",
    "array(3)[1e10]", "[1, 2, 3].slice(1e10)", "[1, 2, 3].slice(0, 1e10)", "\"abc\".slice(-1e10)",
    "_intsize_", "(2147483647).tostring()", "(-2147483648).tostring()",
    "3000000000", "0x80000000", "-0x80000000", "2147483648 / 2", "-9223372036854775807 / -1",
    "(1 << 62) % 7", "(-1 << 62) / 3", "(1 << 33) <=> (1 << 32)", "(1 << 32) == 0",
];
foreach (c in cases) P(c);
