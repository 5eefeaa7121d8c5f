// A chain of 20,000 threads, all reachable, collected now and then.
local v = 0;
for (local i = 0; i < 20000; i++) {
    if (i % 2000 == 0) collectgarbage();
    v = [newthread(function(p, ...) { v = 0; yield v; return v; }), v, v, v];
}
print("threads made\n");
