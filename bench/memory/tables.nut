// memory: 10^6 empty tables
local N = 1000000;
local a = array(N);
for (local i = 0; i < N; i++) a[i] = {};
print("tables " + a.len() + "\n");
