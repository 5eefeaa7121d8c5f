-- mixed: float and integer operands mixed in every arithmetic and comparison operator
-- (values stay exact in single precision, so both languages print the same line)
local N = 1500000    -- loop steps

local s, hits = 0.0, 0
for i = 1, N do
  local x = i * 0.5                -- integer * float
  local y = 3 + x                  -- integer + float
  local z = x - i                  -- float - integer
  local w = y / i                  -- float / integer
  local q = 1000 / y               -- integer / float
  local h = x / 2                  -- float / integer
  if x < i then hits = hits + 1 end
  if i >= y then hits = hits + 1 end
  if z <= -100 then hits = hits + 1 end
  if q > 2.5 then hits = hits + 1 end
  if w < 0.6 then hits = hits + 1 end
  s = s + z + y + h - x / 2
  if s > 1000 then s = s - 999.75 end
end
print("mixed hits=" .. hits .. " s=" .. math.floor(s * 4))
