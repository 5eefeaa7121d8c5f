// the limit of a counted loop becomes a string in the body: the test fails on its own line
local s = 0, lim = 10
for (local i = 0;
     i < lim;
     i++) {
    s += i
    if (i == 3) lim = "ten"
}
