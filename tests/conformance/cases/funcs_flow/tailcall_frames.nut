// Tail calls take the frame over: deep chains need no stack, the callee's registers start
// null whether its frame is larger or smaller, and what the caller held is released.
function count(n, acc) { if (n == 0) return acc; return count(n - 1, acc + 1); }
print(count(300000, 0) + "\n");

function big(a) { local x, y, z; local w = [x, y, z]; return a + ":" + w.len() + (x == null) + (z == null); }
function small(a) { return big(a + 1); }
function wide(a) { local p = a * 2, q = p + 1, r = q + 1, s = r + 1; return tiny(s); }
function tiny(v) { local u; return v + "," + (u == null); }
print(small(1) + " " + wide(1) + "\n");

local w = null;
function dropper() { local o = {}; w = o.weakref(); return after(); }
function after() { return w.ref() == null ? "released" : "held"; }
print(dropper() + " " + (w.ref() == null) + "\n");

// mutual recursion through tail calls, with a change of argument count
function even(n) { if (n == 0) return true; return odd(n - 1, 0); }
function odd(n, unused) { if (n == 0) return false; return even(n - 1); }
print(even(100001) + " " + even(100000) + "\n");
