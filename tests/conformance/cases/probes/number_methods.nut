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

local cases = [
    // integer
    "(5).tointeger()", "(-5).tointeger()", "(0).tofloat()", "(7).tofloat()", "(-7).tostring()",
    "(65).tochar()", "(48).tochar()", "(0).tochar().len()", "(256 + 65).tochar()", "(-191).tochar()",
    "(5).weakref()", "typeof (5).weakref()", "(5).tointeger(1)", "(5).tofloat(1)", "(5).tostring(1)",
    "(5).tochar(1)", "(5).weakref(1)", "(5).len()", "(5).foo", "(5).slice(1)",
    "(5).tointeger.call(\"5\")", "(5).tointeger.call(2.5)", "(5).tointeger.call(true)",
    "(5).tointeger.call(null)", "(5).tostring.call([]).slice(0, 8)", "(5).tofloat.call(false)",
    "(5).tochar.call(66.9)", "(5).tochar.call(\"a\")",
    // float
    "(2.5).tointeger()", "(-2.5).tointeger()", "(0.999).tointeger()", "(-0.5).tointeger()",
    "(2.5).tofloat()", "(2.5).tostring()", "(1e10).tostring()", "(1e-7).tostring()",
    "(0.1).tostring()", "(100.0).tostring()", "(1.0/3).tostring()", "(-0.0).tostring()",
    "(1e300 * 1e300).tostring()", "(-1e300 * 1e300).tostring()", "(65.7).tochar()", "(2.5).weakref()",
    "(2.5).tointeger(1)", "(2.5).len()", "(2.5).foo",
    // bool
    "true.tointeger()", "false.tointeger()", "true.tofloat()", "false.tostring()", "true.tostring()",
    "true.tochar()", "false.weakref()", "true.tointeger(1)", "true.len()",
    // conversions through strings and back
    "(12).tostring().tointeger() + 1", "(2.5).tostring().tofloat() * 2", "(3).tofloat().tostring()",
    // numbers as containers
    "1 in 5", "delete (5).x", "(5).x <- 1", "(5)[0]", "(5).x = 1", "clone 5", "clone 2.5", "clone true",
];
foreach (c in cases) P(c);
