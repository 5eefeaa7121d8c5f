// ++x and --x on a local step it in place and stand for the local itself: the value is read
// where it is used, after whatever the rest of the expression did to the local.
local q = 1;
local r = ++q + q++;
print(r + " " + q + "\n");
local p = 1;
local s = ++p + (p = 10);
print(s + " " + p + "\n");
local k = 1;
print((++k) + (++k) + "\n");
local m = 1;
local arr = [++m, m++, ++m, --m];
print(arr[0] + " " + arr[1] + " " + arr[2] + " " + arr[3] + " " + m + "\n");
local z = 1;
local y = ++z;
z = 7;
print(y + " " + z + "\n");
local f = function(a, b) { return a * 10 + b; };
local w = 1;
print(f(++w, w++) + " " + w + "\n");
function outer() { local o = 1; return function() { return ++o + o; }; }
print(outer()() + "\n");
local t = {x = 1};
print(++t.x + t.x++ + t.x + "\n");
local n = 0;
for (local i = 0; i < 5; ++i) n += i;
print(n + "\n");
foreach (src in ["local q = 5; return ++ ++q;", "local q = 1; ++q = 5;", "local q = 1; delete ++q;"]) {
    local text;
    try { text = typeof compilestring(src); } catch (e) { text = e; }
    print(src + " -> " + text + "\n");
}
