-- calls: global functions called in a loop (root-table lookup of the callee, call, return)
local N = 2000000    -- loop steps

function add(a, b) return a + b end
function twice(x) return add(x, x) end
function pick(c, a, b) if c then return a end return b end

local s = 0
for i = 0, N - 1 do
  s = add(s, twice(i) % 7)
  s = pick(i % 3 == 0, s + 1, s)
end
print("calls s=" .. s)
