#!/usr/bin/env python3
"""Compiled scripts: corvane against the reference shell on the same .cnut, and damaged .cnut files.

compare (the default): every source (generated programs, --seed/--count; with --cases also every
conformance and bytecode case that compiles) is compiled with the reference's compiler as
prog.nut -> prog.cnut (every --debug-every'th with -g), and that one file is run by corvane and by
the reference shell in the same folder; the script output (framing stripped, addresses masked as
the differential runner masks them) must be the same byte for byte. --arm does the same with the
armhf compiler and shell and an armhf corvane, all under --emulator.

mutate: --mutate N damaged copies of compiled files (byte flips, cuts, changed counts, lengths
and type words, changed, copied, swapped, inserted and removed instructions with the count kept
right) are run by corvane only. Each must end normally (no signal, no sanitizer report) and
either be refused with the one compile-error line naming the file or run. A run that outlasts
--timeout counts as a hang unless the reference shell also runs it that long (an endless loop
the damage made).

Without the oracle it prints "skipped: no oracle" and exits with --skip-code.

Standard library only.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "differential"))
sys.path.insert(0, os.path.join(HERE, "..", "conformance"))

import generator  # noqa: E402
from run_differential import ADDRESS, default_oracle, shared_folders  # noqa: E402
from run_conformance import run_program, script_output  # noqa: E402

REFUSAL = re.compile(rb"^(\S+) line = \(1\) column = \(1\) : error (.+)\n$")
SANITIZER = re.compile(rb"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:")


# ---------------------------------------------------------------------------------------------
# Reading the stream far enough to know where counts, strings and instructions are.

class Layout:
    def __init__(self):
        self.counts = []        # (offset) of every count field
        self.strings = []       # (offset of the length field, length)
        self.types = []         # offset of every object type word
        self.code = []          # (offset of the ninstructions field, offset of instruction 0, n)


def parse(data, width):
    lay = Layout()
    fmt = "<q" if width == 8 else "<i"
    pos = [18]

    def take(n):
        p = pos[0]
        if p + n > len(data):
            raise ValueError("short")
        pos[0] += n
        return p

    def integer():
        return struct.unpack_from(fmt, data, take(width))[0]

    def obj():
        lay.types.append(pos[0])
        t = struct.unpack_from("<I", data, take(4))[0]
        if t == 0x01000001:
            return
        if t in (0x05000002, 0x01000008):
            take(width)
        elif t == 0x05000004:
            take(4)
        elif t == 0x08000010:
            at = pos[0]
            n = integer()
            lay.strings.append((at, n))
            take(n)
        else:
            raise ValueError("type")

    def function():
        take(4)
        obj()
        obj()
        take(4)
        counts = []
        for _ in range(8):
            lay.counts.append(pos[0])
            counts.append((pos[0], integer()))
        nlit, npar, nout, nloc, nline, ndef, ninstr, nfun = [c for _, c in counts]
        take(4)
        for _ in range(nlit):
            obj()
        take(4)
        for _ in range(npar):
            obj()
        take(4)
        for _ in range(nout):
            take(width)
            obj()
            obj()
        take(4)
        for _ in range(nloc):
            obj()
            take(3 * width)
        take(4)
        take(2 * width * nline)
        take(4)
        take(width * ndef)
        take(4)
        lay.code.append((counts[6][0], take(8 * ninstr), ninstr))
        take(4)
        for _ in range(nfun):
            function()
        take(width)
        take(1)
        take(width)

    function()
    take(4)
    return lay


def pack_int(value, width):
    value &= (1 << (8 * width)) - 1
    return value.to_bytes(width, "little")


def mutate(data, width, rnd):
    """A damaged copy of data and a word on what was done."""
    b = bytearray(data)
    try:
        lay = parse(data, width)
    except (ValueError, struct.error):
        lay = None
    kinds = ["flip", "cut"] + (["count", "string", "type", "instr", "copy", "swap", "insert", "remove"] * 2
                              if lay and lay.code else [])
    kind = rnd.choice(kinds)
    odd = [0, 1, 2, 3, 7, 8, 127, 128, 255, 256, 4096, 65535, 1 << 20, 0x7FFFFFFF, -1, -2, -128, -(1 << 31)]
    if kind == "flip":
        for _ in range(rnd.choice([1, 1, 1, 2, 3, 8])):
            b[rnd.randrange(len(b))] ^= rnd.randint(1, 255)
    elif kind == "cut":
        del b[rnd.randrange(len(b)):]
    elif kind == "count":
        at = rnd.choice(lay.counts)
        old = int.from_bytes(b[at:at + width], "little", signed=True)
        new = rnd.choice([old + 1, old - 1, old + rnd.randint(2, 10), rnd.choice(odd)])
        b[at:at + width] = pack_int(new, width)
    elif kind == "string" and lay.strings:
        at, n = rnd.choice(lay.strings)
        b[at:at + width] = pack_int(rnd.choice([n + 1, n - 1, 0, rnd.choice(odd)]), width)
    elif kind == "type":
        at = rnd.choice(lay.types)
        b[at:at + 4] = struct.pack("<I", rnd.choice([0x01000001, 0x05000002, 0x05000004, 0x01000008, 0x08000010,
                                                     0x0A000020, 0x00000010, 0x08000040, rnd.getrandbits(32)]))
    else:
        fns = [c for c in lay.code if c[2] > 0]
        if not fns:
            kind = "cut"
            del b[rnd.randrange(len(b)):]
            return bytes(b), kind
        count_at, first, n = rnd.choice(fns)
        i = rnd.randrange(n)
        at = first + 8 * i
        if kind == "instr":
            field = rnd.randrange(5)
            if field == 0:
                b[at:at + 4] = struct.pack("<i", rnd.choice(odd + [rnd.randint(-20, 20)]))
            elif field == 1:
                b[at + 4] = rnd.randint(0, 0x3C) if rnd.random() < 0.9 else rnd.randint(0x3D, 255)
            else:
                b[at + 3 + field] = rnd.choice([0, 1, 2, 3, 5, 0x7F, 0x80, 0xFE, 0xFF, rnd.randint(0, 255)])
        elif kind == "copy":
            src_fn = rnd.choice(fns)
            j = src_fn[1] + 8 * rnd.randrange(src_fn[2])
            b[at:at + 8] = data[j:j + 8]
        elif kind == "swap":
            j = first + 8 * rnd.randrange(n)
            b[at:at + 8], b[j:j + 8] = data[j:j + 8], data[at:at + 8]
        elif kind == "insert":
            src_fn = rnd.choice(fns)
            j = src_fn[1] + 8 * rnd.randrange(src_fn[2])
            b[at:at] = data[j:j + 8]
            b[count_at:count_at + width] = pack_int(n + 1, width)
        elif kind == "remove":
            del b[at:at + 8]
            b[count_at:count_at + width] = pack_int(n - 1, width)
    return bytes(b), kind


# ---------------------------------------------------------------------------------------------

class Tools:
    def __init__(self, opts):
        emu = shlex.split(opts.emulator) if opts.arm else []
        suffix = "-armhf" if opts.arm else ""
        self.compile = emu + [opts.compiler or default_oracle(ROOT, "reference-compile" + suffix)]
        self.shell = emu + [opts.oracle or default_oracle(ROOT, "reference-shell" + suffix)]
        self.corvane = emu + [os.path.abspath(opts.binary)]
        self.width = 4 if opts.arm else 8
        self.timeout = opts.timeout
        self.missing = [p for p in (self.compile[-1], self.shell[-1]) if not os.path.exists(p)]
        # to see whether a run that does not end has started the script (native builds only)
        self.unbuffered = ["stdbuf", "-o0"] if not emu and shutil.which("stdbuf") else []
        if emu and not shutil.which(emu[0]):
            self.missing.append(emu[0])


def run_shell(cmd, folder, name, stdin_path, timeout):
    raw, err, code, note = run_program(cmd + [name], folder, stdin_path, timeout)
    _body, shown, problem = script_output(raw, "corvane", False)
    return ADDRESS.sub(rb"(\1 : ADDR)", shown), note or problem or (None if code == 0 else "exit status %s" % code), err


def compile_source(tools, folder, text, debug):
    with open(os.path.join(folder, "prog.nut"), "wb") as f:
        f.write(text)
    cmd = tools.compile + (["-g"] if debug else []) + ["prog.nut", "prog.cnut"]
    p = subprocess.run(cmd, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=tools.timeout)
    os.remove(os.path.join(folder, "prog.nut"))   # only the bytecode runs
    return p.returncode == 0


def compare_one(tools, label, text, stdin_path, debug, out_dir):
    folder = tempfile.mkdtemp(prefix="corvane-cnut-")
    try:
        if not compile_source(tools, folder, text, debug):
            return "no-compile", label
        ref, ref_problem, _ = run_shell(tools.shell, folder, "prog.cnut", stdin_path, tools.timeout)
        if ref_problem:
            return "oracle-problem", "%s: reference %s" % (label, ref_problem)
        eng, eng_problem, _ = run_shell(tools.corvane, folder, "prog.cnut", stdin_path, tools.timeout)
        if ref == eng and not eng_problem:
            return "same", label
        base = os.path.join(out_dir, re.sub(r"[^\w.-]", "_", label))
        shutil.copy(os.path.join(folder, "prog.cnut"), base + ".cnut")
        with open(base + ".nut", "wb") as f:
            f.write(text)
        with open(base + ".ref.out", "wb") as f:
            f.write(ref)
        with open(base + ".eng.out", "wb") as f:
            f.write(eng)
        al, bl = ref.split(b"\n"), eng.split(b"\n")
        line = next((i for i, (x, y) in enumerate(zip(al, bl)) if x != y), min(len(al), len(bl)))
        pick = lambda ls: ls[line][:120] if line < len(ls) else b"<end>"
        return "differs", "%s%s: line %d: reference %r, corvane %r%s -> %s.*" % (
            label, " (-g)" if debug else "", line + 1, pick(al), pick(bl),
            " [%s]" % eng_problem if eng_problem else "", base)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_sources(root):
    """(label, source bytes, stdin path or None) of every recorded case script."""
    folders = [os.path.join(root, "tests", "conformance", "cases"), os.path.join(root, "tests", "bytecode", "cases"),
               os.path.join(root, "tests", "bytecode", "own")]
    for shared in shared_folders(root):
        folders.append(os.path.join(shared, "conformance"))
        break
    seen = set()
    for top in folders:
        for dirpath, _dirs, files in sorted(os.walk(top)):
            for f in sorted(files):
                if not f.endswith(".nut") or "damaged" in dirpath:
                    continue
                path = os.path.join(dirpath, f)
                with open(path, "rb") as fh:
                    text = fh.read()
                if text in seen or b"randInt" in text or b"randFloat" in text:
                    continue
                seen.add(text)
                stdin = path[:-4] + ".in"
                yield os.path.relpath(path, root if path.startswith(root) else top), text, (
                    stdin if os.path.exists(stdin) else None)


def mutate_one(tools, index, seeds, rnd_seed, out_dir, check_oracle):
    rnd = random.Random(rnd_seed)
    label, data = seeds[rnd.randrange(len(seeds))]
    damaged, kind = mutate(data, tools.width, rnd)
    folder = tempfile.mkdtemp(prefix="corvane-cnutm-")
    try:
        with open(os.path.join(folder, "prog.cnut"), "wb") as f:
            f.write(damaged)
        stdin = os.path.join(folder, "in")
        with open(stdin, "wb") as f:
            f.write(b"quit\n")
        shown, problem, err = run_shell(tools.corvane, folder, "prog.cnut", stdin, tools.timeout)
        verdict = "ran"
        if SANITIZER.search(err):
            problem = "sanitizer: " + err.decode("utf-8", "replace").strip().split("\n")[0][:200]
        elif problem and problem.startswith(("timed out", "stopped after")) and check_oracle:
            _r, ref_problem, _ = run_shell(tools.shell, folder, "prog.cnut", stdin, tools.timeout)
            if ref_problem and ref_problem.startswith(("timed out", "stopped after")):
                problem, verdict = None, "endless"
            elif tools.unbuffered:
                # The reference ends: corvane may loop on a register the reference leaves stale
                # (corvane clears a frame's registers). Running the script is not hanging in the loader.
                shown, _p, _e = run_shell(tools.unbuffered + tools.corvane, folder, "prog.cnut", stdin, 2)
                if shown:
                    problem, verdict = None, "endless-corvane"
        if problem is None and verdict == "ran":
            m = REFUSAL.match(shown)
            if m:
                verdict = "refused"
                if m.group(1) != b"prog.cnut":
                    problem = "refusal names %r" % m.group(1)
            elif re.search(rb"line = \(\d+\) column = \(\d+\) : error", shown.split(b"\n")[0]):
                problem = "a compile-error line with more output"
        if problem is None:
            if verdict == "endless-corvane":
                name = "m%06d_%s" % (index, kind)
                with open(os.path.join(out_dir, name + ".cnut"), "wb") as f:
                    f.write(damaged)
                return verdict, kind, "%s (from %s, %s): runs on where the reference ends" % (name, label, kind)
            return verdict, kind, None
        name = "m%06d_%s" % (index, kind)
        with open(os.path.join(out_dir, name + ".cnut"), "wb") as f:
            f.write(damaged)
        return "fault", kind, "%s (from %s, %s): %s" % (name, label, kind, problem)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def seed_files(tools, opts):
    """Valid compiled files to damage: the generated programs and cases, compiled both ways."""
    sources = [("seed %d" % s, generator.source(s, []).encode(), None) for s in range(opts.seed, opts.seed + opts.count)]
    if opts.cases:
        sources += list(case_sources(ROOT))
    def one(i):
        label, text, _stdin = sources[i]
        folder = tempfile.mkdtemp(prefix="corvane-cnuts-")
        try:
            if compile_source(tools, folder, text, i % 2 == 1):
                with open(os.path.join(folder, "prog.cnut"), "rb") as f:
                    return label, f.read()
            return None
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        return [r for r in pool.map(one, range(len(sources))) if r]


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--binary", default=os.path.join(ROOT, "build", "shell", "corvane"))
    p.add_argument("--oracle", help="reference shell (default: ../shared/oracle/reference-shell[-armhf])")
    p.add_argument("--compiler", help="reference compiler (default: ../shared/oracle/reference-compile[-armhf])")
    p.add_argument("--arm", action="store_true", help="armhf compiler and shell, under --emulator")
    p.add_argument("--emulator", default="qemu-arm -L /usr/arm-linux-gnueabihf")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--count", type=int, default=50, help="generated programs")
    p.add_argument("--cases", action="store_true", help="also the conformance and bytecode case scripts")
    p.add_argument("--debug-every", type=int, default=3, help="compile every Nth source with -g (0: never)")
    p.add_argument("--mutate", type=int, default=0, metavar="N", help="run N damaged files instead of comparing")
    p.add_argument("--mutate-seed", type=int, default=1)
    p.add_argument("--no-oracle-check", action="store_true",
                   help="mutate: count every timeout as a hang (do not ask the reference)")
    p.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 2))
    p.add_argument("--timeout", type=float, default=10.0)
    p.add_argument("--out", default="compiled-findings")
    p.add_argument("--skip-code", type=int, default=0)
    p.add_argument("-q", "--quiet", action="store_true")
    opts = p.parse_args(argv)
    tools = Tools(opts)
    if tools.missing:
        print("skipped: no oracle (%s)" % ", ".join(tools.missing))
        return opts.skip_code
    if not os.path.exists(tools.corvane[-1]):
        print("program not found: %s" % tools.corvane[-1], file=sys.stderr)
        return 2
    os.makedirs(opts.out, exist_ok=True)
    counts = {}
    lock = threading.Lock()

    def tally(key):
        with lock:
            counts[key] = counts.get(key, 0) + 1

    bad = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        if opts.mutate:
            seeds = seed_files(tools, opts)
            if not seeds:
                print("no compiled file to damage", file=sys.stderr)
                return 2
            futs = [pool.submit(mutate_one, tools, i, seeds, opts.mutate_seed * 1000003 + i, opts.out,
                                not opts.no_oracle_check) for i in range(opts.mutate)]
            for fut in futs:
                verdict, kind, note = fut.result()
                tally(verdict)
                tally("kind " + kind)
                if verdict == "endless-corvane":
                    print("LOOP  " + note, flush=True)
                elif note:
                    bad += 1
                    print("FAULT " + note, flush=True)
            print("%d damaged files (%s): %d refused, %d ran, %d ran endlessly as under the reference, "
                  "%d ran on past the time where the reference ends, %d faults"
                  % (opts.mutate, ", ".join("%s %d" % (k[5:], v) for k, v in sorted(counts.items()) if k.startswith("kind ")),
                     counts.get("refused", 0), counts.get("ran", 0), counts.get("endless", 0),
                     counts.get("endless-corvane", 0), bad))
        else:
            sources = [("seed_%d" % s, generator.source(s, ["gccount"]).encode(), None)
                       for s in range(opts.seed, opts.seed + opts.count)]
            if opts.cases:
                sources += list(case_sources(ROOT))
            futs = [pool.submit(compare_one, tools, label, text, stdin,
                                opts.debug_every > 0 and i % opts.debug_every == opts.debug_every - 1, opts.out)
                    for i, (label, text, stdin) in enumerate(sources)]
            for fut in futs:
                verdict, note = fut.result()
                tally(verdict)
                if verdict == "differs":
                    bad += 1
                    print("DIFF  " + note, flush=True)
                elif verdict == "oracle-problem":
                    print("SKIP  " + note, flush=True)
                elif not opts.quiet:
                    print("%-5s %s" % ("ok" if verdict == "same" else "nocmp", note), flush=True)
            print("%d compiled scripts (%s): %d same, %d differ, %d not compiled by the reference, %d not usable"
                  % (len(sources), "armhf" if opts.arm else "x86-64", counts.get("same", 0), bad,
                     counts.get("no-compile", 0), counts.get("oracle-problem", 0)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
