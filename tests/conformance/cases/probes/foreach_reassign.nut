// foreach over a local reads the local at every step: assigning it in the body goes on over the
// new value from the same position. Other containers are read once.
function run(label, f) {
    try { print(label + ": " + f() + "\n"); } catch (e) print(label + ": error " + e + "\n");
}
run("array to longer array", function() {
    local a = [1, 2, 3], s = "";
    foreach (i, v in a) { s += i + ":" + v + " "; if (i == 0) a = [10, 20, 30, 40, 50]; }
    return s;
});
run("array to shorter array", function() {
    local a = [1, 2, 3], s = "";
    foreach (i, v in a) { s += i + ":" + v + " "; if (i == 1) a = [7]; }
    return s;
});
run("string to string", function() {
    local a = "abc", s = "";
    foreach (i, v in a) { s += i + ":" + v + " "; if (i == 0) a = "wxyz"; }
    return s;
});
run("array to string", function() {
    local a = [1, 2, 3], s = "";
    foreach (i, v in a) { s += i + ":" + v + " "; if (i == 0) a = "hello"; }
    return s;
});
run("array to null", function() {
    local a = [1, 2, 3], s = "";
    foreach (i, v in a) { s += i + ":" + v + " "; if (i == 0) a = null; }
    return s;
});
run("array to integer", function() {
    local a = [1, 2, 3], s = "";
    foreach (i, v in a) { s += i + ":" + v + " "; if (i == 0) a = 5; }
    return s;
});
run("array to generator", function() {
    local a = [1, 2, 3], s = "";
    foreach (i, v in a) { s += i + ":" + v + " "; if (i == 0) a = (function() { yield 8; yield 9; })(); }
    return s;
});
run("value only", function() {
    local a = [1, 2, 3], s = "";
    foreach (v in a) { s += v + " "; a = [9, 8, 7, 6]; }
    return s;
});
run("parenthesised local", function() {
    local a = [1, 2, 3], s = "";
    foreach (v in (a)) { s += v + " "; a = [9, 8, 7, 6]; }
    return s;
});
run("parameter", function() {
    local f = function(x) { local s = ""; foreach (v in x) { s += v + " "; x = [100, 200, 300]; } return s; };
    return f([1, 2, 3]);
});
run("outer variable", function() {
    local a = [1, 2, 3];
    local f = function() { local s = ""; foreach (v in a) { s += v + " "; a = [9, 8, 7, 6]; } return s; };
    return f();
});
run("member", function() {
    local t = { a = [1, 2, 3] }, s = "";
    foreach (v in t.a) { s += v + " "; t.a = [9, 8, 7, 6]; }
    return s;
});
run("shadowed in the body", function() {
    local a = [1, 2, 3], s = "";
    foreach (v in a) { s += v + " "; local a = [5, 5, 5, 5, 5]; }
    return s;
});
run("growing while walked", function() {
    local a = [1, 2, 3], s = "";
    foreach (v in a) { s += v + " "; a.append(v); if (a.len() > 8) break; }
    return s;
});
run("shrinking while walked", function() {
    local a = [1, 2, 3], s = "";
    foreach (v in a) { s += v + " "; a.pop(); }
    return s;
});
