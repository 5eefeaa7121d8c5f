// stride1: the work of stride.nut with consecutive keys (stride 1), its baseline
local N = 1000000;
local S = 1;

local t = {};
for (local i = 0; i < N; i++) t[i * S] <- i;

local sum = 0;
for (local i = 0; i < N; i++) sum += t[i * S];

print("stride1 n=" + t.len() + " sum=" + sum + "\n");
