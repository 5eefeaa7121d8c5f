#!/usr/bin/env bash
# Times each benchmark with corvane, the reference shell, lua5.4 and LuaJIT's interpreter
# (luajit -joff) in one interleaved run, checks the checksum lines, and prints a Markdown table of
# median CPU times (user + system) and the ratios
# (corvane / each of the others; below 1 corvane is faster). Then the peak memory of
# 10^6 class instances, closures, empty tables and 4-field tables (bench/memory), for corvane
# and the reference.
#
#   bench/run_bench.sh PATH/TO/corvane [NAME ...]
#
# Builds nothing. Environment: LUA (default lua5.4), LUAJIT (default luajit, run with -joff; it
# reads NAME.jit.lua where one exists, for programs that use Lua 5.4's //), REFERENCE (default
# ../shared/oracle/reference-shell beside the repository; "none" leaves it out), RUNS (default 7),
# WARMUP (default 1), MEMORY (default 1; 0 skips the memory part), PIN (a CPU number: every run
# is bound to that CPU with taskset, so that the programs share one core's conditions),
# CACHEGRIND (1: after the timed rounds, one run of each program and benchmark under
# valgrind --tool=cachegrind gives its instruction count, printed beside the times;
# CACHEGRIND_JOBS of these run at once, default 1; CACHEGRIND_TIMEOUT seconds each, default 900,
# leaves the count out when it runs longer).
#
# Interleaved: every round runs each benchmark once with each program (the order of the programs
# turns from round to round), so that load from elsewhere on the machine hits all of them alike.
set -euo pipefail

usage() { echo "usage: $0 PATH/TO/corvane [benchmark ...]" >&2; exit 2; }
[[ $# -ge 1 ]] || usage
corvane=$(realpath "$1") || usage
shift
[[ -x $corvane ]] || { echo "not an executable: $corvane" >&2; exit 2; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
reference=${REFERENCE:-$here/../../shared/oracle/reference-shell}
[[ $reference == none || -x $reference ]] || { echo "note: no reference shell at $reference" >&2; reference=none; }
lua=${LUA:-lua5.4}
command -v "$lua" >/dev/null 2>&1 || { echo "note: $lua not found, Lua columns left empty" >&2; lua=none; }
luajit=${LUAJIT:-luajit}
[[ $luajit == none ]] || command -v "$luajit" >/dev/null 2>&1 || { echo "note: $luajit not found, its columns left out" >&2; luajit=none; }
cachegrind=${CACHEGRIND:-0}
[[ $cachegrind != 1 ]] || command -v valgrind >/dev/null 2>&1 || { echo "CACHEGRIND=1 needs valgrind" >&2; exit 2; }

pin=${PIN:-}
[[ -z $pin ]] || command -v taskset >/dev/null 2>&1 || { echo "PIN needs taskset (util-linux)" >&2; exit 2; }

exec python3 - "$here" "$corvane" "$reference" "$lua" "${RUNS:-7}" "${WARMUP:-1}" "${MEMORY:-1}" "$pin" \
  "$luajit" "$cachegrind" "${CACHEGRIND_JOBS:-1}" "${CACHEGRIND_TIMEOUT:-900}" "$@" <<'PY'
import math, os, re, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

here, corvane, reference, lua, runs, warmup, memory, pin = sys.argv[1:9]
luajit, cachegrind, cg_jobs, cg_timeout = sys.argv[9:13]
runs, warmup, cg_jobs, cg_timeout = int(runs), int(warmup), int(cg_jobs), float(cg_timeout)
names = sys.argv[13:] or sorted(f[:-4] for f in os.listdir(here) if f.endswith(".nut"))
# the benchmarks of the original suite (../shared/bench); the others were added here
suite = ["arrays", "closures", "fib", "generators", "loops", "methods", "spectral", "strings", "tables"]
# the workloads of the kind scripts bring (sorting with a comparator, pipelines, dispatch, ...)
workloads = ["dispatch", "intkeys", "json", "mapfilter", "oop", "queens", "sort_cmp"]
for n in names:
    if not os.path.isfile(os.path.join(here, n + ".nut")):
        sys.exit(f"no benchmark {n}")

# (column, command, script suffixes (the first that exists), framed output)
progs = [("corvane", [corvane], [".nut"], True)]
if reference != "none":
    progs.append(("reference", [reference], [".nut"], True))
if lua != "none":
    progs.append((os.path.basename(lua), [lua], [".lua"], False))
if luajit != "none":
    progs.append((os.path.basename(luajit) + " -joff", [luajit, "-joff"], [".jit.lua", ".lua"], False))

def script(p, n):
    for ext in p[2]:
        if os.path.isfile(os.path.join(here, n + ext)):
            return n + ext
    return None

def script_output(data, framed):
    # the script's own output, without the shell's framing (screen clear before, prompt after)
    data = data.replace(b"\r\n", b"\n")
    if framed:
        if data.startswith(b"\x1b[2J\x1b[H"):
            data = data[7:]
        cut = data.find(b"\n\nSQ>:")
        if cut >= 0:
            data = data[:cut]
    return data.decode("utf-8", "replace")

def run(cmd, cwd):
    # CPU time (user + system: less disturbed than wall time by other load on the machine),
    # peak resident memory (KiB) and output of one run
    if pin:
        cmd = ["taskset", "-c", pin] + cmd
    p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = status
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss, out

def median(v):
    v = sorted(v)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2

def check(name, out):
    path = os.path.join(here, name + ".expected")
    if not os.path.isfile(path):
        return "-"
    with open(path) as f:
        want = f.readline().rstrip("\n")
    return "ok" if want in out.split("\n") else "WRONG"

present = [(p, n) for n in names for p in progs if script(p, n)]
times = {(p[0], n): [] for p, n in present}
checks = {}
for r in range(warmup + runs):
    order = progs[r % len(progs):] + progs[:r % len(progs)]
    for n in names:
        for p in order:
            if (p, n) not in present:
                continue
            t, _, out = run(p[1] + [script(p, n)], here)
            if r == 0:
                checks[(p[0], n)] = check(n, script_output(out, p[3]))
            if r >= warmup:
                times[(p[0], n)].append(t)

def instructions(p, n):
    # machine instructions of one run (cachegrind's I refs); None when valgrind fails or times out
    cmd = ["valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null"]
    try:
        r = subprocess.run(cmd + p[1] + [script(p, n)], cwd=here, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=cg_timeout)
    except subprocess.TimeoutExpired:
        return None
    m = re.search(rb"I\s+refs:\s+([\d,]+)", r.stderr)
    return int(m.group(1).replace(b",", b"")) if m else None

counts = {}
if cachegrind == "1":
    with ThreadPoolExecutor(max_workers=max(1, cg_jobs)) as pool:
        jobs = {(p[0], n): pool.submit(instructions, p, n) for p, n in present}
        counts = {k: f.result() for k, f in jobs.items()}

def med(p, n):
    return median(times[(p, n)]) if times.get((p, n)) else None

def ratio(a, b):
    return a / b if a is not None and b else None

def fmt(v, f):
    return "" if v is None else f % v

cols = [p[0] for p in progs]
head = "| benchmark | " + " | ".join(c + " (s)" for c in cols)
rat = [c for c in cols[1:]]
head += "".join(f" | / {c}" for c in rat) + " | spread | checks |"
icols = cols if counts else []
head += "".join(f" {c} (M instr) |" for c in icols)
print(head)
print("|---|" + "---:|" * (len(cols) + len(rat) + 1) + ":-:|" + "---:|" * len(icols))
gm = {c: {"suite": [], "all": [], "workloads": []} for c in rat}
for n in names:
    row = [n] + [fmt(med(c, n), "%.3f") for c in cols]
    for c in rat:
        q = ratio(med("corvane", n), med(c, n))
        row.append(fmt(q, "%.2f"))
        if q and n != "empty":
            gm[c]["all"].append(q)
            if n in suite:
                gm[c]["suite"].append(q)
            if n in workloads:
                gm[c]["workloads"].append(q)
    # the spread between runs: (slowest - fastest) / median, the largest over the programs
    sp = [(max(v) - min(v)) / median(v) for (c, m), v in times.items() if m == n and v]
    row.append(fmt(max(sp) * 100 if sp else None, "%.0f%%"))
    row.append(" ".join(checks.get((c, n), "") for c in cols if (c, n) in checks))
    for c in icols:
        k = counts.get((c, n))
        row.append("" if k is None else f"{k / 1e6:.2f}" if k < 1e7 else f"{k / 1e6:,.0f}")
    print("| " + " | ".join(row) + " |")

def geo(v):
    return math.exp(sum(math.log(x) for x in v) / len(v)) if v else None

print()
for c in rat:
    s, a, w = geo(gm[c]["suite"]), geo(gm[c]["all"]), geo(gm[c]["workloads"])
    print(f"Geometric mean of corvane / {c}: {fmt(s, '%.2f')} over the original suite "
          f"({len(gm[c]['suite'])} benchmarks), {fmt(a, '%.2f')} over all but empty"
          + (f", {fmt(w, '%.2f')} over the workloads ({len(gm[c]['workloads'])})" if w else ""))
print(f"Medians of {runs} interleaved runs after {warmup} warm-up"
      + (f", every run on CPU {pin}" if pin else "") + "; checks: " + ", ".join(cols))

if memory == "1":
    # bytes per object: peak memory with 10^6 of them, less the same loop storing integers
    mdir = os.path.join(here, "memory")
    mprogs = [p for p in progs if p[3]]
    print()
    print("| 10^6 of | " + " | ".join(p[0] + " (bytes each)" for p in mprogs) + " |")
    print("|---|" + "---:|" * len(mprogs))
    peak = {}
    for r in range(3):
        for p in mprogs:
            for s in ("base", "instances", "closures", "tables", "tables4"):
                peak.setdefault((p[0], s), []).append(run(p[1] + [s + ".nut"], mdir)[1])
    for s, what in (("instances", "instances (class, two fields)"), ("closures", "closures (one free variable)"),
                    ("tables", "empty tables"), ("tables4", "tables with four fields")):
        row = [what]
        for p in mprogs:
            row.append("%.1f" % ((median(peak[(p[0], s)]) - median(peak[(p[0], "base")])) * 1024 / 1e6))
        print("| " + " | ".join(row) + " |")
PY
