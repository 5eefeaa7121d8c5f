// A generator resumed from a small frame goes above that frame's top, where the caller's
// dead registers may still hold values: they die there, weak references see them go.
class A {}
function gen() { local a = 1, b = 2, c = 3, d = 4, e = 5, f = 6; yield a; yield b; }
function many(a, b, c, d, e, f, g) {}
function state(w) { return w.ref() == null ? "gone" : "alive"; }

function resumeit(g) { resume g; }
local g = gen();
local w = null;
{
    local t = {};
    w = t.weakref();
    many(1, 2, 3, 4, 5, 6, t);
}
print("table in a dead register: " + state(w) + "\n");
resumeit(g);
print("after a resume above it: " + state(w) + "\n");

function loop(g) { foreach (v in g) break; }
g = gen();
{
    local i = A();
    w = i.weakref();
    many(1, 2, 3, 4, 5, 6, i);
}
print("instance in a dead register: " + state(w) + "\n");
loop(g);
print("after a foreach above it: " + state(w) + "\n");

function twice(g) { resume g; resume g; }
g = gen();
{
    local a = [1];
    w = a.weakref();
    many(1, 2, 3, 4, 5, 6, a);
}
twice(g);
print("array, after two resumes: " + state(w) + ", generator " + g.getstatus() + "\n");
