// A function has 256 registers: 'this', then up to 255 parameters, locals and temporaries.
// Sources are built here and compiled at run time.
function locals(n, tail) {
    local s = "";
    for (local i = 0; i < n; i++) s += "local v" + i + " = " + i + ";\n";
    return s + tail;
}
function list(n, f) {
    local s = "";
    for (local i = 0; i < n; i++) s += (i ? ", " : "") + f(i);
    return s;
}
function attempt(what, src, args = null) {
    try {
        local f = compilestring(src, what);
        print(what + ": " + (args ? f.acall(args) : f()) + "\n");
    } catch (e) {
        print(what + ": " + e + "\n");
    }
}
foreach (n in [254, 255, 256]) {
    attempt(n + " locals", locals(n, "return v" + (n - 1) + ";"));
    attempt(n + " locals, a sum", locals(n, "v1 = v2 + v3; return v1;"));
    attempt(n + " locals, a literal", locals(n, "v1 = 2; return v1;"));
    attempt(n + " locals, a call", locals(n, "return typeof print;"));
}
// register 255 read and returned
attempt("last register", "local o = (function() {\n" + locals(254, "local z = 7; return z;\n})();\nreturn o;"));
foreach (n in [249, 250, 251, 253]) {
    attempt("call with " + n + " arguments",
            "function g(...) { return vargv.len(); }\nreturn g(" + list(n, @(i) i) + ");");
}
foreach (n in [252, 253, 254]) {
    local s = "";
    for (local i = 0; i < n; i++) s += "[";
    s += "1";
    for (local i = 0; i < n; i++) s += "]";
    attempt(n + " nested arrays", "local a = " + s + "; local d = 0; while (typeof a == \"array\") { a = a[0]; d++; } return d;");
}
// parameters past the registers are passed but cannot be named
foreach (n in [254, 255, 256, 300]) {
    local args = [this];
    for (local i = 0; i < n; i++) args.append(i);
    foreach (last in [n - 1, 254, 255]) {
        if (last >= n) continue;
        try {
            local f = compilestring("return function(" + list(n, @(i) "p" + i) + ") { return p" + last + "; };", "params")();
            print(n + " parameters, p" + last + ": " + f.acall(args) + "\n");
        } catch (e) {
            print(n + " parameters, p" + last + ": " + e + "\n");
        }
    }
}
