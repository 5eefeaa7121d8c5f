// intkeys: tables filled with the integer keys 0..n-1 in order (n from 1 to 1000, and one of
//          10^5), read back in order several times, updated, and walked by foreach
local NT = 12000;     // small tables
local NMAX = 1000;   // their sizes run over 1..NMAX
local BIG = 100000;  // keys of the large table
local READS = 3;     // passes that read every key back

local sum = 0;
for (local j = 0; j < NT; j++) {
  local n = j % NMAX + 1;
  local t = {};
  for (local i = 0; i < n; i++) t[i] <- i * 3 + j;
  for (local p = 0; p < READS; p++)
    for (local i = 0; i < n; i++) sum = (sum + t[i]) % 1000003;
  for (local i = 0; i < n; i += 2) t[i] = t[i] + 1;
  foreach (k, v in t) sum = (sum + v - k) % 1000003;
}

local big = {};
for (local i = 0; i < BIG; i++) big[i] <- i;
for (local p = 0; p < READS; p++)
  for (local i = 0; i < BIG; i++) sum = (sum + big[i] * (p + 1)) % 1000003;
print("intkeys n=" + big.len() + " sum=" + sum + "\n");
