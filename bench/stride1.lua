-- stride1: the work of stride.lua with consecutive keys (stride 1), its baseline
local N = 1000000
local S = 1

local t, n = {}, 0
for i = 0, N - 1 do t[i * S] = i; n = n + 1 end

local sum = 0
for i = 0, N - 1 do sum = sum + t[i * S] end

print("stride1 n=" .. n .. " sum=" .. sum)
