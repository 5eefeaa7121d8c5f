-- intkeys: tables filled with the integer keys 0..n-1 in order (n from 1 to 1000, and one of
--          10^5), read back in order several times, updated, and walked by pairs
local NT = 12000     -- small tables
local NMAX = 1000   -- their sizes run over 1..NMAX
local BIG = 100000  -- keys of the large table
local READS = 3     -- passes that read every key back

local sum = 0
for j = 0, NT - 1 do
  local n = j % NMAX + 1
  local t = {}
  for i = 0, n - 1 do t[i] = i * 3 + j end
  for p = 0, READS - 1 do
    for i = 0, n - 1 do sum = (sum + t[i]) % 1000003 end
  end
  for i = 0, n - 1, 2 do t[i] = t[i] + 1 end
  for k, v in pairs(t) do sum = (sum + v - k) % 1000003 end
end

local big, nbig = {}, 0
for i = 0, BIG - 1 do big[i] = i; nbig = nbig + 1 end
for p = 0, READS - 1 do
  for i = 0, BIG - 1 do sum = (sum + big[i] * (p + 1)) % 1000003 end
end
print("intkeys n=" .. nbig .. " sum=" .. sum)
