// foreach over a class walks its members even when the class defines _nexti for its instances;
// foreach over an instance asks _nexti for each index and _get for each value.
class Counter {
    limit = 2;
    label = "c";
    function _nexti(prev) {
        ::print("nexti " + (prev == null ? "null" : prev) + "\n");
        if (prev == null) return 0;
        return prev + 1;
    }
    function _get(k) {
        if (k > limit) throw "past " + k;
        return "v" + k;
    }
}
class Sub extends Counter {
    extra = true;
}

foreach (cls in [Counter, Sub]) {
    local names = [];
    foreach (k, v in cls) names.append(k + ":" + typeof v);
    names.sort();
    print(names.len() + " members: " + names.reduce(@(a, b) a + " " + b) + "\n");
}
try {
    foreach (k, v in Sub()) print(k + " = " + v + "\n");
} catch (e) {
    print("stopped: " + e + "\n");
}
