-- sort_cmp: an array of records (tables) sorted by table.sort with a script comparator over
--           several keys (integer, string, integer descending, unique id), fresh data each round
local N = 20000   -- records per round
local R = 18       -- rounds

local seed = 4242
function rnd()    -- Park-Miller minimal standard: the products stay below 2^46 (exact in doubles)
  seed = seed * 16807 % 2147483647
  return seed
end

local names = {}
for i = 1, 64 do names[i] = "n" .. (rnd() % 1000) end

local function less(x, y)
  if x.group ~= y.group then return x.group < y.group end
  if x.name ~= y.name then return x.name < y.name end
  if x.score ~= y.score then return y.score < x.score end
  return x.id < y.id
end

local sum = 0
for r = 1, R do
  local recs = {}
  for i = 0, N - 1 do
    recs[i + 1] = { group = rnd() % 8, name = names[rnd() % 64 + 1], score = rnd() % 100, id = i }
  end
  table.sort(recs, less)
  for i = 0, N - 1 do sum = (sum + recs[i + 1].id * (i % 977 + 1)) % 1000003 end
  local first, last = recs[1], recs[N]
  sum = (sum + first.id * 7 + last.id * 13 + last.group) % 1000003
end
print("sort_cmp n=" .. N .. " rounds=" .. R .. " sum=" .. sum)
