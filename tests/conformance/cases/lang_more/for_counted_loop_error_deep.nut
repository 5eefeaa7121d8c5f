// a counted loop in a function: the test fails after the limit became null
function f(lim) {
    local t = 0
    for (local i = 0; i < lim; i += 2) {
        t += i
        if (t > 5) lim = null
    }
    return t
}
print(f(100) + "\n")
