// A hook set while calls run sees the calls made after it (also from the frame that set it),
// and none once it is removed.
local seen = [];
function g(x) { return x + 1; }
function hook(t, s, l, f) { if (t == 'c') seen.append(f); }
local a = g(1);
setdebughook(hook);
local b = g(a);
setdebughook(null);
local c = g(b);
function setter(n) {
  setdebughook(hook);
  local r = g(n);
  setdebughook(null);
  return g(r);
}
local d = setter(c);
print(seen.len() + " " + seen.reduce(@(p, q) p + "," + q) + " " + d + "\n");
