-- stride: 10^6 integer keys on a stride of 1024 (multiples of a power of two): insert, read back
local N = 1000000
local S = 1024

local t, n = {}, 0
for i = 0, N - 1 do t[i * S] = i; n = n + 1 end

local sum = 0
for i = 0, N - 1 do sum = sum + t[i * S] end

print("stride n=" .. n .. " sum=" .. sum)
