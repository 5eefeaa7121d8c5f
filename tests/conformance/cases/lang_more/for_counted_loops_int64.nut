// counted for loops at the ends of the integers: the counter wraps as i++ wraps
local s = ""
for (local i = 9223372036854775805; i > 0; i++) s += i + " "
print(s + "\n")
s = ""
for (local i = -9223372036854775806; i < 0; i -= 3) s += i + " "
print(s + "\n")
s = 0
for (local i = 9223372036854775800; i <= 9223372036854775807 && s < 20; i++) s++
print(s + "\n")
