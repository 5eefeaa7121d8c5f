// <=> on the 64-bit extremes
local big = 9223372036854775807, small = -9223372036854775807 - 1;
print((big <=> small) + " " + (small <=> big) + " " + (big <=> big) + "\n");
