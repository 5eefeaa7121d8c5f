// collectgarbage() counts a captured local's cell once no closure holds it while the function still
// runs; the cell stays usable and is counted again only after a closure held it at a collection.
function two_by_one() {
    local a = 1, b = 2;
    local f = function() { return a + b; };
    f = null;
    print("two locals, one dead closure: " + collectgarbage() + "\n");
    local g = function() { return a; };
    g = null;
    print("first again: " + collectgarbage() + "\n");
    local h = function() { return b; };
    h = null;
    print("second again: " + collectgarbage() + "\n");
    a = 10;
    local k = function() { return a + b; };
    print("still usable: " + k() + "\n");
}
two_by_one();
print("after return: " + collectgarbage() + "\n");

function alive_then_dead() {
    local a = 1;
    local f = function() { return a; };
    print("closure alive: " + collectgarbage() + "\n");
    f = null;
    print("closure dead: " + collectgarbage() + " then " + collectgarbage() + "\n");
    local g = function() { return a; };
    print("held again: " + collectgarbage() + "\n");
    g = null;
    print("dead again: " + collectgarbage() + "\n");
    return a;
}
print("returned " + alive_then_dead() + "\n");
