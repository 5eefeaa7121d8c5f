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

function gen() { yield 1; yield 2; return 3; }
::mk <- function() { return newthread(function(a) { local b = suspend(a + 1); local c = suspend(b * 2); return c; }); };
local cases = [
    // generators
    "gen().getstatus()", "(function() { local g = gen(); resume g; return g.getstatus(); })()",
    "(function() { local g = gen(); resume g; resume g; resume g; return g.getstatus(); })()",
    "(function() { local g = gen(); return [resume g, resume g, resume g]; })()",
    "(function() { local g = gen(); resume g; resume g; resume g; return resume g; })()",
    "(function() { local g = gen(); local r = []; foreach (i, v in g) r.append([i, v]); return r; })()",
    "gen().getstatus(1)", "gen().getstatus.call(1)", "type(gen().weakref())", "gen().tostring().slice(0, 11)",
    "gen().len()", "gen().x", "clone gen()", "resume 1", "resume null",
    "(function() { local g; g = (function() { yield resume g; })(); return resume g; })()",
    "(function() { local g = (function() { throw \"in gen\"; yield 1; })(); return resume g; })()",
    "(function() { local g = (function() { throw \"in gen\"; yield 1; })(); try { resume g; } catch (e) {} return g.getstatus(); })()",
    // threads
    "::mk().getstatus()", "::mk().call(1)", "(function() { local t = ::mk(); t.call(1); return t.getstatus(); })()",
    "(function() { local t = ::mk(); return [t.call(1), t.wakeup(5), t.wakeup(7), t.getstatus()]; })()",
    "(function() { local t = ::mk(); t.call(1); t.wakeup(5); t.wakeup(7); return t.wakeup(1); })()",
    "::mk().wakeup()", "::mk().wakeup(1)", "(function() { local t = ::mk(); t.call(1); return t.wakeup(); })()",
    "(function() { local t = ::mk(); t.call(1); return t.wakeup(1, 2); })()",
    "(function() { local t = ::mk(); t.call(1); t.call(1); })()", "::mk().call()", "::mk().call(1, 2)",
    "(function() { local t = ::mk(); t.call(1); return t.wakeupthrow(\"boom\"); })()",
    "(function() { local t = ::mk(); t.call(1); try { t.wakeupthrow(\"boom\"); } catch (e) {} return t.getstatus(); })()",
    "(function() { local t = ::mk(); t.call(1); return t.wakeupthrow(\"boom\", false); })()",
    "(function() { local t = ::mk(); t.call(1); t.wakeupthrow(\"boom\", false); return t.getstatus(); })()",
    "::mk().wakeupthrow(\"x\")", "::mk().wakeupthrow()", "(function() { local t = ::mk(); t.call(1); return t.wakeupthrow(1, 2); })()",
    "(function() { local t = ::mk(); t.call(1); return t.wakeupthrow(1, true, 3); })()",
    "(function() { local t = ::mk(); t.call(1); return t.getstackinfos(0).func; })()",
    "(function() { local t = ::mk(); t.call(1); return t.getstackinfos(0).line; })()",
    "(function() { local t = ::mk(); t.call(1); return t.getstackinfos(1); })()", "::mk().getstackinfos(0)",
    "::mk().getstackinfos()", "::mk().getstackinfos(\"0\")", "::mk().getstatus(1)", "::mk().getstatus.call(1)",
    "type(::mk().weakref())", "::mk().tostring().slice(0, 8)", "::mk().len()", "clone ::mk()",
    "newthread(function() { return 5; }).call()", "newthread(function() { throw \"tx\"; }).call()",
    "(function() { local t = newthread(function() { throw \"tx\"; }); try { t.call(); } catch (e) {} return t.getstatus(); })()",
    "type(newthread(function() { return suspend(); }).call())", "newthread(function() { return suspend(); }).call() == getroottable()",
    "(function() { local t = newthread(function() { return ::mk().call(3); }); return t.call(); })()",
];
foreach (c in cases) P(c);
