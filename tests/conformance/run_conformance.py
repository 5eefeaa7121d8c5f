#!/usr/bin/env python3
"""Runs the conformance cases through corvane or corvane-arm and compares the script output.

Each case is AREA/NAME.nut with an optional NAME.in (standard input) and NAME.out (the exact
expected output). The program is started as `PROG NAME.nut` inside the case's folder. Its output
is framed: the screen-clearing sequence first, then the script's output, then the driver's own
text ("\\n\\nSQ>:" for corvane, "\\n\\nRun again? (Y/N) " for corvane-arm) and whatever follows
once input runs out. Only the script's output is compared, byte for byte.

Standard library only.
"""

import argparse
import concurrent.futures
import difflib
import fnmatch
import os
import re
import shlex
import signal
import subprocess
import sys
import threading
import time

CLEAR = b"\x1b[2J\x1b[H"
TRAILERS = {
    "corvane": b"\n\nSQ>:",
    "corvane-arm": b"\n\nRun again? (Y/N) ",
}
OUTPUT_CAP = 8 * 1024 * 1024  # a runaway program is stopped once it has written this much
DIFF_LINES = 120
RAND_CALL = re.compile(rb"\brand(Int|Float)\b")


class Case:
    def __init__(self, root, area, name):
        self.area = area
        self.name = name
        self.folder = os.path.join(root, area)
        self.id = area + "/" + name

    def path(self, ext):
        return os.path.join(self.folder, self.name + ext)

    def script(self):
        with open(self.path(".nut"), "rb") as f:
            return f.read()


def find_cases(root):
    cases = []
    for area in sorted(os.listdir(root)):
        folder = os.path.join(root, area)
        if not os.path.isdir(folder):
            continue
        for entry in sorted(os.listdir(folder)):
            if entry.endswith(".nut") and os.path.exists(os.path.join(folder, entry[:-4] + ".out")):
                cases.append(Case(root, area, entry[:-4]))
    return cases


def selected(case, filters):
    if not filters:
        return True
    return any(fnmatch.fnmatchcase(case.id, f) or f in case.id for f in filters)


def skip_reason(case, opts):
    for pat in opts.skip:
        if fnmatch.fnmatchcase(case.id, pat) or fnmatch.fnmatchcase(case.name, pat) or pat == case.name:
            return "skipped by --skip " + pat
    if opts.skip_rand and RAND_CALL.search(case.script()):
        return "uses randInt/randFloat"
    if opts.skip_int64 and ("int64" in case.name or b"_intsize_" in case.script()):
        return "depends on 64-bit integers"
    return None


def run_program(cmd, cwd, stdin_path, timeout):
    """Returns (stdout bytes, stderr bytes, exit code or None, note)."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        proc = subprocess.Popen(cmd, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True)
    finally:
        if stdin_path:
            stdin.close()
    out, err = bytearray(), bytearray()
    overflow = threading.Event()

    def pump(stream, buf, cap):
        while True:
            chunk = stream.read1(65536) if hasattr(stream, "read1") else stream.read(65536)
            if not chunk:
                break
            if len(buf) < cap:
                buf.extend(chunk[: cap - len(buf)])
            elif cap == OUTPUT_CAP:
                overflow.set()
                kill_group(proc)
                break
        stream.close()

    readers = [threading.Thread(target=pump, args=(proc.stdout, out, OUTPUT_CAP), daemon=True),
               threading.Thread(target=pump, args=(proc.stderr, err, 64 * 1024), daemon=True)]
    for r in readers:
        r.start()
    note = None
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        kill_group(proc)
        proc.wait()
        note = "timed out after %g s" % timeout
    for r in readers:
        r.join(timeout=5)
    if overflow.is_set():
        note = "stopped after writing more than %d bytes" % OUTPUT_CAP
    return bytes(out), bytes(err), (None if note else proc.returncode), note


def kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def normalise(data, windows):
    if windows:
        data = data.replace(b"\r\n", b"\n")
        # The console is cleared with CLS there: whatever it leaves in the output is dropped, and
        # so is the sequence that the Linux build writes (a script's own clear() in a recording).
        data = data.replace(CLEAR, b"").replace(b"\x0c", b"")
    return data


def script_output(raw, flavor, windows):
    """Splits the program's output into (script output, problem or None, passes(expected))."""
    body = normalise(raw, windows)
    problem = None
    if not windows:
        if body.startswith(CLEAR):
            body = body[len(CLEAR):]
        else:
            problem = "output does not start with the screen-clearing sequence"
    trailer = TRAILERS[flavor]
    cut = body.find(trailer)
    if cut < 0:
        problem = problem or "driver text %r not found after the script output" % trailer.decode()
        shown = body
    else:
        shown = body[:cut]
    return body, shown, problem


def show(b):
    return b.decode("utf-8", "backslashreplace").replace("\x1b", "\\x1b")


def unified_diff(expected, actual):
    lines = list(difflib.unified_diff(
        [show(l) for l in expected.splitlines(keepends=True)],
        [show(l) for l in actual.splitlines(keepends=True)],
        "expected", "actual", lineterm=""))
    text = []
    for line in lines[:DIFF_LINES]:
        if line.startswith(("---", "+++", "@@")):
            text.append(line + "\n")
        else:
            # Make a missing final newline visible.
            text.append(line if line.endswith("\n") else line + "\\ (no newline)\n")
    if len(lines) > DIFF_LINES:
        text.append("... %d more diff lines\n" % (len(lines) - DIFF_LINES))
    return "".join(text)


def check(case, opts):
    """Returns (ok, report text)."""
    with open(case.path(".out"), "rb") as f:
        expected = normalise(f.read(), opts.windows)
    stdin_path = case.path(".in") if os.path.exists(case.path(".in")) else None
    start = time.monotonic()
    raw, err, code, note = run_program(opts.command + [case.name + ".nut"], case.folder, stdin_path,
                                       opts.timeout)
    elapsed = time.monotonic() - start
    body, shown, problem = script_output(raw, opts.flavor, opts.windows)
    trailer = TRAILERS[opts.flavor]
    if problem is None and not body.startswith(expected + trailer):
        problem = "script output differs"
    if problem is None and note:
        problem = note
    if problem is None and code != 0:
        problem = "exit status %s" % code
    if problem is None:
        return True, "ok    %s (%.2f s)" % (case.id, elapsed)
    report = ["FAIL  %s: %s%s" % (case.id, problem, " (" + note + ")" if note and note != problem else "")]
    if code != 0 or err:
        report.append("exit status %s, standard error: %s" % (code, show(err[:500])))
    if shown != expected:
        report.append(unified_diff(expected, shown))
    if err.strip():
        report.append("stderr:\n" + show(err[:4000]))
    return False, "\n".join(report)


def emulator_words(values):
    """The words of the --emulator values; a value naming an existing file stays one word."""
    words = []
    for value in values:
        words += [value] if os.path.exists(value) else shlex.split(value)
    return words


def parse_args(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("program", help="path of corvane or corvane-arm")
    p.add_argument("filters", nargs="*",
                   help="cases to run: globs or substrings of AREA/NAME (default: all)")
    p.add_argument("--cases", default=os.path.join(here, "cases"), help="folder of the case areas")
    p.add_argument("--flavor", choices=sorted(TRAILERS), help="driver framing (default: from the program name)")
    p.add_argument("--emulator", action="append", default=[], metavar="CMD",
                   help="a command prefix that runs the program, split like a shell command line "
                        "('qemu-arm -L /usr/arm-linux-gnueabihf'); may be repeated, each adding words")
    p.add_argument("--windows", action="store_true",
                   help="Windows build: CR LF line ends, CLS instead of the ANSI sequence")
    p.add_argument("--skip", action="append", default=[], metavar="PATTERN",
                   help="case name or AREA/NAME glob that cannot run on this target")
    p.add_argument("--skip-rand", action="store_true", help="skip cases that call randInt/randFloat")
    p.add_argument("--skip-int64", action="store_true",
                   help="skip cases named *int64* or using _intsize_ (32-bit integer targets)")
    p.add_argument("--timeout", type=float, default=10.0, help="seconds per case (default 10)")
    p.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 2),
                   help="cases run at once (default: up to 4)")
    p.add_argument("-v", "--verbose", action="store_true", help="list passing cases too")
    opts = p.parse_intermixed_args(argv)
    program = os.path.abspath(opts.program)
    if not os.path.exists(program):
        p.error("program not found: " + opts.program)
    if opts.flavor is None:
        base = os.path.basename(program).lower()
        opts.flavor = "corvane-arm" if "corvane-arm" in base else "corvane"
    if not opts.windows and program.lower().endswith(".exe"):
        opts.windows = True
    opts.command = emulator_words(opts.emulator) + [program]
    return opts


def main(argv):
    opts = parse_args(argv)
    cases = [c for c in find_cases(opts.cases) if selected(c, opts.filters)]
    if not cases:
        print("no case matches", file=sys.stderr)
        return 2
    to_run, skipped = [], []
    for c in cases:
        reason = skip_reason(c, opts)
        (skipped if reason else to_run).append((c, reason))
    for c, reason in skipped:
        print("skip  %s (%s)" % (c.id, reason))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        results = list(pool.map(lambda cr: check(cr[0], opts), to_run))
    passed = 0
    failed = []
    for (c, _), (ok, report) in zip(to_run, results):
        if ok:
            passed += 1
            if opts.verbose:
                print(report)
        else:
            failed.append(c.id)
            print(report)
    if failed:
        print("failed: " + " ".join(failed))
    print("%d/%d passed%s" % (passed, len(to_run), ", %d skipped" % len(skipped) if skipped else ""))
    return 0 if not failed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
