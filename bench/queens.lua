-- queens: every solution of n-queens by backtracking over arrays (a column per row, used
--         columns and diagonals as flags); each solution is copied into a list and summed
local N = 11      -- board size
local R = 12       -- rounds

local cols, d1, d2, pos, sols

local function array(n, v) local a = {} for i = 1, n do a[i] = v end return a end
local function copy(a) local b = {} for i = 1, #a do b[i] = a[i] end return b end

-- arrays are 1-based here: index k of the Squirrel version is k + 1
function place(row, n)
  if row == n then sols[#sols + 1] = copy(pos); return 1 end
  local count = 0
  for c = 0, n - 1 do
    if not cols[c + 1] and not d1[row + c + 1] and not d2[row - c + n] then
      cols[c + 1] = true; d1[row + c + 1] = true; d2[row - c + n] = true
      pos[row + 1] = c
      count = count + place(row + 1, n)
      cols[c + 1] = false; d1[row + c + 1] = false; d2[row - c + n] = false
    end
  end
  return count
end

local total, check = 0, 0
for r = 0, R - 1 do
  local n = N - r % 2
  cols = array(n, false); d1 = array(2 * n - 1, false); d2 = array(2 * n - 1, false)
  pos = array(n, 0); sols = {}
  total = total + place(0, n)
  for i, s in ipairs(sols) do
    local h = 0
    for _, c in ipairs(s) do h = (h * 31 + c) % 1000003 end
    check = (check + h * ((i - 1) % 7 + 1)) % 1000003
  end
end
print("queens n=" .. N .. " solutions=" .. total .. " check=" .. check)
