// Every default delegate method called on a value of its own type with none, one and two
// arguments drawn from a small set (and once on null): the result, or the error it raised.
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
function show(v, d = 0) {
    switch (type(v)) {
    case "null": return "null";
    case "integer": case "bool": return "" + v;
    case "float": { local t = "" + v; return "f" + (t == "-nan" ? "nan" : t); }
    case "string": return "\"" + mask(v) + "\"";
    case "array": { if (d > 1) return "[..]"; local s = "["; foreach (i, x in v) s += (i ? "," : "") + show(x, d + 1); return s + "]"; }
    case "table": { if (v == getroottable()) return "roottable"; if (d > 1) return "{..}"; local p = []; foreach (k, x in v) p.append(show(k, 2) + ":" + show(x, d + 1)); p.sort(); local s = "{"; foreach (i, x in p) s += (i ? "," : "") + x; return s + "}"; }
    default: return type(v);
    }
}
class K { x = 1; function m() { return 1; } }
function mkselves() {
    return [["i", 5], ["f", 2.5], ["b", true], ["s", "hello"], ["t", {a = 1, b = 2}], ["a", [3, 1, 2]],
        ["fn", function(a = 1) { return a; }], ["nat", print], ["g", (function() { yield 1; })()],
        ["th", newthread(function(x) { return x; })], ["c", K], ["in", K()], ["w", {}.weakref()], ["n", null]];
}
local names = ["len", "tointeger", "tofloat", "tostring", "tochar", "weakref", "slice", "find", "tolower", "toupper",
    "rawget", "rawset", "rawdelete", "rawin", "clear", "setdelegate", "getdelegate", "append", "push", "extend", "pop",
    "top", "insert", "remove", "resize", "sort", "reverse", "map", "apply", "reduce", "filter", "call", "pcall", "acall",
    "pacall", "bindenv", "getinfos", "setroot", "getroot", "getstatus", "wakeup", "wakeupthrow", "getstackinfos",
    "instance", "getattributes", "setattributes", "newmember", "rawnewmember", "getbase", "getclass", "ref"];
// one value of each kind whose methods differ (integers, floats and bools share theirs)
local owners = ["i", "s", "t", "a", "fn", "g", "th", "c", "in", "w"];
local combos = [[]];
foreach (a in [0, -1, 2, 2.5, "x", null, [1], {}]) combos.append([a]);
foreach (a in [0, 2, -1, "x", null]) foreach (b in [0, 1, -1, 2.5, "y"]) combos.append([a, b]);
combos.append([1, 2, 3]);
local count = 0;
foreach (si, s in mkselves()) {
    if (owners.find(s[0]) == null) continue;
    foreach (n in names) {
        local f = null;
        try { f = s[1][n]; } catch (e) continue;
        if (type(f) != "function") continue;
        foreach (c in combos) {
            if (n == "resize" && c.len() > 0 && c[0] == -1) continue;  // crashes the reference
            local self = mkselves()[si][1], r;
            try {
                local all = [self];
                all.extend(c);
                r = show(f.acall(all));
            } catch (e) { r = "!" + show(e); }
            count++;
            local as = "";
            foreach (i, x in c) as += (i ? ", " : "") + show(x);
            print(s[0] + "." + n + "(" + as + ") " + r + "\n");
        }
        local r;
        try { r = show(f.call(null)); } catch (e) { r = "!" + show(e); }
        count++;
        print(s[0] + "." + n + " on null: " + r + "\n");
    }
}
print(count + " calls\n");
