-- stride7: 10^6 integer keys on a stride of 7: insert, read back
local N = 1000000
local S = 7

local t, n = {}, 0
for i = 0, N - 1 do t[i * S] = i; n = n + 1 end

local sum = 0
for i = 0, N - 1 do sum = sum + t[i * S] end

print("stride7 n=" .. n .. " sum=" .. sum)
