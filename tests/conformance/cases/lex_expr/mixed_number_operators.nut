// Integers and floats mixed in every arithmetic and comparison operator, in registers and
// with literal operands, in value and in jump position; NaN against numbers in comparisons.
local i = 7, f = 2.5, z = 0, fz = 0.0, m = -1;
local ops = [
  i + f, f + i, i - f, f - i, i * f, f * i, i / f, f / i, i % f, f % i,
  i + 0.5, 0.5 + i, f + 3, 3 + f, f - 3, 3 - f, f * 3, 3 * f, f / 2, f % 2, f / m, f % m,
  f / z, i / fz, -f / z, f % 0.75, 10.5 % 3, -10.5 % 3
];
foreach (v in ops) print(v + " ");
print("\n");
try { print(i / z); } catch (e) print(e + "\n");
local inf = 1e38 * 10.0, nan = inf - inf;
local vals = [1, 2.5, -3, 0.0, inf, nan];
foreach (ia, a in vals) {
  foreach (ib, b in vals) {
    if (ia == 5 && ib == 5) continue;  // NaN against itself: the reference compares bits
    print((a < b ? "<" : ".") + (a <= b ? "l" : ".") + (a > b ? ">" : ".") + (a >= b ? "g" : "."));
    if (a < b) print("j"); else print("-");
    if (a >= b) print("k"); else print("-");
    print((a == b ? "=" : "!") + (a <=> b) + " ");
  }
  print("\n");
}
// literal right operands
foreach (a in vals) {
  print((a < 2 ? 1 : 0) + "" + (a > 2 ? 1 : 0) + (a <= 2.5 ? 1 : 0) + (a >= -3 ? 1 : 0));
  if (a < 1) print("a"); if (a > 1) print("b"); if (a <= 0.0) print("c"); if (a >= 1e30) print("d");
  print(" ");
}
print("\n");
local n = 0, x = 0.0;
for (local k = 1; k <= 10; k++) { x += 1.0 / k; if (x > k / 4) n++; }
print(n + " " + x + "\n");
