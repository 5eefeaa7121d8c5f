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

::D <- { dv = 10, function dm() { return "dm"; } };
class K { x = 1; }
local cases = [
    // len, tostring, weakref
    "{}.len()", "{a = 1, b = 2}.len()", "{a = 1}.len(1)", "{}.tostring().slice(0, 7)", "type({}.weakref())",
    "{}.len.call([])", "{}.len.call(K())",
    // rawget / rawset / rawin / rawdelete
    "{a = 1}.rawget(\"a\")", "{a = 1}.rawget(\"b\")", "{a = 1}.rawget(null)", "{[1] = 2}.rawget(1)",
    "{[1] = 2}.rawget(1.0)", "{[1.5] = 2}.rawget(1.5)", "{[true] = 3}.rawget(true)", "{a = 1}.rawget()",
    "{a = 1}.rawget(\"a\", 2)", "{}.setdelegate(::D).rawget(\"dv\")", "{}.setdelegate(::D).dv",
    "{}.rawset(\"a\", 1)", "{}.rawset(\"a\", 1).a", "{}.rawset(null, 1)", "{}.rawset(1, 2)[1]",
    "{}.rawset(\"a\")", "{}.rawset(\"a\", 1, 2)", "{a = 1}.rawin(\"a\")", "{a = 1}.rawin(\"b\")",
    "{a = 1}.rawin(null)", "{}.setdelegate(::D).rawin(\"dv\")", "{}.rawin()",
    "{a = 1}.rawdelete(\"a\")", "{a = 1}.rawdelete(\"b\")", "{a = 1}.rawdelete(null)", "{a = 1}.rawdelete()",
    "(function() { local t = {a = 1, b = 2}; t.rawdelete(\"a\"); return t; })()",
    "{}.rawget.call([], 0)", "{}.rawset.call(K(), \"x\", 2)", "{}.rawin.call(\"abc\", 0)",
    // clear
    "(function() { local t = {a = 1}; t.clear(); return t; })()", "{a = 1}.clear()", "{}.clear(1)",
    "(function() { local a = [1, 2]; ({}).clear.call(a); return a; })()", "{}.clear.call(5)",
    "{}.clear.call(\"s\")", "{}.clear.call(K())",
    // delegates
    "{}.getdelegate()", "{}.setdelegate(::D).getdelegate() == ::D", "{}.setdelegate(null).getdelegate()",
    "{}.setdelegate(1)", "{}.setdelegate([])", "{}.setdelegate(K())", "{}.setdelegate()",
    "{}.setdelegate(::D, 1)", "{}.setdelegate(::D).dm()", "{}.setdelegate(::D).len()",
    "(function() { local t = {}; t.setdelegate(t); return 1; })()",
    "(function() { local a = {}, b = {}; a.setdelegate(b); b.setdelegate(a); return 1; })()",
    "{}.getdelegate.call(5)", "{}.getdelegate.call([])", "{}.setdelegate.call(5, {})",
    "{}.setdelegate.call([], null)",
    // keys and values of every kind
    "{}[null]", "(function() { local t = {}; t[null] <- 1; })()", "(function() { local t = {}; t[null] = 1; })()",
    "(function() { local t = {}; t[1] <- \"i\"; t[1.0] <- \"f\"; return t.len() + \" \" + t[1]; })()",
    "(function() { local t = {}; t[1.5] <- 2; return t[1.5]; })()",
    "(function() { local t = {}; t[true] <- 1; t[1] <- 2; return t.len(); })()",
    "(function() { local t = {}, k = []; t[k] <- 1; return t[k]; })()",
    "(function() { local t = {}; t[[]] <- 1; return t.len(); })()",
    "{a = 1}.b", "{a = 1}[\"a\"]", "\"a\" in {a = 1}", "\"b\" in {a = 1}", "null in {a = 1}",
    "\"dv\" in {}.setdelegate(::D)", "\"len\" in {}",
    // set, new slot, delete
    "(function() { local t = {}; t.a = 1; })()", "(function() { local t = {}; t.a <- 1; t.a = 2; return t.a; })()",
    "(function() { local t = {}; return t.a <- 5; })()", "(function() { local t = {a = 1}; return delete t.a; })()",
    "(function() { local t = {}; return delete t.a; })()", "(function() { local t = {}; delete t[null]; })()",
    "(function() { local t = {}.setdelegate(::D); t.dv = 11; return [t.rawin(\"dv\"), ::D.dv]; })()",
    // clone
    "clone {a = 1, b = [1]}", "(function() { local t = {a = [1]}; local c = clone t; c.a.append(2); return t; })()",
    "(clone {}.setdelegate(::D)).dv",
];
foreach (c in cases) P(c);
