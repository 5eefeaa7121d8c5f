// String keys with bytes above 0x7F: their hash depends on whether the platform's char is
// signed, and long keys on the hash's width.
function keys(t) {
  local s = "";
  foreach (k, v in t) s += v + " ";
  return s;
}
local t = {};
local words = ["caf\xe9", "na\xefve", "\xfc\xfc", "\xa0", "\xff\xfe\xfd", "plain", "\x80x", "x\x80",
               "end\xf0", "a_long_key_with_a_high_byte_\xe4_inside", "another_long_key_with_\xb5"];
foreach (i, w in words) t[w] <- i;
print(keys(t) + "\n");
local u = {};
for (local i = 0; i < 24; i++) u["entry_" + i + "\xc3\xa9"] <- i;
print(keys(u) + "\n");
