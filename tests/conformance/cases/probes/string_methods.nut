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
    // len, tostring, weakref
    "\"\".len()", "\"abc\".len()", "\"a\\0b\".len()", "\"abc\".len(1)", "\"abc\".tostring()",
    "\"abc\".tostring(1)", "\"abc\".weakref()", "\"abc\".len.call(5)", "\"abc\".tostring.call(5)",
    // tointeger with and without a base
    "\"42\".tointeger()", "\"-42\".tointeger()", "\"+7\".tointeger()", "\"  12\".tointeger()",
    "\"12abc\".tointeger()", "\"abc\".tointeger()", "\"\".tointeger()", "\" \".tointeger()",
    "\"-\".tointeger()", "\"1.9\".tointeger()", "\"-1.9\".tointeger()", "\"1e3\".tointeger()",
    "\".5\".tointeger()", "\"0x1F\".tointeger()", "\"1F\".tointeger(16)", "\"0x1F\".tointeger(16)",
    "\"ff\".tointeger(16)", "\"FF\".tointeger(16)", "\"-ff\".tointeger(16)", "\"101\".tointeger(2)",
    "\"102\".tointeger(2)", "\"2\".tointeger(2)", "\"z\".tointeger(36)", "\"Z\".tointeger(36)",
    "\"10\".tointeger(1)", "\"10\".tointeger(37)", "\"10\".tointeger(0)", "\"10\".tointeger(-2)",
    "\"10\".tointeger(8.9)", "\"10\".tointeger(\"8\")", "\"10\".tointeger(8, 1)", "\"777\".tointeger(8)",
    "\"1.5\".tointeger(10)", "\"12\".tointeger(10)",
    // tofloat
    "\"2.5\".tofloat()", "\"-2.5e2\".tofloat()", "\"3\".tofloat()", "\".5\".tofloat()", "\"5.\".tofloat()",
    "\"1e\".tofloat()", "\"abc\".tofloat()", "\"\".tofloat()", "\"  1.25x\".tofloat()", "\"inf\".tofloat()",
    "\"1,5\".tofloat()", "\"2.5\".tofloat(1)",
    // slice
    "\"hello\".slice(1)", "\"hello\".slice(1, 3)", "\"hello\".slice(-3)", "\"hello\".slice(-3, -1)",
    "\"hello\".slice(0, 0)", "\"hello\".slice(5)", "\"hello\".slice(6)", "\"hello\".slice(-6)",
    "\"hello\".slice(3, 2)", "\"hello\".slice(0, 6)", "\"hello\".slice(2, -4)", "\"hello\".slice()",
    "\"hello\".slice(1.7, 3.2)", "\"hello\".slice(\"1\")", "\"hello\".slice(null)", "\"hello\".slice(1, null)",
    "\"hello\".slice(1, 2, 3)", "\"\".slice(0)", "\"\".slice(0, 0)", "\"\".slice(-1)",
    // find
    "\"hello\".find(\"l\")", "\"hello\".find(\"lo\")", "\"hello\".find(\"x\")", "\"hello\".find(\"\")",
    "\"hello\".find(\"l\", 3)", "\"hello\".find(\"l\", 4)", "\"hello\".find(\"h\", -1)",
    "\"hello\".find(\"o\", 5)", "\"hello\".find(\"o\", 4.5)", "\"hello\".find(\"\", 5)", "\"\".find(\"\")",
    "\"hello\".find()", "\"hello\".find(1)", "\"hello\".find(\"l\", \"1\")", "\"hello\".find(\"l\", 1, 2)",
    "\"hello\".find(\"hello!\")",
    // case mapping, with and without a range
    "\"Hello World\".tolower()", "\"Hello World\".toupper()", "\"MiXeD 123\".tolower()",
    "\"HELLO\".tolower(1)", "\"HELLO\".tolower(1, 3)", "\"hello\".toupper(-2)", "\"hello\".toupper(3, 1)",
    "\"hello\".toupper(0, 9)", "\"hello\".toupper(6)", "\"hello\".toupper(5)", "\"hello\".toupper(\"a\")",
    "\"hello\".toupper(1, 2, 3)", "\"\".toupper()",
    // indexing and membership
    "\"abc\"[0]", "\"abc\"[2]", "\"abc\"[-1]", "\"abc\"[-3]", "\"abc\"[3]", "\"abc\"[-4]", "\"abc\"[1.5]",
    "\"abc\"[\"len\"]", "type(\"abc\"[\"len\"])", "\"abc\"[null]", "0 in \"abc\"", "3 in \"abc\"",
    "-1 in \"abc\"", "\"len\" in \"abc\"", "\"x\" in \"abc\"",
    // strings are not containers for writing
    "\"abc\".x <- 1", "delete \"abc\".len", "clone \"abc\"",
];
foreach (c in cases) P(c);
