#!/usr/bin/env python3
"""Times two corvane builds on the benchmarks, runs interleaved, and prints a Markdown table.

    bench/compare_bench.py BEFORE AFTER [NAME ...]     (RUNS, default 11)

Each round runs every benchmark once with each build, alternating which goes first, so that
drift on a shared machine hits both alike. The table gives the median user+system CPU time of
each build (less disturbed by other load than wall time), the change, and the spread of each
(half the distance between the 25th and 75th percentile, relative to the median) as the noise.
"""

import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def cpu_time(program, script):
    proc = subprocess.Popen([program, script], cwd=HERE, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(proc.pid, 0)
    return usage.ru_utime + usage.ru_stime


def spread(values):
    q = statistics.quantiles(values, n=4)
    return (q[2] - q[0]) / 2 / statistics.median(values)


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    builds = [os.path.abspath(p) for p in sys.argv[1:3]]
    names = sys.argv[3:] or sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".nut"))
    runs = int(os.environ.get("RUNS", "11"))
    times = {(n, b): [] for n in names for b in (0, 1)}
    for n in names:  # warm-up
        for b in (0, 1):
            cpu_time(builds[b], n + ".nut")
    start = time.time()
    for r in range(runs):
        for n in names:
            for b in ((0, 1) if r % 2 == 0 else (1, 0)):
                times[(n, b)].append(cpu_time(builds[b], n + ".nut"))
    print("| benchmark | before (s) | after (s) | change | noise before | noise after |")
    print("|---|---:|---:|---:|---:|---:|")
    for n in names:
        a, b = times[(n, 0)], times[(n, 1)]
        ma, mb = statistics.median(a), statistics.median(b)
        change = (mb - ma) / ma * 100 if ma > 0 else 0.0
        print(f"| {n} | {ma:.3f} | {mb:.3f} | {change:+.1f}% | ±{spread(a) * 100:.1f}% | ±{spread(b) * 100:.1f}% |")
    print(f"\nMedians of {runs} interleaved runs each (CPU time), {time.time() - start:.0f} s in all.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
