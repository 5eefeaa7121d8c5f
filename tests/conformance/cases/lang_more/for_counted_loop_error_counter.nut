// the counter of a counted loop becomes a table in the body: the increment fails on the line
// of the body's last statement
local s = 0
for (local i = 0; i < 10; i++) {
    s += i
    if (i == 3) i = {}
    s += 1
}
