// memory: 10^6 instances of a class with two fields
class Point { x = 0; y = 0; constructor(a, b) { x = a; y = b; } }
local N = 1000000;
local a = array(N);
for (local i = 0; i < N; i++) a[i] = Point(i, i + 1);
print("instances " + a.len() + "\n");
