function ok(a, b) { return a }

function bad(a, b c) {}
