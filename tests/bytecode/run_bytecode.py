#!/usr/bin/env python3
"""Runs the compiled-script cases through corvane or corvane-arm.

cases/NAME.cnut (x86-64, 64-bit integers) or cases/NAME.arm.cnut (armhf, 32-bit integers, with
--arm) is run as `PROG FILE` inside cases/ with NAME.in (or the line "quit") on standard input;
the script's output (between the screen clear and the driver's own text, as in the conformance
runner) must equal NAME.out / NAME.arm.out byte for byte. The files were made and the outputs
recorded with the reference (cases/README.md).

Then every damaged file of the same width (cases/damaged/dNN_*.cnut) and every case file of the
other width must be refused: the program ends normally, prints one compile-error line naming the
file and nothing of the script, and goes on to its prompt. A file of the other width must say
which integer width it was written for.

Standard library only.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "conformance"))
from run_conformance import (CLEAR, TRAILERS, emulator_words, kill_group,  # noqa: E402
                             normalise, script_output as split_output, show)

OUTPUT_CAP = 4 * 1024 * 1024
REFUSAL = re.compile(rb"^(\S+) line = \(1\) column = \(1\) : error (.+)\n$")


def run_program(cmd, cwd, stdin_data, timeout):
    """Returns (stdout bytes, exit code or None, note)."""
    proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    out = bytearray()

    def pump():
        while True:
            chunk = proc.stdout.read1(65536)
            if not chunk:
                break
            if len(out) < OUTPUT_CAP:
                out.extend(chunk)
            else:
                kill_group(proc)
                break

    reader = threading.Thread(target=pump, daemon=True)
    reader.start()
    try:
        proc.stdin.write(stdin_data)
        proc.stdin.close()
    except BrokenPipeError:
        pass
    note = None
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        kill_group(proc)
        proc.wait()
        note = "timed out after %g s" % timeout
    reader.join(timeout=5)
    if len(out) >= OUTPUT_CAP:
        note = "stopped after writing %d bytes" % len(out)
    return bytes(out), (None if note else proc.returncode), note


def script_output(raw, opts):
    """(script output, problem or None)."""
    _, shown, problem = split_output(raw, opts.flavor, opts.windows)
    return shown, problem


def run_case(name, opts):
    ext = ".arm" if opts.arm else ""
    with open(os.path.join(opts.cases, name + ext + ".out"), "rb") as f:
        expected = normalise(f.read(), opts.windows)
    stdin_path = os.path.join(opts.cases, name + ".in")
    stdin = open(stdin_path, "rb").read() if os.path.exists(stdin_path) else b"quit\n"
    raw, code, note = run_program(opts.command + [name + ext + ".cnut"], opts.cases, stdin, opts.timeout)
    shown, problem = script_output(raw, opts)
    problem = problem or note or (None if code == 0 else "exit status %s" % code)
    if problem is None and shown != expected:
        problem = "script output differs"
    if problem is None:
        return True, "ok    %s" % name
    report = "FAIL  %s: %s" % (name, problem)
    if shown != expected:
        report += "\n--- expected\n%s\n--- actual\n%s" % (show(expected[:3000]), show(shown[:3000]))
    return False, report


def run_refused(folder, filename, opts, want=None):
    """A file that must be refused: no crash, one compile-error line, nothing of the script."""
    raw, code, note = run_program(opts.command + [filename], folder, b"quit\n", opts.timeout)
    shown, problem = script_output(raw, opts)
    problem = problem or note or (None if code == 0 else "exit status %s (crash?)" % code)
    label = os.path.relpath(os.path.join(folder, filename), opts.cases)
    if problem is None:
        m = REFUSAL.match(shown)
        if not m or m.group(1) != filename.encode():
            problem = "no refusal message naming the file"
        elif want is not None and want not in m.group(2):
            problem = "the message does not say %r" % want.decode()
        elif b"RAN" in shown or b"AN ERROR HAS OCCURED" in shown:
            problem = "part of the script ran"
    if problem is None:
        return True, "ok    %s: %s" % (label, show(shown.rstrip(b"\n")))
    return False, "FAIL  %s: %s\n%s" % (label, problem, show(shown[:2000]))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("program", help="path of corvane or corvane-arm")
    p.add_argument("--cases", default=os.path.join(here, "cases"))
    p.add_argument("--arm", action="store_true", help="the build has 32-bit integers: run the .arm.cnut files")
    p.add_argument("--flavor", choices=sorted(TRAILERS), help="driver framing (default: from the program name)")
    p.add_argument("--emulator", action="append", default=[], metavar="CMD",
                   help="a command prefix that runs the program; may be repeated")
    p.add_argument("--windows", action="store_true", help="Windows build: CR LF line ends, CLS")
    p.add_argument("--timeout", type=float, default=10.0, help="seconds per run (default 10)")
    p.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 2))
    p.add_argument("-v", "--verbose", action="store_true", help="list passing runs too")
    opts = p.parse_args(argv)
    opts.cases = os.path.abspath(opts.cases)
    program = os.path.abspath(opts.program)
    if not os.path.exists(program):
        p.error("program not found: " + opts.program)
    if opts.flavor is None:
        opts.flavor = "corvane-arm" if "corvane-arm" in os.path.basename(program).lower() else "corvane"
    if not opts.windows and program.lower().endswith(".exe"):
        opts.windows = True
    opts.command = emulator_words(opts.emulator) + [program]

    names = sorted(f[:-5] for f in os.listdir(opts.cases)
                   if f.endswith(".cnut") and not f.endswith(".arm.cnut"))
    own, other = (".arm.cnut", ".cnut") if opts.arm else (".cnut", ".arm.cnut")
    damaged_dir = os.path.join(opts.cases, "damaged")
    damaged = [] if not os.path.isdir(damaged_dir) else sorted(f for f in os.listdir(damaged_dir)
                     if re.match(r"d\d\d_", f) and f.endswith(own) and (opts.arm or not f.endswith(".arm.cnut")))
    # the other width's files: the message names the width they were written for
    other_bits = b"64-bit integers" if opts.arm else b"32-bit integers"
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as ex:
        for n in names:
            jobs.append(ex.submit(run_case, n, opts))
        for d in damaged:
            jobs.append(ex.submit(run_refused, damaged_dir, d, opts))
        for n in names:
            jobs.append(ex.submit(run_refused, opts.cases, n + other, opts, b"written for " + other_bits))
        results = [j.result() for j in jobs]
    failed = [r for ok, r in results if not ok]
    for ok, r in results:
        if opts.verbose or not ok:
            print(r)
    print("%d cases, %d damaged files, %d files of the other width: %d passed, %d failed"
          % (len(names), len(damaged), len(names), len(results) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
