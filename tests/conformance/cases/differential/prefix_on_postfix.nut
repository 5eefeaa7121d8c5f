// A prefix ++/-- around a postfix step (++x++, --x++): the postfix step changes the variable; on a
// local or parameter the prefix step then applies to the value the postfix step left, on a free
// variable it applies to the variable again.
local x = 1;
local y = ++x++;
print("local ++x++: " + x + " " + y + "\n");
x = 5; y = --x++;
print("local --x++: " + x + " " + y + "\n");
x = 5; y = ++x--;
print("local ++x--: " + x + " " + y + "\n");
x = 5; y = --x--;
print("local --x--: " + x + " " + y + "\n");
x = 1; y = ++x++ + x;
print("then x: " + x + " " + y + "\n");
x = 1; local z = 100; y = z + ++x++ * 10;
print("right operand: " + x + " " + y + "\n");
x = 1; y = [7, ++x++, x, -++x++, typeof ++x++];
print("array: " + x + " " + y[0] + " " + y[1] + " " + y[2] + " " + y[3] + " " + y[4] + "\n");
x = 1; y = ++x++ ? "yes" : "no";
print("condition: " + x + " " + y + "\n");
local s = "a"; y = ++s++;
print("string: " + s + " " + y + "\n");
local n = 0;
for (local i = 0; i < 6; ++i++) n++;
print("loop step: " + n + "\n");
function param(p) { local r = --p++; return p + " " + r; }
print("parameter: " + param(5) + "\n");

// On a free variable (standalone: the reference's result is not sound where a value is already
// waiting on the stack, e.g. "z + ++x++").
local o = 1;
local inc = function() { return ++o++; };
local r = inc();
print("outer ++o++: " + r + " " + o + "\n");
local dec = function() { local v = --o++; return v; };
r = dec();
print("outer --o++: " + r + " " + o + "\n");
local both = function() { local v = --o--; return v; };
r = both();
print("outer --o--: " + r + " " + o + "\n");
function maker(p) { return function() { local v = ++p--; return v + " " + p; }; }
print("captured parameter: " + maker(10)() + "\n");

// Through metamethods: each step calls _add once, the postfix step first.
class V {
    v = 0;
    constructor(a) { v = a; }
    function _add(d) { print("[" + v + (d < 0 ? "" : "+") + d + "]"); return V(v + d); }
    function twice() { return ++this++; }
}
local a = V(10);
local b = ++a++;
print(" local: " + a.v + " " + b.v + "\n");
local c = V(10);
local cf = function() { return --c++; };
local d = cf();
print(" outer: " + c.v + " " + d.v + "\n");
print(" this: " + V(3).twice().v + "\n");

// The postfix step of ++this++ fails first when 'this' has no _add.
try { print(compilestring("return ++this++;")() + "\n"); } catch (e) { print("error: " + e + "\n"); }
