#!/usr/bin/env python3
"""Machine instructions per operation: each case runs a loop of N operations and the same loop
without them (or, for calls, two sizes of the same work) under valgrind's cachegrind, and prints
(I(work) - I(base)) / count for corvane, the reference shell, lua5.4 and luajit -joff.

    bench/percall/percall.py PATH/TO/corvane [--reference PATH] [--lua lua5.4] [--luajit luajit]
"""
import argparse, os, re, subprocess, sys, tempfile

N = 1000000

# name: (squirrel work, squirrel base, lua work, lua base, count); {N} is the loop size.
def loop_sq(body, setup=""):
    return f"{setup}\nlocal acc = 0;\nfor (local i = 0; i < {N}; i++) {{ {body} }}\nprint(acc + \"\\n\");\n"

def loop_lua(body, setup=""):
    return f"{setup}\nlocal acc = 0\nfor i = 0, {N} - 1 do {body} end\nprint(acc)\n"

SORT_SQ = """local n = {n}; local a = array(n);
local seed = 1; for (local i = 0; i < n; i++) {{ seed = seed * 16807 % 2147483647; a[i] = seed; }}
local calls = 0;
{sort}
print(a[0] + " " + calls + "\\n");
"""
SORT_LUA = """local n = {n}; local a = {{}}
local seed = 1; for i = 1, n do seed = seed * 16807 % 2147483647; a[i] = seed end
local calls = 0
{sort}
print(a[1], calls)
"""
FIB_SQ = "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\nprint(fib({k}) + \"\\n\");\n"
FIB_LUA = "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\nprint(fib({k}))\n"

def fib_calls(k):
    a, b = 1, 1  # calls(0) = calls(1) = 1
    for _ in range(k - 1):
        a, b = b, a + b + 1
    return b if k >= 1 else a

CASES = {
    # a script function called from a native: per comparison of sort with a script comparator
    "native_to_script": "sort",
    # a native method called from a script: a.len() / s:len()
    "script_to_native": (
        loop_sq("local v = a.len();", "local a = [1, 2, 3];"), loop_sq("local v = 3;", "local a = [1, 2, 3];"),
        loop_lua("local v = s:len()", "local s = 'abc'"), loop_lua("local v = 3", "local s = 'abc'")),
    "global_read": (
        loop_sq("local v = g;", "g <- 1;"), loop_sq("local v = 1;", "g <- 1;"),
        loop_lua("local v = g", "g = 1"), loop_lua("local v = 1", "g = 1")),
    "field_read": (
        loop_sq("local v = t.x;", "local t = {x = 1, y = 2, z = 3};"), loop_sq("local v = 1;", "local t = {x = 1, y = 2, z = 3};"),
        loop_lua("local v = t.x", "local t = {x = 1, y = 2, z = 3}"), loop_lua("local v = 1", "local t = {x = 1, y = 2, z = 3}")),
    "fib_call": "fib",
}

def instructions(cmd, script, suffix):
    with tempfile.NamedTemporaryFile("w", suffix=suffix, delete=False) as f:
        f.write(script)
        path = f.name
    try:
        r = subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null"]
                           + cmd + [path], capture_output=True, text=True, timeout=900, stdin=subprocess.DEVNULL)
        m = re.search(r"I\s+refs:\s+([\d,]+)", r.stderr)
        if not m:
            raise RuntimeError(f"no count for {cmd}: {r.stderr[-300:]}")
        return int(m.group(1).replace(",", "")), r.stdout
    finally:
        os.unlink(path)

def per_op(name, prog, lua):
    suffix = ".lua" if lua else ".nut"
    case = CASES[name]
    if case == "fib":
        k1, k2 = 20, 25
        src = FIB_LUA if lua else FIB_SQ
        i1, _ = instructions(prog, src.replace("{k}", str(k1)), suffix)
        i2, _ = instructions(prog, src.replace("{k}", str(k2)), suffix)
        return (i2 - i1) / (fib_calls(k2) - fib_calls(k1))
    if case == "sort":
        src = SORT_LUA if lua else SORT_SQ
        if lua:
            counted = "table.sort(a, function(x, y) calls = calls + 1; return x < y end)"
            plain = "table.sort(a, function(x, y) return x < y end)"
        else:
            counted = "a.sort(function(x, y) { calls++; return x <=> y; });"
            plain = "a.sort(function(x, y) { return x <=> y; });"
        n = 100000
        _, out = instructions(prog, src.format(n=n, sort=counted), suffix)
        calls = int(re.findall(r"(-?\d+)[ \t]+(\d+)", out)[-1][1])
        i1, _ = instructions(prog, src.format(n=n, sort=""), suffix)
        i2, _ = instructions(prog, src.format(n=n, sort=plain), suffix)
        return (i2 - i1) / calls
    work, base = (case[2], case[3]) if lua else (case[0], case[1])
    i1, _ = instructions(prog, base, suffix)
    i2, _ = instructions(prog, work, suffix)
    return (i2 - i1) / N

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("corvane")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--reference", default=os.path.join(here, "../../../shared/oracle/reference-shell"))
    ap.add_argument("--lua", default="lua5.4")
    ap.add_argument("--luajit", default="luajit")
    a = ap.parse_args()
    progs = [("corvane", [os.path.abspath(a.corvane)], False)]
    if a.reference != "none" and os.access(a.reference, os.X_OK):
        progs.append(("reference", [a.reference], False))
    if a.lua != "none":
        progs.append(("lua5.4", [a.lua], True))
    if a.luajit != "none":
        progs.append(("luajit -joff", [a.luajit, "-joff"], True))
    print("| per operation (instructions) | " + " | ".join(p[0] for p in progs) + " |")
    print("|---|" + "---:|" * len(progs))
    for name in CASES:
        vals = [per_op(name, cmd, lua) for _, cmd, lua in progs]
        print(f"| {name} | " + " | ".join(f"{v:,.0f}" for v in vals) + " |", flush=True)

if __name__ == "__main__":
    sys.exit(main())
