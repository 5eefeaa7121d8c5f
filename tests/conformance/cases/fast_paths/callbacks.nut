// natives calling scripts: sort comparators, map/filter/reduce/apply callbacks of every kind,
// errors inside them, callbacks that change the array, deep nesting through callbacks
local a = [5, 3, 9, 1, 7];
a.sort(function(x, y) { return x <=> y; }); print(a.len() + " " + a[0] + a[4] + "\n");
a.sort(@(x, y) y - x); foreach (v in a) print(v + " "); print("\n");
// a float result, a native comparator, a class as callback, a table with _call
a.sort(function(x, y) { return (x - y) * 0.5; }); foreach (v in a) print(v + " "); print("\n");
try { a.sort(print); } catch (e) { print("native cmp: " + e + "\n"); }
class K { v = 0; constructor(x) { v = x * 2; } }
try { foreach (o in a.map(K)) print(o.v + " "); print("\n"); } catch (e) { print("class: " + e + "\n"); }
local d = { count = 0 };
d.setdelegate({ _call = function(self, x) { count++; return x + 100; } });
try { foreach (v in a.map(d)) print(v + " "); print(d.count + "\n"); } catch (e) { print("table call: " + e + "\n"); }
// errors inside a callback stop the walk and keep their message and position
try { a.map(function(x) { if (x == 7) throw "seven"; return x; }); } catch (e) { print("thrown: " + e + "\n"); }
try { a.filter(function(i, x) { return x.nothere; }); } catch (e) { print("index: " + e + "\n"); }
try { a.sort(function(x, y) { return "s"; }); } catch (e) { print("result: " + e + "\n"); }
try { a.reduce(function(p, x) { return p + z; }); } catch (e) { print("reduce: " + e + "\n"); }
// wrong argument counts
try { a.map(function() { return 1; }); } catch (e) { print("args: " + e + "\n"); }
try { a.map(function(x, y) { return 1; }); } catch (e) { print("args2: " + e + "\n"); }
foreach (v in a.map(function(x, y = 3) { return x + y; })) print(v + " "); print("\n");
foreach (v in a.map(function(...) { return vargv.len(); })) print(v + " "); print("\n");
// a generator function as callback
foreach (g in a.map(function(x) { yield x; })) print(typeof g + " "); print("\n");
// callbacks that shrink or grow the array
local b = [1, 2, 3, 4, 5, 6];
print(b.map(function(x) { if (b.len() > 3) b.pop(); return x * 10; }).len() + " " + b.len() + "\n");
local c = [1, 2, 3];
c.apply(function(x) { c.push(x); return x + 1; }); foreach (v in c) print(v + " "); print("\n");
// nesting: a callback that sorts, whose comparator maps
local outer = [[3, 1, 2], [9, 8], [5]];
outer.sort(function(x, y) { return x.map(@(v) v).len() <=> y.map(@(v) v).len(); });
foreach (r in outer) print(r.len() + " "); print("\n");
// this inside callbacks
local arr = [1, 2];
arr.map(function(x) { print(typeof this + " "); return x; }); print("\n");
arr.sort(function(x, y) { print(typeof this + " "); return x <=> y; }); print("\n");
// deep recursion through a native
function deep(n) { return n == 0 ? 0 : [n].map(@(x) deep(x - 1))[0] + 1; }
print(deep(50) + "\n");
