// collectgarbage() counts a captured local's cell once no closure holds it while the function still
// runs; the cell stays usable and is counted again only after a closure held it at a collection.
function two_closures() {
    local a = 1, b = 2;
    local f = function() { return a; };
    local g = function() { return b; };
    g = null;
    print("second dead: " + collectgarbage() + "\n");
    f = null;
    print("first dead: " + collectgarbage() + "\n");
    a = 5;
    local h = function() { return a + b; };
    print("still usable: " + h() + "\n");
}
two_closures();

function three_locals() {
    local a = 1, b = 2, c = 3;
    local f = function() { return a + b + c; };
    f = null;
    print("three locals: " + collectgarbage() + "\n");
}
three_locals();
