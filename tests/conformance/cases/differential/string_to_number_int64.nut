// Integers beyond the range saturate; floats beyond it convert as the x86-64 CPU does.
foreach (s in ["9223372036854775807", "9223372036854775808", "-9223372036854775809",
               "99999999999999999999", "ffffffffffffffffffff", "2147483648", "9.3e18", "-9.3e18",
               "1e30", "1e400", "inf.", "-inf.", "nan."]) {
    local f, i, h;
    try { f = s.tofloat(); } catch (e) { f = e; }
    try { i = s.tointeger(); } catch (e) { i = e; }
    try { h = s.tointeger(16); } catch (e) { h = e; }
    print(s + ": " + f + " | " + i + " | " + h + "\n");
}
