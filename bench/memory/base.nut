// memory baseline: the loop of instances.nut and closures.nut, storing integers
local N = 1000000;
local a = array(N);
for (local i = 0; i < N; i++) a[i] = i;
print("integers " + a.len() + "\n");
