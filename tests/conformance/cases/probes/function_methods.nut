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

class K { x = 1; function m() { return this.x; } }
::F <- function(a, b = 2) { return [a, b]; };
::V <- function(a, ...) { return [a, vargv.len()]; };
::T <- function() { return this; };
::Env <- { x = 42, name = "env" };
local cases = [
    // call and pcall
    "::F.call(null, 1)", "::F.call(null, 1, 3)", "::F.call(null)", "::F.call(null, 1, 2, 3)", "::F.call()",
    "::T.call(::Env).name", "::T.call(5)", "::T.pcall(5)", "::F.pcall(null, 1)", "::F.pcall(null)",
    "::V.call(null, 1, 2, 3)", "print.call(null, \"\")", "print.call(null)", "type.call(null, 1)",
    "(function() { throw \"t\"; }).call(null)", "(function() { throw \"t\"; }).pcall(null)",
    "::F.call.call(::F, null, 9)",
    // acall and pacall
    "::F.acall([null, 1])", "::F.acall([null, 1, 5])", "::F.acall([null])", "::F.acall([])", "::F.acall(1)",
    "::F.acall()", "::F.acall([null, 1], 2)", "::T.acall([::Env]).x", "::F.pacall([null, 7])",
    "::F.pacall([])", "print.acall([null, \"\"])", "::V.acall([null, 1, 2])",
    // bindenv
    "::T.bindenv(::Env)().name", "::T.bindenv(::Env).call(5).name", "::T.bindenv(K)() == K", "type(::T.bindenv(K())())",
    "::T.bindenv(1)", "::T.bindenv(\"s\")", "::T.bindenv([])", "::T.bindenv(null)", "::T.bindenv()",
    "type(print.bindenv(::Env))", "K().m.bindenv({x = 7})()",
    // getinfos of script functions and natives
    "::F.getinfos().name", "::F.getinfos().native", "::F.getinfos().parameters", "::F.getinfos().defparams",
    "::F.getinfos().varargs", "::V.getinfos().parameters", "::V.getinfos().varargs", "::F.getinfos().src",
    "(function() {}).getinfos().name", "(@(x) x).getinfos().parameters", "print.getinfos()",
    "array.getinfos()", "[].map.getinfos()", "\"\".slice.getinfos()", "{}.setdelegate.getinfos()",
    "::F.getinfos(1)", "K.m.getinfos().name", "K().m.getinfos().parameters",
    // roots
    "::F.getroot() == getroottable()", "type(print.getroot())",
    "(function() { local f = compilestring(\"return x\"); f.setroot(::Env); return f(); })()",
    "(function() { local f = @() 1; return f.setroot(::Env); })()", "::F.setroot(1)", "::F.setroot()",
    "print.setroot(::Env)",
    // the rest
    "::F.tostring().slice(0, 10)", "print.tostring().slice(0, 11)", "type(::F.weakref())", "::F.weakref().ref() == ::F",
    "::F.len()", "::F.x", "::F[0]", "clone ::F", "delete ::F.x", "::F.x <- 1", "1 in ::F",
    "::F.call.call(5)", "::F.acall.call(5, [])",
];
foreach (c in cases) P(c);
