// floats: equal when their bits are; ordered below when <, else above (also in jumps and <=>)
local a = 0.0, b = -0.0, n = 0.0/0.0;
print((a == b) + " " + (a != b) + " " + (n == n) + " " + (n != n) + "\n");
if (a == b) print("if eq\n"); else print("if ne\n");
if (n == n) print("nan eq\n"); else print("nan ne\n");
local x = 1.0, y = 1.0;
print((x == y) + "\n");
local arr = [0.0, -0.0];
print((arr[0] == arr[1]) + "\n");
print((0.0 == -0.0) + "\n");
local z = 0.0, nz = -0.0, one = 1.0;
print((nz > z) + " " + (nz >= z) + " " + (nz < z) + " " + (nz <= z) + " " + (z > nz) + " " + (z < nz) + "\n");
print((n > one) + " " + (n >= one) + " " + (n < one) + " " + (n <= one) + " " + (one > n) + " " + (one < n) + "\n");
print((n > n) + " " + (n >= n) + " " + (n < n) + " " + (n <= n) + " " + (n <=> n) + " " + (n <=> one) + " " + (one <=> n) + "\n");
print((1 > n) + " " + (1 < n) + " " + (n > 1) + " " + (n < 1) + " " + (0 > nz) + " " + (0 < nz) + " " + (nz <=> 0) + " " + (0 <=> nz) + "\n");
if (n > one) print("jgt\n"); else print("jngt\n");
if (nz < z) print("jlt\n"); else print("jnlt\n");
if (n < 2) print("jlt2\n"); else print("jnlt2\n");
print((n == 1) + " " + (nz == 0) + " " + (z == 0) + "\n");
local arr2 = [0.0, 1.5, -0.0, n];
print(arr2.find(-0.0) + " " + arr2.find(0.0) + " " + arr2.find(n) + "\n");
switch (-0.0) { case 0.0: print("case 0.0\n"); break; default: print("default\n"); }
local fs = [1.0, -0.0, 0.0, 0.5, -0.0, -1.0, 0.0]; fs.sort(); foreach (f in fs) print(f + " "); print("\n");
