#!/usr/bin/env python3
"""Round trips of compiled scripts: compile each script with the engine and write it
(engine-compile), run the written file with a shell, and compare what the script prints with the
recorded output of that script.

  run_roundtrip.py --compiler ENGINE-COMPILE [--shell SHELL] [--arm] [--emulator WORD]...
                   [--cases DIR] [--conformance DIR] [--known FILE] [--generated N --seed S]
                   [--cnutdump PATH]

--cases DIR: the bytecode cases (NAME.nut, NAME.in, NAME.out, NAME.arm.out, NAME.compile-as,
NAME.append; dbg_* compiled with -g). --conformance DIR: the conformance cases (AREA/NAME.nut with
NAME.in and NAME.out, recorded from the source). --known FILE: conformance cases whose written
file prints something else than their source for a known reason, one "AREA/NAME: reason" a line;
their expected output is known/AREA.NAME.out beside the file (the reference's run of its own
compiled file of that source). --shell: the program that runs the files (default: the reference
shell of ../shared/oracle, reference-shell-armhf with --arm); another shell (corvane) gives the
engine-to-engine round trip. --generated N: also N programs of tests/differential/generator.py
(from --seed), each file compared with the reference shell's run of its source, addresses masked.
--emulator: a word of the command prefix both programs run under (qemu-arm for --arm);
--compiler-emulator: one for engine-compile alone (wine for the Windows build). --cnutdump: checks every written file (default: ../shared/bytecode/tools/
cnutdump.py when present). Without the shell the run is skipped (exit --skip-code).

Standard library only.
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLEAR = b"\x1b[2J\x1b[H"
PROMPTS = (b"\n\nSQ>:", b"\n\nRun again? (Y/N) ")
RAND_CALL = re.compile(rb"\brand(Int|Float)\b")


def shared_folders(root):
    """Where ../shared may be: beside the repository, or beside the main tree of a git worktree."""
    yield os.path.join(root, "..", "shared")
    gitfile = os.path.join(root, ".git")
    if os.path.isfile(gitfile):
        with open(gitfile) as f:
            line = f.read().strip()
        if line.startswith("gitdir:"):
            gitdir = line[len("gitdir:"):].strip()
            # .../main/.git/worktrees/NAME -> .../main
            parts = os.path.normpath(gitdir).split(os.sep)
            if "worktrees" in parts:
                main = os.sep.join(parts[:parts.index("worktrees") - 1])
                yield os.path.join(main, "..", "shared")


def find_shared(root, *path):
    for shared in shared_folders(root):
        p = os.path.normpath(os.path.join(shared, *path))
        if os.path.exists(p):
            return p
    return None


def strip(raw):
    """The script's output: between the clear sequence and the shell's prompt."""
    body = raw[len(CLEAR):] if raw.startswith(CLEAR) else raw
    found = [i for i in (body.find(p) for p in PROMPTS) if i >= 0]
    if not raw.startswith(CLEAR) or not found:
        return None
    return body[:min(found)]


ADDRESS = re.compile(rb"(0x)+[0-9a-fA-F]+")


class Case:
    # expected None: what the reference shell prints for the source, addresses masked
    def __init__(self, ident, folder, name, expected, debug=False, compile_as=None, append=None):
        self.must_compile = False  # a bytecode case: its source compiles
        self.id = ident
        self.folder = folder
        self.name = name
        self.expected = expected
        self.debug = debug
        self.compile_as = compile_as
        self.append = append

    def path(self, ext):
        return os.path.join(self.folder, self.name + ext)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def bytecode_cases(folder, arm):
    cases = []
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith(".nut"):
            continue
        name = entry[:-4]
        out = os.path.join(folder, name + (".arm.out" if arm else ".out"))
        if not os.path.exists(out):
            continue
        c = Case(os.path.basename(folder) + "/" + name, folder, name, out, debug=name.startswith("dbg_"))
        c.must_compile = True
        if os.path.exists(c.path(".compile-as")):
            c.compile_as = read(c.path(".compile-as")).decode().strip()
        if os.path.exists(c.path(".append")):
            c.append = read(c.path(".append"))
        cases.append(c)
    return cases


def conformance_cases(root, arm, known):
    cases, skipped = [], []
    for area in sorted(os.listdir(root)):
        folder = os.path.join(root, area)
        if not os.path.isdir(folder):
            continue
        for entry in sorted(os.listdir(folder)):
            if not entry.endswith(".nut"):
                continue
            name = entry[:-4]
            ident = area + "/" + name
            out = os.path.join(folder, name + ".out")
            if not os.path.exists(out):
                continue
            script = read(os.path.join(folder, entry))
            # recorded with 64-bit integers (as run_conformance.py --skip-int64 decides)
            if arm and ("int64" in name or b"_intsize_" in script):
                skipped.append((ident, "64-bit integers"))
                continue
            if ident in known:
                out = known[ident]
            cases.append(Case(ident, folder, name, out))
    return cases, skipped


def read_known(path):
    known = {}
    if not path:
        return known
    base = os.path.join(os.path.dirname(path), "known")
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            ident = line.split(":", 1)[0].strip()
            known[ident] = os.path.join(base, ident.replace("/", ".") + ".out")
    return known


def run(cmd, cwd, data, timeout):
    try:
        p = subprocess.run(cmd, cwd=cwd, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired as e:
        return "timeout", e.stdout or b"", e.stderr or b""


def diff(expected, got):
    a = expected.decode("latin-1").splitlines(keepends=True)
    b = got.decode("latin-1").splitlines(keepends=True)
    return "".join(list(difflib.unified_diff(a, b, "expected", "written file"))[:60])


def check_case(c, opts, tmp):
    """None when the round trip holds; ("skip", why) or ("fail", why)."""
    work = os.path.join(tmp, c.id.replace("/", "."))
    os.makedirs(work, exist_ok=True)
    cnut = os.path.join(work, c.name + ".cnut")
    src = c.compile_as or (c.name + ".nut")
    cmd = opts.emu + opts.compiler_emu + [opts.compiler] + (["-g"] if c.debug else []) + [src, cnut]
    # (a program's first start under wine can take long)
    rc, out, err = run(cmd, c.folder, None, max(opts.timeout * 4, 60))
    if rc != 0:
        text = (out + err).decode("latin-1").strip()
        # a script that does not compile has no compiled form
        if rc == 1 and "cannot load" in text and not c.must_compile:
            return ("skip", "does not compile: " + text.splitlines()[-1])
        # the writer's own refusal: a full frame leaves no register to route a call target
        # above 127 through (docs/DIFFERENCES.md)
        if rc == 1 and "needs more than 256 registers in the compiled-script format" in text:
            return ("skip", "the engine cannot write it: " + text.splitlines()[-1])
        return ("fail", "engine-compile failed (%s): %s" % (rc, text))
    if c.append:
        with open(cnut, "ab") as f:
            f.write(c.append)
    if opts.cnutdump:
        rc, out, err = run([sys.executable, opts.cnutdump, "--check", cnut], c.folder, None, 60)
        lines = (out + err).decode("latin-1").strip().splitlines()
        if rc != 0 or not lines or lines[-1].strip() != "ok":
            return ("fail", "cnutdump --check: " + " | ".join(lines[-5:]))
    stdin = read(c.path(".in")) if os.path.exists(c.path(".in")) else b"quit\n"
    expected = None
    if c.expected is None:
        rc, out, err = run(opts.reference_cmd + [c.name + ".nut"], c.folder, stdin, opts.timeout)
        expected = strip(out)
        if rc == "timeout" or expected is None:
            return ("skip", "the reference gives no output for the source")
        expected = ADDRESS.sub(b"0x?", expected)
    rc, out, err = run(opts.shell_cmd + [cnut], c.folder, stdin, opts.timeout)
    if rc == "timeout":
        return ("fail", "the shell timed out")
    if isinstance(rc, int) and rc < 0:
        return ("fail", "the shell died with signal %d" % -rc)
    got = strip(out)
    if got is None:
        return ("fail", "no framed output from the shell:\n" + out[:400].decode("latin-1"))
    if expected is None:
        expected = read(c.expected)
    else:
        got = ADDRESS.sub(b"0x?", got)
    if got != expected:
        return ("fail", "output differs:\n" + diff(expected, got))
    return None


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--compiler", required=True)
    p.add_argument("--shell")
    p.add_argument("--arm", action="store_true", help="32-bit files: the .arm.out outputs, the armhf shell")
    p.add_argument("--emulator", action="append", default=[], help="a word of the programs' command prefix")
    p.add_argument("--compiler-emulator", action="append", default=[],
                   help="a word of the compiler's own command prefix (wine for the Windows build)")
    p.add_argument("--cases", action="append", default=[], help="a folder of bytecode cases (repeatable)")
    p.add_argument("--conformance")
    p.add_argument("--known")
    p.add_argument("--cnutdump")
    p.add_argument("--no-cnutdump", action="store_true")
    p.add_argument("--generated", type=int, default=0,
                   help="also this many programs of tests/differential/generator.py, compared with the reference's run of their source")
    p.add_argument("--seed", type=int, default=1, help="first seed of the generated programs")
    p.add_argument("--avoid", action="append", default=[], help="a feature the generated programs leave out")
    p.add_argument("--only", action="append", default=[], help="only cases whose id contains this")
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--timeout", type=float, default=20)
    p.add_argument("--skip-code", type=int, default=0)
    p.add_argument("-q", "--quiet", action="store_true")
    opts = p.parse_args()

    opts.emu = list(opts.emulator)
    opts.compiler_emu = list(opts.compiler_emulator)
    shell = opts.shell or find_shared(root, "oracle", "reference-shell-armhf" if opts.arm else "reference-shell")
    if not shell or not os.path.exists(shell):
        print("skipped: no shell to run the files (../shared/oracle is absent)")
        return opts.skip_code
    for emu in (opts.emu, opts.compiler_emu):
        if emu and not shutil.which(emu[0]):
            print("skipped: emulator %s not found" % emu[0])
            return opts.skip_code
    opts.shell_cmd = opts.emu + [os.path.abspath(shell)]
    reference = find_shared(root, "oracle", "reference-shell-armhf" if opts.arm else "reference-shell")
    opts.reference_cmd = opts.emu + [reference] if reference else None
    opts.compiler = os.path.abspath(opts.compiler)
    if opts.no_cnutdump:
        opts.cnutdump = None
    elif not opts.cnutdump:
        opts.cnutdump = find_shared(root, "bytecode", "tools", "cnutdump.py")

    cases, skipped = [], []
    for folder in opts.cases:
        cases += bytecode_cases(os.path.abspath(folder), opts.arm)
    if opts.conformance:
        cc, sk = conformance_cases(os.path.abspath(opts.conformance), opts.arm, read_known(opts.known))
        cases += cc
        skipped += sk
    passed, failed = 0, []
    with tempfile.TemporaryDirectory(prefix="roundtrip-") as tmp:
        if opts.generated and not opts.reference_cmd:
            print("generated programs left out: no reference shell to run their sources")
        elif opts.generated:
            gen = os.path.join(tmp, "generated")
            subprocess.run([sys.executable, os.path.join(root, "tests", "differential", "generator.py"),
                            "--count", str(opts.generated), "--seed", str(opts.seed), gen]
                           + ["--avoid=" + a for a in opts.avoid],
                           check=True, stdout=subprocess.DEVNULL)
            for entry in sorted(os.listdir(gen)):
                if entry.endswith(".nut"):
                    cases.append(Case("generated/" + entry[:-4], gen, entry[:-4], None))
        if opts.only:
            cases = [c for c in cases if any(o in c.id for o in opts.only)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
            results = list(pool.map(lambda c: (c, check_case(c, opts, tmp)), cases))
    for c, r in results:
        if r is None:
            passed += 1
        elif r[0] == "skip":
            skipped.append((c.id, r[1]))
        else:
            failed.append((c.id, r[1]))
    for ident, why in skipped:
        if not opts.quiet:
            print("SKIP %s: %s" % (ident, why))
    for ident, why in failed:
        print("FAIL %s: %s" % (ident, why))
    print("%d passed, %d failed, %d skipped (shell %s)" % (passed, len(failed), len(skipped), os.path.basename(shell)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
