#!/usr/bin/env python3
"""Runs generated programs through corvane and the reference shell and compares their output.

Each program (generator.py, one per seed) is written as prog.nut into a fresh folder and run as
`PROG prog.nut` there by both programs; the screen clear before the script's output and the
"\\n\\nSQ>:" prompt after it are stripped as run_conformance.py does, and the rest is compared
byte for byte. A program that differs is reduced to a small script that still differs in the
same way, written to the output folder with both outputs.

Without the reference shell (or the emulator it needs) nothing runs: the tool prints
"skipped: no oracle" and exits with --skip-code (0 unless told otherwise).

Standard library only.
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "conformance"))

import generator  # noqa: E402
import reducer  # noqa: E402
from run_conformance import run_program, script_output, unified_diff  # noqa: E402

SCRIPT = "prog.nut"
# --hook: a debug hook set first prints every call and return (through errors too) with its line;
# --hook-lines: the program is compiled with debug information, so its line events show too.
HOOK_UNIT = ('setdebughook(function(t, s, l, fn) { print(t.tochar() + l + ":" + (fn == null ? "?" : fn) + " "); });')


def hooked(opts, src):
    """The script run for src: src itself, or src under a debug hook (see --hook, --hook-lines)."""
    if opts.hook_lines:
        return ("enabledebuginfo(true);\nlocal __prog = compilestring(@\"" + src.replace('"', '""') +
                "\", \"" + SCRIPT + "\");\nenabledebuginfo(false);\n" + HOOK_UNIT + "\n__prog();\n")
    if opts.hook:
        return HOOK_UNIT + "\n" + src
    return src
COMPILE_ERROR = re.compile(rb"^\S+ line = \(\d+\) column = \(\d+\) : error", re.M)
RUNTIME_ERROR = b"AN ERROR HAS OCCURED"
# Default texts of tables, functions, instances... carry an address: never part of a difference.
ADDRESS = re.compile(rb"\((\w+) : 0x[0-9A-Fa-fx]+\)")


class Outcome:
    def __init__(self, text, problem):
        self.text = text          # the script's output, framing stripped
        self.problem = problem    # None, or why the output is not a plain run (timeout, framing)

    def state(self):
        """What kind of run this was: kept equal while a program is reduced."""
        return (self.problem is not None, bool(COMPILE_ERROR.search(self.text)), RUNTIME_ERROR in self.text)


class Runner:
    def __init__(self, opts):
        self.opts = opts
        self.local = threading.local()
        self.dirs = []
        self.lock = threading.Lock()

    def folder(self):
        if not hasattr(self.local, "dir"):
            self.local.dir = tempfile.mkdtemp(prefix="corvane-diff-")
            with self.lock:
                self.dirs.append(self.local.dir)
        return self.local.dir

    def run(self, cmd, src):
        d = self.folder()
        with open(os.path.join(d, SCRIPT), "w") as f:
            f.write(hooked(self.opts, src))
        try:
            raw, _err, code, note = run_program(cmd + [SCRIPT], d, None, self.opts.timeout)
        except OSError as e:
            return Outcome(b"", "cannot start %s: %s" % (cmd[0], e))
        _body, shown, problem = script_output(raw, "corvane", False)
        shown = ADDRESS.sub(rb"(\1 : ADDR)", shown)
        return Outcome(shown, note or problem or (None if code == 0 else "exit status %s" % code))

    def both(self, src):
        return self.run(self.opts.oracle_cmd, src), self.run(self.opts.binary_cmd, src)

    def cleanup(self):
        for d in self.dirs:
            shutil.rmtree(d, ignore_errors=True)


def first_difference(a, b):
    al, bl = a.split(b"\n"), b.split(b"\n")
    for i, (x, y) in enumerate(zip(al, bl)):
        if x != y:
            return i + 1, x, y
    i = min(len(al), len(bl))
    return i + 1, (al[i] if i < len(al) else b"<end>"), (bl[i] if i < len(bl) else b"<end>")


def check_seed(runner, seed):
    opts = runner.opts
    units = generator.generate(seed, opts.avoid)
    src = "\n".join(units) + "\n"
    ref, eng = runner.both(src)
    if ref.problem:
        return {"seed": seed, "verdict": "oracle-problem", "note": ref.problem}
    if ref.text == eng.text and eng.problem is None:
        return {"seed": seed, "verdict": "same"}
    result = {"seed": seed, "verdict": "differs", "src": src, "ref": ref, "eng": eng}
    if opts.reduce:
        result["reduced"], result["tests"] = reduce_program(runner, units, ref, eng)
    return result


def reduce_program(runner, units, ref, eng):
    want_ref, want_eng = ref.state(), eng.state()

    def keeps(src):
        r, e = runner.both(src)
        return r.text != e.text and r.state() == want_ref and e.state() == want_eng

    return reducer.reduce(units, keeps, runner.opts.max_tests)


def show(b):
    return b.decode("utf-8", "backslashreplace")


def write_finding(opts, runner, res):
    seed = res["seed"]
    base = os.path.join(opts.out, "seed_%d" % seed)
    with open(base + ".full.nut", "w") as f:
        f.write(res["src"])
    src = res.get("reduced") or res["src"]
    with open(base + ".nut", "w") as f:
        f.write(src)
    ref, eng = runner.both(src) if res.get("reduced") else (res["ref"], res["eng"])
    with open(base + ".ref.out", "wb") as f:
        f.write(ref.text)
    with open(base + ".eng.out", "wb") as f:
        f.write(eng.text)
    with open(base + ".diff", "w") as f:
        f.write(unified_diff(ref.text, eng.text))
        if eng.problem:
            f.write("corvane: %s\n" % eng.problem)
    line, x, y = first_difference(ref.text, eng.text)
    return "seed %d: line %d: reference %r, corvane %r%s -> %s.nut (%d lines)" % (
        seed, line, show(x)[:100], show(y)[:100], " [%s]" % eng.problem if eng.problem else "",
        base, src.count("\n"))


def shared_folders(root):
    """Where ../shared may be: beside the repository, or beside the main tree of a git worktree."""
    yield os.path.join(root, "..", "shared")
    git = os.path.join(root, ".git")
    if os.path.isfile(git):
        with open(git) as f:
            line = f.read().strip()
        if line.startswith("gitdir:"):
            gitdir = os.path.join(root, line[len("gitdir:"):].strip())
            common = os.path.join(gitdir, "commondir")
            if os.path.exists(common):
                with open(common) as f:
                    gitdir = os.path.join(gitdir, f.read().strip())
            yield os.path.join(os.path.dirname(os.path.normpath(gitdir)), "..", "shared")


def default_oracle(root, name):
    for shared in shared_folders(root):
        path = os.path.normpath(os.path.join(shared, "oracle", name))
        if os.path.exists(path):
            return path
    return os.path.normpath(os.path.join(root, "..", "shared", "oracle", name))


def parse_args(argv):
    root = os.path.normpath(os.path.join(HERE, "..", ".."))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--binary", default=os.path.join(root, "build", "shell", "corvane"),
                   help="corvane to test (default: build/shell/corvane)")
    p.add_argument("--oracle", help="reference shell (default: ../shared/oracle/NAME beside the repository)")
    p.add_argument("--oracle-name", default="reference-shell",
                   help="NAME of the default reference shell (reference-shell-armhf for ARM)")
    p.add_argument("--emulator", default="",
                   help="command prefix for both programs, one value (e.g. 'qemu-arm -L /usr/arm-linux-gnueabihf')")
    p.add_argument("--seed", type=int, default=1, help="first seed (default 1)")
    p.add_argument("--count", type=int, default=100, help="programs to run (default 100)")
    p.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 2), help="programs run at once")
    p.add_argument("--timeout", type=float, default=10.0, help="seconds per program and run (default 10)")
    p.add_argument("--avoid", action="append", default=[], choices=generator.FEATURES,
                   help="leave out a kind of observation (repeatable; see README.md)")
    p.add_argument("--out", default="differential-findings", help="folder for reduced cases")
    p.add_argument("--no-reduce", dest="reduce", action="store_false", help="report differences unreduced")
    p.add_argument("--max-tests", type=int, default=600, help="runs of both programs per reduction")
    p.add_argument("--reduce-file", metavar="NUT", help="reduce this script instead of generating programs")
    p.add_argument("--write", metavar="FOLDER",
                   help="only write the --count programs from --seed to FOLDER (no program is run)")
    p.add_argument("--hook", action="store_true",
                   help="run each program under a debug hook that prints every call and return")
    p.add_argument("--hook-lines", action="store_true",
                   help="the same, with the program compiled with debug information (line events too)")
    p.add_argument("--skip-code", type=int, default=0, help="exit status when the oracle is absent")
    p.add_argument("-q", "--quiet", action="store_true", help="print only differences and the summary")
    opts = p.parse_args(argv)
    emu = shlex.split(opts.emulator)
    opts.binary = os.path.abspath(opts.binary)
    opts.oracle = os.path.abspath(opts.oracle or default_oracle(root, opts.oracle_name))
    opts.binary_cmd = emu + [opts.binary]
    opts.oracle_cmd = emu + [opts.oracle]
    opts.emu = emu
    return opts


def main(argv):
    opts = parse_args(argv)
    if opts.write:
        os.makedirs(opts.write, exist_ok=True)
        for s in range(opts.seed, opts.seed + opts.count):
            with open(os.path.join(opts.write, "gen_%06d.nut" % s), "w") as f:
                f.write(hooked(opts, generator.source(s, opts.avoid)))
        print("wrote %d programs to %s" % (opts.count, opts.write))
        return 0
    if not os.path.exists(opts.oracle):
        print("skipped: no oracle (%s)" % opts.oracle)
        return opts.skip_code
    if opts.emu and not shutil.which(opts.emu[0]):
        print("skipped: no oracle (emulator %s not found)" % opts.emu[0])
        return opts.skip_code
    if not os.path.exists(opts.binary):
        print("program not found: %s" % opts.binary, file=sys.stderr)
        return 2
    runner = Runner(opts)
    os.makedirs(opts.out, exist_ok=True)

    if opts.reduce_file:
        with open(opts.reduce_file) as f:
            src = f.read()
        ref, eng = runner.both(src)
        if ref.text == eng.text:
            print("no difference")
            return 0
        res = {"seed": 0, "src": src, "ref": ref, "eng": eng}
        res["reduced"], res["tests"] = reduce_program(runner, src.rstrip("\n").split("\n"), ref, eng)
        print(write_finding(opts, runner, res))
        runner.cleanup()
        return 1

    seeds = range(opts.seed, opts.seed + opts.count)
    counts = {"same": 0, "differs": 0, "oracle-problem": 0}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        futures = [pool.submit(check_seed, runner, s) for s in seeds]
        for fut in futures:
            res = fut.result()
            counts[res["verdict"]] += 1
            if res["verdict"] == "differs":
                print("DIFF  " + write_finding(opts, runner, res), flush=True)
            elif res["verdict"] == "oracle-problem":
                print("SKIP  seed %d: reference shell %s" % (res["seed"], res["note"]), flush=True)
            elif not opts.quiet:
                print("ok    seed %d" % res["seed"], flush=True)
    runner.cleanup()
    print("%d programs (seeds %d..%d): %d same, %d differ, %d not usable (reference timed out or failed)" % (
        len(seeds), opts.seed, opts.seed + len(seeds) - 1, counts["same"], counts["differs"],
        counts["oracle-problem"]))
    return 1 if counts["differs"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
