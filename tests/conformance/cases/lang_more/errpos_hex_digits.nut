local ok = 0xFFFF
local bad = 0x1234567890123456789 + 1
