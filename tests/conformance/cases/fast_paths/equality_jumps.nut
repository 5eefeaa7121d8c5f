// if (a == b) / if (a != b) on every pair of kinds: integers, floats, mixed, strings, null,
// bools, tables, arrays, instances, functions (signed zeros and NaN: the product's own rule)
class C {}
local t = {}, a = [], c = C(), f = function() {};
local vals = [0, 1, -1, 0.0, 1.0, 0.5, "a", "a" + "", "b", null, true, false, t, {}, a, [], c, C(), f, print];
local names = ["0", "1", "-1", "0.0", "1.0", "0.5", "a", "a2", "b", "null", "true", "false",
               "t", "{}", "a", "[]", "c", "C()", "f", "print"];
local line = "";
for (local i = 0; i < vals.len(); i++) {
  line = names[i] + ":";
  for (local j = 0; j < vals.len(); j++) {
    local x = vals[i], y = vals[j];
    local r = "";
    if (x == y) r += "="; else r += ".";
    if (x != y) r += "!"; else r += "_";
    line += " " + r;
  }
  print(line + "\n");
}
// in loops and with the operands in locals the body changes
local n = 0, k = 0;
while (n != 10) { n++; if (n == 5) k += 100; if (k != 0) k++; }
print(n + " " + k + "\n");
local s = "x";
do { s += "x"; } while (s != "xxxx");
print(s + "\n");
