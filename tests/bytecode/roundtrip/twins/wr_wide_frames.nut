// Frames of more than 128 registers: call results land in registers the library reads as
// negative for script callees. local a0 = 0; declares the big frame (one line, so that lines stay put).
local a0 = 0;
function f(x) { return x * 2; }
function g() {
  local a0 = 0;
  local r = f(21);
  local t = { m = function(y) { return y + 1; } };
  local s = t.m(1);
  local n = "abc".len();
  local c = (f)(4);
  print(r + " " + s + " " + n + " " + c + " " + a0 + "\n");
}
g();
function h(x) { local a0 = 0; return f(x + a0); }
function hn(x) { local a0 = 0; return ("x" + x).len(); }
function hc(x) { local a0 = 0; return f; }
print(h(4) + " " + hn(12) + " " + hc(0)(5) + "\n");
function gen() { local a0 = 0; local k = f(3); yield k; yield f(k); }
foreach (v in gen()) print(v + " ");
print("\n");
class C { </ tag = "attr" /> v = 1; static w = 2; function get() { local a0 = 0; return f(this.v) + a0; } }
print(C.getattributes("v").tag + " " + C().get() + " " + C.w + "\n");
local o = 5;
function inco() { local a0 = 0; o++; ++o; local z = o++; return z + f(o); }
print(inco() + " " + o + "\n");
function comp() { local a0 = 0; local t = {v = 10}; t.v += f(2); t.v %= 3; t.v *= f(t.v); return t.v; }
print(comp() + "\n");
function deep(n) { local a0 = 0; if (n == 0) return a0; return deep(n - 1) + f(1); }
print(deep(5) + "\n");
try { (function() { local a0 = 0; local t = {v = 1}; t.v %= 0; })(); } catch (e) print(e + "\n");
function gl() { local a0 = 0; local ff = f; local x = 7; local rd = function() { return x + 1; }; x = rd(); local y = ff(x); return x + " " + y; }
print(gl() + "\n");
print(a0 + "\n");
