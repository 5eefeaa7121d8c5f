// memory: 10^6 closures, each with a free variable of its own
local N = 1000000;
local a = array(N);
for (local i = 0; i < N; i++) { local x = i; a[i] = function() { return x; }; }
print("closures " + a.len() + "\n");
