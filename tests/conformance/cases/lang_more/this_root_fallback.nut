// Slots read, written, stepped and called on an explicit 'this' fall back to the root table
// like plain names do; other registers holding the same object do not.
g <- 5;
n <- 1;
function rootfn(a) { return "rootfn " + a + " this " + typeof this; }
local t = {
    function get() { return this.g; },
    function getk() { return this["g"]; },
    function getr(k) { return this[k]; },
    function set() { this.g = 7; return ::g; },
    function setmissing() { this.absent = 1; },
    function step() { this.n++; ++this.n; this.n += 10; return ::n; },
    function call() { return this.rootfn(1); },
    function callr(k) { return this[k](2); },
    function viaLocal() { local me = this; return me.g; },
    function hasit() { return "g" in this; }
};
print(t.get() + "\n");
print(t.getk() + "\n");
print(t.getr("g") + "\n");
print(t.set() + "\n");
try { t.setmissing(); } catch (e) print("setmissing: " + e + "\n");
print(t.step() + "\n");
print(t.call() + "\n");
print(t.callr("rootfn") + "\n");
try { print(t.viaLocal() + "\n"); } catch (e) print("viaLocal: " + e + "\n");
print(t.hasit() + "\n");
class C {
    x = 1;
    function m() { return this.g + this.x; }
    function c() { return this.rootfn(3); }
}
print(C().m() + "\n");
print(C().c() + "\n");
print(t.get.call({}) + "\n");
try { print(t.get.call({g = "own"}) + "\n"); } catch (e) print(e + "\n");
