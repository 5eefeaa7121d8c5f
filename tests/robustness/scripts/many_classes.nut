// 200,000 throwaway classes, each with a method and an instance.
for (local i = 0; i < 200000; i++) {
    local C = class { x = 1; function get() { return x } }
    local c = C();
    c.get();
}
print("done\n");
