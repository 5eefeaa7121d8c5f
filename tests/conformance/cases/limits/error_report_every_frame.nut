// An uncaught error deep in the calls: the report lists every frame, innermost first.
function f(n) {
    local depth = n;
    if (n == 0) {
        local t = null;
        return t.missing;
    }
    return 1 + f(n - 1);
}
function g(n) { return f(n) + 0; }
g(1500);
