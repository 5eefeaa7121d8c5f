-- mapfilter: map/filter/reduce pipelines with closures that capture locals (helpers written
--            as Squirrel's array methods behave); a few stages built by a function returning closures
local M = 5000    -- array length
local R = 500      -- rounds

local seed = 777
function rnd()    -- Park-Miller minimal standard: the products stay below 2^46 (exact in doubles)
  seed = seed * 16807 % 2147483647
  return seed
end

-- arrays are {n = length, [0] .. [n-1]}, as Squirrel's
local function map(a, f)
  local n = a.n
  local out = {n = n}
  for i = 0, n - 1 do out[i] = f(a[i]) end
  return out
end
local function filter(a, f)
  local out, m = {}, 0
  for i = 0, a.n - 1 do
    local v = a[i]
    if f(i, v) then out[m] = v; m = m + 1 end
  end
  out.n = m
  return out
end
local function reduce(a, f)
  local n = a.n
  if n == 0 then return nil end
  local p = a[0]
  for i = 1, n - 1 do p = f(p, a[i]) end
  return p
end

local function scaler(k, off) return function(x) return (x * k + off) % 10007 end end
local function below(limit) return function(i, x) return x < limit end end

local data = {n = M}
for i = 0, M - 1 do data[i] = rnd() % 10000 end

local acc = 0
for r = 0, R - 1 do
  local k = r % 7 + 2
  local a = map(data, scaler(k, r))
  local b = filter(a, below(5000 + r * 10))
  local c = filter(map(b, function(x) return x + k end), function(i, x) return x % 3 ~= 0 end)
  local s = reduce(c, function(p, x) return (p + x) % 1000003 end)
  local m = reduce(a, function(p, x) return p > x and p or x end)
  local odd = filter(data, function(i, x) return (i + x) % 2 == 1 end).n
  acc = (acc + s + m * 3 + odd + c.n * 7) % 1000003
end
print("mapfilter n=" .. M .. " rounds=" .. R .. " acc=" .. acc)
