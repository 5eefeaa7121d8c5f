// tofloat and tointeger read a string as the C library reads numbers: a '.' anywhere, or an
// 'e'/'E' while e is no digit of the base, makes it a float (decimal, hexadecimal, inf, nan);
// anything else is an integer in the base. The rest of the string is ignored.
local texts = ["42", " \t-17xyz", "0x1F", "0x1Fe", "0x1F.", "0x1f.8", "0x.8", "0x1p3", "0x1p3.",
               "-0X1P+4e", "0xe", "0x", "0x.", "1e5", "1.5e3", "5e", "1e-2", ".5", "+.5", "5.",
               "1.e3", "12abc", "12abc.", "abc.", "abc", "delta", "", " ", ".", "e", "E5",
               "-0", "-0.0", "1,5", "3e3e3", "010", "0b101", "inf", "nan", "1e-400", "16777217",
               "16777217.5"];
foreach (s in texts) {
    local f, i, h;
    try { f = s.tofloat(); } catch (e) { f = e; }
    try { i = s.tointeger(); } catch (e) { i = e; }
    try { h = s.tointeger(16); } catch (e) { h = e; }
    print("[" + s + "] " + f + " | " + i + " | " + h + "\n");
}
// Infinities and NaN (their integer values depend on the target).
foreach (s in ["inf.", "infe", "-INFINITY.", "nan.", "NaN(abc).", "1e400"]) print(s + " " + s.tofloat() + "\n");
// A NUL ends the number.
print("12\x0034.5".tofloat() + " " + "12\x00e5".tointeger() + "\n");
foreach (b in [0, 2, 8, 13, 14, 15, 36]) {
    local row = b + ":";
    foreach (s in ["1e5", "0x10", "010", "z", "1.5", "-0x1f", "08"]) {
        local r;
        try { r = s.tointeger(b); } catch (e) { r = e; }
        row += " " + s + "=" + r;
    }
    print(row + "\n");
}
