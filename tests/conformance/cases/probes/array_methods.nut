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
    // len, top, pop
    "[].len()", "[1, 2].len()", "[1].len(1)", "[1, 2].top()", "[].top()", "[1, 2].pop()", "[].pop()",
    "(function() { local a = [1, 2]; a.pop(); return a; })()", "[1].pop(1)", "[].len.call({})",
    // append, push, extend
    "(function() { local a = []; a.append(1); a.push(2); return a; })()", "[].append()", "[].append(1, 2)",
    "[].append(1)", "[].push(1)", "(function() { local a = [1]; a.extend([2, 3]); return a; })()",
    "[1].extend([])", "(function() { local a = [1]; a.extend(a); return a; })()", "[].extend(1)",
    "[].extend(\"ab\")", "[].extend({})", "[].extend()", "[].extend([], [])",
    // insert, remove
    "(function() { local a = [1, 3]; a.insert(1, 2); return a; })()",
    "(function() { local a = [1]; a.insert(1, 2); return a; })()",
    "(function() { local a = [1]; a.insert(0, 0); return a; })()", "[1].insert(2, 0)", "[1].insert(-1, 0)",
    "(function() { local a = [1, 2]; a.insert(1.5, 9); return a; })()", "[1].insert(\"0\", 0)", "[1].insert(0)",
    "(function() { local a = [1, 2, 3]; return [a.remove(1), a]; })()", "[1].remove(1)", "[1].remove(-1)",
    "[].remove(0)", "[1, 2].remove(0.9)", "[1].remove(\"0\")", "[1].remove()",
    // resize
    "(function() { local a = [1]; a.resize(3); return a; })()", "(function() { local a = [1]; a.resize(3, 0); return a; })()",
    "(function() { local a = [1, 2, 3]; a.resize(1); return a; })()", "(function() { local a = [1]; a.resize(0); return a; })()",
    "(function() { local a = [1]; a.resize(2.7, \"x\"); return a; })()", "[1].resize(\"2\")", "[1].resize()",
    "[1].resize(1, 2, 3)",
    // reverse, clear, slice
    "(function() { local a = [1, 2, 3]; a.reverse(); return a; })()", "[].reverse()", "[1].reverse(1)",
    "(function() { local a = [1]; a.clear(); return a; })()", "[1].clear(1)",
    "[1, 2, 3, 4, 5].slice(1)", "[1, 2, 3, 4, 5].slice(1, 3)", "[1, 2, 3, 4, 5].slice(-2)",
    "[1, 2, 3, 4, 5].slice(1, -1)", "[1, 2, 3, 4, 5].slice(5)", "[1, 2, 3, 4, 5].slice(6)",
    "[1, 2, 3, 4, 5].slice(-6)", "[1, 2, 3, 4, 5].slice(3, 1)", "[1, 2, 3, 4, 5].slice(0, 6)",
    "[1, 2, 3, 4, 5].slice()", "[1, 2, 3, 4, 5].slice(1, -5)", "[1, 2, 3].slice(\"1\")", "[1, 2, 3].slice(0, null)",
    "[1, 2, 3].slice(0, 1, 2)", "[].slice(0)", "[].slice(-1)",
    // find
    "[1, 2, 3].find(2)", "[1, 2, 3].find(4)", "[1, 2.0, \"2\"].find(2)", "[1, 2.0, \"2\"].find(\"2\")",
    "[null].find(null)", "[].find(1)", "[1].find()", "[1].find(1, 2)", "[[1]].find([1])",
    // map, apply, reduce, filter
    "[1, 2, 3].map(@(x) x * 2)", "[].map(@(x) x)", "[1].map(1)", "[1].map()", "[1, 2].map(@() 1)",
    "[1, 2].map(@(x, y) y)", "[1, 2].map(@(x) null)", "[1].map(function(x) { throw \"m\"; })",
    "(function() { local a = [1, 2]; a.apply(@(x) x + 10); return a; })()", "[1].apply(\"f\")",
    "[1, 2].apply(@(x, y) 0)", "[1, 2, 3].reduce(@(a, b) a + b)", "[5].reduce(@(a, b) a + b)",
    "[].reduce(@(a, b) a + b)", "[1, 2].reduce(@(a) a)", "[1, 2].reduce(1)",
    "[1, 2, 3, 4].filter(@(i, v) v % 2 == 0)", "[1, 2].filter(@(i, v) i)", "[1, 2].filter(@(i, v) null)",
    "[1, 2].filter(@(v) true)", "[1].filter()", "[1, 2].filter(@(i, v) \"yes\")",
    // sort without equal elements
    "(function() { local a = [3, 1, 2]; a.sort(); return a; })()",
    "(function() { local a = [\"b\", \"a\", \"c\"]; a.sort(); return a; })()",
    "(function() { local a = [3, 1, 2]; a.sort(@(x, y) y <=> x); return a; })()",
    "(function() { local a = [1.5, 1, 0.5]; a.sort(); return a; })()",
    "(function() { local a = [3, 1, 2]; return a.sort(); })()", "[1, \"a\"].sort()", "[1, {}].sort()",
    "[2, 1].sort(@(x, y) \"x\")", "[2, 1].sort(@(x, y) 1.5)", "[2, 1].sort(@(x, y) null)", "[2, 1].sort(1)",
    "[2, 1].sort(@(x) 0)", "[2, 1].sort(@(x, y) 0, 1)", "[].sort()", "[1].sort(@(x, y) 1)",
    // indexing and membership
    "[1, 2][0]", "[1, 2][-1]", "[1, 2][2]", "[1, 2][1.9]", "[1, 2][\"0\"]", "[1, 2][null]", "[1, 2][true]",
    "0 in [1]", "1 in [1]", "-1 in [1]", "0.5 in [1]", "\"len\" in [1]",
    "(function() { local a = [1]; a[0] = 5; return a; })()", "(function() { local a = [1]; a[1] = 5; })()",
    "(function() { local a = [1]; a[\"x\"] = 5; })()", "(function() { local a = [1]; a[0] <- 5; })()",
    "(function() { local a = [1]; a.x <- 5; })()", "(function() { local a = [1]; delete a[0]; })()",
    "clone [1, [2]]", "(function() { local a = [[1]]; local c = clone a; c[0].append(2); return a; })()",
    "[1, 2].tostring().slice(0, 7)", "type([1].weakref())", "[1].weakref().ref()",
];
foreach (c in cases) P(c);
