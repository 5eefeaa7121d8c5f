// Float keys hash as their value truncated toward zero; out of the integer range that is what the
// platform's conversion gives (x86: the lowest integer; 32-bit ARM saturates), and 3e9 only fits 64 bits.
local t = {};
foreach (k in [1e30, -1e30, 0.5, 1.0, 2.5, 3.7, 1e20, -1e20, 7.0]) t[k] <- 1;
local s = ""; foreach (k, v in t) s += k + " "; print(s + "\n");
local u = {};
foreach (k in [3e9, -3e9, 4e9, 1.0, 2.0, 3.0]) u[k] <- 1;
s = ""; foreach (k, v in u) s += k + " "; print(s + "\n");
