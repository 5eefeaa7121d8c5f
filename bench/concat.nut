// concat: one string grown by 10^5 appends (s += piece), then a few characters read back
local N = 100000;
local pieces = [];
foreach (c in "abcdefghijklmnopqrstuvwxyz") pieces.push(c.tochar());

local s = "";
for (local i = 0; i < N; i++) s += pieces[i % 26];

local check = 0;
for (local i = 0; i < s.len(); i += 997) check = (check * 31 + s[i]) % 1000003;
print("concat len=" + s.len() + " check=" + check + "\n");
