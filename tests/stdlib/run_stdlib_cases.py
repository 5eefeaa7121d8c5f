#!/usr/bin/env python3
"""Runs the standard library cases through stdrun and compares what they print.

Each case is cases/MODULE/NAME.nut with NAME.out, the output recorded with the reference's
stdlib runner (record_case.sh). The case runs as `stdrun NAME.nut` inside its module folder,
with STDRUN_TEST_VAR=corvane in its environment; its standard output is compared byte for byte.
Names say where a case cannot run: `_int64` (output of 64-bit integers: not on 32-bit
targets), `_glibc` (the C library's rand, RAND_MAX or system() status: not on Windows), `_nan`
(NaN results, "-nan" on x86 Linux: not on ARM, whose NaN is positive, nor on Windows, which
prints it "nan").

Standard library only.
"""

import argparse
import difflib
import fnmatch
import os
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("stdrun")
    ap.add_argument("filters", nargs="*", help="MODULE/NAME patterns")
    ap.add_argument("--emulator", action="append", default=[])
    ap.add_argument("--skip-int64", action="store_true")
    ap.add_argument("--windows", action="store_true")
    ap.add_argument("--arm", action="store_true")
    ap.add_argument("--timeout", type=float, default=60)
    opts = ap.parse_intermixed_args()

    root = os.path.join(HERE, "cases")
    failed, ran, skipped = [], 0, 0
    for module in sorted(os.listdir(root)):
        folder = os.path.join(root, module)
        if not os.path.isdir(folder):
            continue
        for entry in sorted(os.listdir(folder)):
            if not entry.endswith(".nut"):
                continue
            name = entry[:-4]
            cid = module + "/" + name
            if opts.filters and not any(fnmatch.fnmatchcase(cid, f) for f in opts.filters):
                continue
            expected_path = os.path.join(folder, name + ".out")
            if not os.path.exists(expected_path):
                continue
            if ((opts.skip_int64 and "_int64" in name) or (opts.windows and "_glibc" in name)
                    or ((opts.arm or opts.windows) and "_nan" in name)):
                skipped += 1
                continue
            with open(expected_path, "rb") as f:
                expected = f.read()
            env = dict(os.environ, STDRUN_TEST_VAR="corvane")
            cmd = opts.emulator + [os.path.abspath(opts.stdrun), entry]
            try:
                p = subprocess.run(cmd, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=opts.timeout, env=env)
                got = p.stdout
                if opts.windows:
                    got = got.replace(b"\r\n", b"\n")
                problem = None if got == expected else "output differs"
                if p.returncode != 0:
                    problem = "exit status %d" % p.returncode
            except subprocess.TimeoutExpired:
                problem, got = "timed out", b""
            ran += 1
            if problem:
                failed.append(cid)
                print("FAIL %s: %s (%s)" % (cid, problem, " ".join(shlex.quote(c) for c in cmd)))
                diff = difflib.unified_diff(expected.decode("latin-1").splitlines(), got.decode("latin-1").splitlines(),
                                            "expected", "got", lineterm="", n=2)
                for i, line in enumerate(diff):
                    if i > 80:
                        print("...")
                        break
                    print(line)
    print("%d cases run, %d failed, %d skipped" % (ran, len(failed), skipped))
    return 1 if failed or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
