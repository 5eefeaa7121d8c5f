// Run by the embedding example: uses the host's native and defines a function the host calls.
print("script loaded, host_scale(6, 7) = " + host_scale(6, 7) + "\n");

function describe(n) {
    return n + " doubled by the host is " + host_scale(n, 2);
}
