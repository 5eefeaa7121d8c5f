// <=> on integers (the extremes), floats, mixed, strings, and its errors
local vals = [0, 1, -1, 2147483647, -2147483648, 0.5, -0.5, 1.0, "a", "b", "ab", ""];
foreach (x in vals) {
  local line = "";
  foreach (y in vals) {
    local r;
    try { r = x <=> y; } catch (e) { r = "E"; }
    line += " " + r;
  }
  print(line + "\n");
}
try { print(1 <=> null); } catch (e) { print(e + "\n"); }
try { print({} <=> 1); } catch (e) { print(e + "\n"); }
