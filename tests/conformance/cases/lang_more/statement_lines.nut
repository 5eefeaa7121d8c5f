// code takes the line where its statement starts: an error in a statement spread over several
// lines is reported on its first line
seterrorhandler(function(e) {
    local s = getstackinfos(2)
    print(e + " -> " + s.func + " line " + s.line + "\n")
})
function run(f) { try { f.call(this) } catch (e) {} }
run(function() {
    local x = 1 +
        2 +
        nosuch()
})
run(function() {
    print(1,
        2,
        missing1)
})
run(function() {
    local t = {
        a = 1,
        b = missing2
    }
})
run(function() {
    local y =
        ::x
        .foo
})
run(function() {
    local i = 0
    while (i <
        missing3) {}
})
run(function() {
    for (local i = 0;
        missing4;
        i++) {}
})
run(function() {
    for (local i = 0; i < 1; i += missing5) {
        local a = 1
        local b = 2
    }
})
run(function() {
    local i = 0
    do {
        i++
    } while (i <
        missing6)
})
run(function() {
    local v = 0
    switch (v) {
        case 1: local a = 1; break
        case 2:
            local b = 2
        case missing7: break
    }
})
run(function() {
    local x = [function() {
        return 1
    }(), missing8]
})
run(function() {
    local lam = @(a) missing9 +
        a +
        1
    lam(1)
})
run(function() {
    local c = 1 ? 
        missing10 : 2
})
run(function() {
    if (1 <
        2 &&
        missing11) print("no")
})
run(function() {
    class Inner {
        x = 1
        y = missing12
    }
})
run(function() {
    throw "thrown"
        + " over lines"
})
// calls and returns seen by the debug hook
function f(a,
    b) {
    local x = a +
        b
    return x
}
local lam = @(q)
    q +
    1
setdebughook(function(e, s, l, n) { if (e == 99 || e == 114) print(e.tochar() + " " + n + " " + l + "\n") })
f(1,
    2)
lam(
    3)
setdebughook(null)
