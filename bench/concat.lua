-- concat: one string grown by 10^5 appends (s = s .. piece), then a few characters read back
local N = 100000
local pieces = {}
for c in ("abcdefghijklmnopqrstuvwxyz"):gmatch(".") do pieces[#pieces + 1] = c end

local s = ""
for i = 0, N - 1 do s = s .. pieces[i % 26 + 1] end

local check = 0
for i = 0, #s - 1, 997 do check = (check * 31 + s:byte(i + 1)) % 1000003 end
print("concat len=" .. #s .. " check=" .. check)
