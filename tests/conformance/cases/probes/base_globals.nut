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

class K { x = 1; }
local cases = [
    // assert
    "assert(true)", "assert(1)", "assert(\"\")", "assert([])", "assert(false)", "assert(0)",
    "assert(null)", "assert(0.0)", "assert()", "assert(true, \"msg\")", "assert(false, \"msg\")",
    // type
    "type(null)", "type(1)", "type(1.5)", "type(true)", "type(\"s\")", "type({})", "type([])",
    "type(print)", "type(@() 1)", "type(K)", "type(K())", "type(K().weakref())",
    "type((function() { yield 1; })())", "type(newthread(@() 1))", "type()", "type(1, 2)",
    // array
    "array(0)", "array(3)", "array(2, \"x\")", "array(2, [])", "array(2.9)", "array(-0.5)",
    "array(\"3\")", "array(null)", "array()", "array(1, 2, 3)", "array(true)",
    // print and error (the value printed goes before the result)
    "print(\"text\")", "print(12)", "print(1.5)", "print(true)", "print()",
    "print(1, 2)", "error(\"\")", "error()", "error(1, 2)",
    // compilestring
    "compilestring(\"return 7\")()", "compilestring(\"return 7\", \"name\")()",
    "type(compilestring(\"\"))", "compilestring(\"\")()", "compilestring(\"return vargv.len()\")(1, 2)",
    "compilestring(\"x y\")", "compilestring(\"x y\", \"named\")", "compilestring(\"return (\")",
    "compilestring(\"local a = \")", "compilestring(1)", "compilestring(\"1\", 2)",
    "compilestring()", "compilestring(\"1\", \"a\", \"b\")", "compilestring(null)",
    // newthread
    "type(newthread(function() {}))", "newthread(1)", "newthread(\"f\")", "newthread()",
    "newthread(function() {}, 1)", "newthread(K)",
    // getstackinfos
    "type(getstackinfos(0))", "getstackinfos(0).func", "getstackinfos(0).src",
    "getstackinfos(1).func", "getstackinfos(1.9).func", "getstackinfos(-1)", "getstackinfos(1000)",
    "getstackinfos(\"1\")", "getstackinfos()", "getstackinfos(null)", "getstackinfos(0, 1)",
    // root and const tables
    "type(getroottable())", "getroottable() == getroottable()", "getroottable(1)",
    "type(getconsttable())", "getconsttable(1)", "setroottable(1)", "setroottable(\"t\")",
    "setroottable([])", "setroottable(K)", "setroottable()", "setroottable(getroottable()) == getroottable()",
    "setconsttable(1)", "setconsttable(null)", "setconsttable([])", "setconsttable(K())",
    "setconsttable()", "type(setconsttable(getconsttable()))",
    // handlers and debug
    "seterrorhandler(1)", "seterrorhandler(\"x\")", "seterrorhandler(null)", "seterrorhandler({})",
    "seterrorhandler()", "seterrorhandler(1, 2)", "setdebughook(1)", "setdebughook(null)",
    "setdebughook([])", "setdebughook()", "enabledebuginfo(true)", "enabledebuginfo(1)",
    "enabledebuginfo()", "enabledebuginfo(1, 2)",
    // callee, dummy, suspend outside a thread, the collector
    "type(callee())", "callee(1)", "dummy()", "dummy(1)",
    "collectgarbage()", "collectgarbage(1)", "resurrectunreachable()", "resurrectunreachable(1)",
    // constants
    "_version_", "_versionnumber_", "_charsize_", "_floatsize_",
    // suspending the main program outside a thread ends the script here
    "suspend(1)", "suspend()",
];
foreach (c in cases) P(c);
