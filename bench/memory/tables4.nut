// memory: 10^6 tables with four fields
local N = 1000000;
local a = array(N);
for (local i = 0; i < N; i++) a[i] = {x = i, y = i, z = i, w = i};
print("tables4 " + a.len() + "\n");
