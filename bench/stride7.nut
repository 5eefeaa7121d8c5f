// stride7: 10^6 integer keys on a stride of 7: insert, read back
local N = 1000000;
local S = 7;

local t = {};
for (local i = 0; i < N; i++) t[i * S] <- i;

local sum = 0;
for (local i = 0; i < N; i++) sum += t[i * S];

print("stride7 n=" + t.len() + " sum=" + sum + "\n");
