// collectgarbage() counts a captured local's cell once no closure holds it while the function still
// runs; the cell stays usable and is counted again only after a closure held it at a collection.
function returned() {
    local a = 7;
    local f = function() { return a; };
    f = null;
    print("before handing out: " + collectgarbage() + "\n");
    return function() { return a; };
}
local r = returned();
print("returned closure: " + r() + " " + collectgarbage() + "\n");

function nested() {
    local a = 1;
    local f = function() { local g = function() { return a; }; return g; };
    local g = f();
    f = null;
    print("inner closure alive: " + collectgarbage() + "\n");
    g = null;
    print("inner closure dead: " + collectgarbage() + "\n");
    local h = function() {
        local b = 2;
        local k = function() { return b; };
        k = null;
        print("in a nested call: " + collectgarbage() + "\n");
        return b;
    };
    h();
}
nested();
