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

class B { b = 1; static sb = 2; function bm() { return "bm"; } }
class K extends B </ tag = "K" /> { x = 1; </ note = "on y" /> y = 2; static s = 3; function m() { return this.x; } }
class M { v = 0; constructor(a) { v = a; } function _tostring() { return "M(" + v + ")"; } }
::Kp <- K;
local cases = [
    // class methods
    "type(K.instance())", "K.instance().x", "K.instance(1)", "M.instance().v", "K.instance.call(1)",
    "K.getbase() == B", "B.getbase()", "K.getbase(1)", "K.getattributes(null)", "K.getattributes(\"y\")",
    "K.getattributes(\"x\")", "K.getattributes(\"nope\")", "K.getattributes()", "K.getattributes(1, 2)",
    "(function() { class C { a = 1; } return [C.setattributes(\"a\", 5), C.getattributes(\"a\")]; })()",
    "(function() { class C { a = 1; } return [C.setattributes(null, 6), C.getattributes(null)]; })()",
    "(function() { class C { a = 1; } return C.setattributes(\"b\", 5); })()",
    "(function() { class C { a = 1; } C(); return C.setattributes(\"a\", 7); })()", "K.setattributes(\"a\")",
    "K.rawget(\"x\")", "K.rawget(\"s\")", "K.rawget(\"bm\") == B.bm", "K.rawget(\"sb\")", "K.rawget(\"nope\")",
    "K.rawget(null)", "K.rawget()", "K.rawin(\"x\")", "K.rawin(\"b\")", "K.rawin(\"nope\")", "K.rawin(null)",
    "K.rawin(\"m\")", "K.rawin(\"constructor\")", "M.rawin(\"constructor\")", "M.rawin(\"_tostring\")",
    "(function() { class C { a = 1; } C.rawset(\"a\", 2); C.rawset(\"b\", 3); return [C.a, C.b]; })()",
    "(function() { class C { a = 1; } C.rawset(null, 2); })()", "K.rawset(\"a\")",
    "(function() { class C {} C.newmember(\"a\", 1); C.newmember(\"f\", @() 2, {t = 1}, true); return [C.a, C.f(), C.getattributes(\"f\")]; })()",
    "(function() { class C {} return C.newmember(\"a\", 1, {t = 1}); })()", "K.newmember(\"a\")", "K.newmember()",
    "K.newmember(null, 1)", "(function() { class C {} C.rawnewmember(\"a\", 1, null, false); return C.a; })()",
    "(function() { class C {} C(); C.newmember(\"s\", 1, null, true); return C.s; })()",
    "(function() { class C {} C(); C.newmember(\"f\", 1, null, false); })()",
    "(function() { class C { a = 1; } local i = C(); C.newmember(\"a\", 9, null, true); return [C.a, i.a, C().a]; })()",
    "(function() { class C { a = 1; } C(); C.a <- function() { return \"f\"; }; return C().a(); })()",
    "(function() { class C { a = 1; } C(); C.b <- 1; })()", "K.tostring().slice(0, 7)", "type(K.weakref())",
    "K.len()", "K.nope", "K.x = 5", "delete K.x", "clone K", "\"x\" in K", "\"nope\" in K",
    // instances
    "K().getclass() == K", "K().getclass(1)", "K().getclass.call(K)", "K().rawget(\"x\")", "K().rawget(\"m\") == K.m",
    "K().rawget(\"nope\")", "K().rawget(null)", "K().rawin(\"x\")", "K().rawin(\"s\")", "K().rawin(\"nope\")",
    "(function() { local i = K(); i.rawset(\"x\", 10); return i.x; })()", "(function() { local i = K(); i.rawset(\"s\", 10); return [i.s, K.s]; })()",
    "(function() { local i = K(); i.rawset(\"m\", 10); return i.m; })()", "K().rawset(\"nope\", 1)",
    "K().rawset(null, 1)", "K().rawset(\"x\")", "K().tostring().slice(0, 10)", "M(3).tostring()", "\"\" + M(4)",
    "type(K().weakref())", "K().len()", "K().nope", "(function() { local i = K(); i.nope = 1; })()",
    "(function() { local i = K(); i.x = 5; return [i.x, K().x]; })()", "(function() { local i = K(); i.m = 5; })()",
    "(function() { local i = K(); return delete i.x; })()", "(clone K()).x", "(function() { local i = K(); i.x = 8; return (clone i).x; })()",
    "\"x\" in K()", "\"s\" in K()", "\"nope\" in K()", "K() instanceof K", "K() instanceof B", "K() instanceof M",
    "B() instanceof K", "1 instanceof K", "K() instanceof 1", "M()", "M(1, 2)", "K(1)",
    "K().getclass().getbase() == B", "typeof K()", "typeof K",
    // weak references
    "(function() { local t = {}; local w = t.weakref(); return [type(w.ref()), w.ref() == t]; })()",
"(1).weakref().ref", "type(K().weakref().ref())",
    "(function() { local t = {}; local w = t.weakref(); return w.weakref() == w; })()",
    "(function() { local t = {}; return t.weakref().tostring().slice(0, 9); })()",
    "(function() { local t = {}; return t.weakref().ref(1); })()", "(function() { local t = {}; return t.weakref().len(); })()",
    "(function() { local t = {}; return t.weakref() == t.weakref(); })()",
    "(function() { local t = {a = 1}; local w = t.weakref(); return w.a; })()",
    "(function() { local t = {}; local h = {w = t.weakref()}; return type(h.w); })()",
    "(function() { local h = {w = {}.weakref()}; return h.w; })()",
    "(function() { local t = [1]; local w = t.weakref(); t = null; return w.ref(); })()",
    "{}.weakref().ref.call(1)",
];
foreach (c in cases) P(c);
