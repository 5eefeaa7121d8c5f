// Callbacks that append to the array they walk: the walk covers the length the array had at
// the start.
local a = [1, 2, 3];
local m = a.map(function(x) { a.append(x * 10); return x + 1; });
print(m.len() + " " + a.len() + ":");
foreach (x in m) print(" " + x);
print("\n");
local b = [1, 2, 3];
b.apply(function(x) { b.append(x * 10); return x * 2; });
print(b.len() + ":");
foreach (x in b) print(" " + x);
print("\n");
local c = [1, 2, 3];
local seen = [];
local r = c.reduce(function(p, x) { seen.append(x); c.append(x); return p + x; });
print(r + " " + c.len() + " " + seen.len() + "\n");
local d = [1, 2, 3];
local f = d.filter(function(i, x) { d.append(x); return i != 1; });
print(f.len() + " " + d.len() + ":");
foreach (x in f) print(" " + x);
print("\n");
// an endless feeder ends with the walk
local e = [0];
e.apply(function(x) { e.append(x + 1); e.append(x + 2); return x - 1; });
print(e.len() + " " + e[0] + "\n");
