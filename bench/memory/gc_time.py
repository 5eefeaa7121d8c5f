#!/usr/bin/env python3
"""Collection time per live object: runs memory/gc.nut with N live objects and K collections,
less the same run with none (CPU time, median of RUNS), for N = 10^4, 10^5, 10^6.

    bench/memory/gc_time.py PATH/TO/SHELL [PATH/TO/OTHER_SHELL ...]
"""
import os, statistics, sys, tempfile

here = os.path.dirname(os.path.abspath(__file__))
runs = int(os.environ.get("RUNS", "5"))
tmp = tempfile.mkdtemp()


def script(n, k):
    # a copy of gc.nut with other sizes (the shell passes no arguments to a script)
    with open(os.path.join(here, "gc.nut")) as f:
        text = f.read()
    text = text.replace("local N = 100000;", f"local N = {n};").replace("local K = 10;", f"local K = {k};")
    path = os.path.join(tmp, f"gc_{n}_{k}.nut")
    with open(path, "w") as f:
        f.write(text)
    return path


def cpu(cmd):
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_RDWR)
        os.dup2(fd, 0); os.dup2(fd, 1); os.dup2(fd, 2)
        os.chdir(here)
        os.execv(cmd[0], cmd)
    _, _, ru = os.wait4(pid, 0)
    return ru.ru_utime + ru.ru_stime


print("| shell | N | ns per live object per collection |")
print("|---|---:|---:|")
for shell in sys.argv[1:]:
    shell = os.path.abspath(shell)
    for n in (10**4, 10**5, 10**6):
        k = max(3, 10**7 // n)  # about 10^7 objects marked in all
        base, full = [], []
        for _ in range(runs):
            base.append(cpu([shell, script(n, 0)]))
            full.append(cpu([shell, script(n, k)]))
        ns = (statistics.median(full) - statistics.median(base)) / (n * k) * 1e9
        print(f"| {os.path.basename(shell)} | {n} | {ns:.1f} |")
