#!/usr/bin/env python3
"""Generated scripts through stdrun and the reference's stdlib runner, compared byte for byte.

Each batch is one script of a few hundred random calls of one kind: regular expressions
(match, search, capture, and compile errors), format strings with values of every type, blob
stream operations, and the string functions. The generators leave out what the reference does
unsoundly (docs/DIFFERENCES.md): NUL bytes in strings, escapes of a last unprintable byte, an
empty blob's foreach, resizes to 0, patterns ending in a backslash, texts ending in a space
(a word boundary there reads past the reference's string). Exits with --skip-code when the
reference is absent.

Standard library only.
"""

import argparse
import os
import random
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "differential"))
from run_differential import default_oracle  # noqa: E402


def esc(s):
    return s.replace("\\", "\\\\").replace('"', '\\"')


def regexp_batch(rnd, long_form):
    alpha = list("ab()|*+?[]^$.-") + ["\\d", "\\w", "\\s", "\\b", "\\B", "{1}", "{0,2}", "{2,}", "(?:", "[^",
                                       "a", "b", "1", " ", "\\p", "\\x"]
    text_chars = "ab1 -(]x" if long_form else "ab1 -"
    lines = ["local T = ["]
    for _ in range(300):
        while True:
            p = "".join(rnd.choice(alpha) for _ in range(rnd.randint(3, 14) if long_form else rnd.randint(1, 7)))
            if not p.endswith("\\"):
                break
        s = "".join(rnd.choice(text_chars) for _ in range(rnd.randint(0, 12) if long_form else rnd.randint(0, 6)))
        s = s.rstrip(" ")
        lines.append('["%s","%s"],' % (esc(p), esc(s)))
    lines.append("];")
    lines.append('foreach (i, t in T) { print(i + ": "); try { local r = regexp(t[0]); print(r.match(t[1]) + " " + r.subexpcount());'
                 ' local x = r.search(t[1]); print(x ? " s=" + x.begin + "," + x.end : " s=null");'
                 ' local c = r.capture(t[1]); if (c) foreach (m in c) print(" [" + m.begin + "," + m.end + "]"); }'
                 ' catch (e) print("E:" + e); print("\\n"); }')
    return "\n".join(lines) + "\n"


def format_batch(rnd):
    def directive():
        s = "%" + "".join(rnd.choice("-+ #0") for _ in range(rnd.choice([0, 0, 1, 2])))
        if rnd.random() < 0.5:
            s += str(rnd.randint(0, 120))
        if rnd.random() < 0.4:
            s += "." + (str(rnd.randint(0, 120)) if rnd.random() < 0.8 else "")
        return s + rnd.choice("diouxXcfeEgGs%sdfq")
    vals = ["0", "1", "-1", "42", "255", "-300", "2147483647", "1.5", "-0.25", "1e10", "3.14159", "\"str\"", "\"\"",
            "\"a longer string here\"", "null", "true", "[]", "65"]
    lines = ["local T = ["]
    for _ in range(300):
        fmt = "".join(directive() if rnd.random() < 0.6 else rnd.choice(["a", " ", "x=", "|"]) for _ in range(rnd.randint(1, 3)))
        lines.append('["%s", [%s]],' % (fmt, ", ".join(rnd.choice(vals) for _ in range(rnd.randint(0, 3)))))
    lines.append("];")
    lines.append('foreach (i, t in T) { print(i + ": "); local a = [this, t[0]]; a.extend(t[1]);'
                 ' try { print("[" + format.acall(a) + "]"); } catch (e) print("E:" + e); print("\\n"); }')
    return "\n".join(lines) + "\n"


def blob_batch(rnd):
    types = "ilswcbfd"
    out = ["local b = blob(%d), c = blob(%d);" % (rnd.randint(0, 8), rnd.randint(1, 4)),
           'function dump(x) { local s = ""; if (x.len() > 0) foreach (v in x) s += v + ","; return s; }']
    for i in range(400):
        k = rnd.randint(0, 13)
        o = [lambda: "b.writen(%s, '%s')" % (rnd.choice(["0", "1", "-1", "255", "65536", "-70000", "2147483647", "1.5",
                                                          "-2.25", "3"]), rnd.choice(types)),
             lambda: "b.readn('%s')" % rnd.choice(types),
             lambda: "b.seek(%d, '%s')" % (rnd.randint(-12, 12), rnd.choice("bce")),
             lambda: "b.readblob(%d).len()" % rnd.randint(1, 20),
             lambda: "b.writeblob(c)",
             lambda: "b.resize(%d)" % rnd.randint(1, 40),
             lambda: rnd.choice(["b.swap2()", "b.swap4()"]),
             lambda: 'b.len() + " " + b.tell() + " " + b.eos()',
             lambda: "b[%d]" % rnd.randint(-1, 20),
             lambda: "(b[%d] = %d)" % (rnd.randint(0, 20), rnd.randint(-300, 300)),
             lambda: "(c = clone b).len()",
             lambda: "dump(b)",
             lambda: "c.writen(%d, 'b')" % rnd.randint(0, 255),
             lambda: "b.seek(%d)" % rnd.randint(-2, 30)][k]()
        out.append('try { print("%d: " + (%s) + "\\n"); } catch (e) print("%d: E:" + e + "\\n");' % (i, o, i))
    return "\n".join(out) + "\n"


def string_batch(rnd):
    chars = ["a", "b", " ", "\\t", "\\n", ",", ";", "\\\"", "'", "\\\\", "\\x01", "\\x7f", "\\x0b", "\\r", "x"]

    def rs(n):
        return "".join(rnd.choice(chars) for _ in range(rnd.randint(0, n)))
    out = ['function show(r) { if (typeof r == "array") { local s = r.len() + ":"; foreach (x in r) s += "<" + x + ">";'
           ' return escape(s + "."); } return typeof r == "string" ? escape("<" + r + ">") : "" + r; }']
    for i in range(300):
        fn = rnd.choice(["split", "strip", "lstrip", "rstrip", "escape", "startswith", "endswith"])
        if fn == "split":
            call = 'split("%s", "%s")' % (rs(8), rs(2))
        elif fn in ("startswith", "endswith"):
            call = '%s("%s", "%s")' % (fn, rs(5), rs(3))
        elif fn == "escape":
            call = 'escape("%s.")' % rs(8)
        else:
            call = '%s("%s")' % (fn, rs(8))
        out.append('try { print("%d: " + show(%s) + "\\n"); } catch (e) print("%d: E:" + e + "\\n");' % (i, call, i))
    return "\n".join(out) + "\n"


KINDS = {
    "regexp": lambda rnd: regexp_batch(rnd, False),
    "regexp-long": lambda rnd: regexp_batch(rnd, True),
    "format": format_batch,
    "blob": blob_batch,
    "string": string_batch,
}


def run(cmd, folder, timeout):
    try:
        p = subprocess.run(cmd, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout)
        return p.returncode, p.stdout
    except subprocess.TimeoutExpired:
        return None, b""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("stdrun")
    ap.add_argument("--count", type=int, default=4, help="batches of each kind")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--oracle", help="reference-stdrun (default: ../shared/oracle beside the repository)")
    ap.add_argument("--skip-code", type=int, default=0)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--out", default=None, help="folder for the scripts that differ")
    ap.add_argument("--emulator", default="",
                    help="command prefix for both runners (e.g. 'qemu-arm -L /usr/arm-linux-gnueabihf'); "
                         "the reference is then reference-stdrun-armhf")
    opts = ap.parse_args()
    root = os.path.normpath(os.path.join(HERE, "..", ".."))
    emu = shlex.split(opts.emulator)
    oracle = os.path.abspath(opts.oracle or default_oracle(root, "reference-stdrun-armhf" if emu else "reference-stdrun"))
    if not os.path.exists(oracle):
        print("skipped: no oracle (%s)" % oracle)
        return opts.skip_code
    out = opts.out or os.path.join(os.getcwd(), "stdlib-differential")
    os.makedirs(out, exist_ok=True)
    same = differs = 0
    for kind, gen in sorted(KINDS.items()):
        for n in range(opts.count):
            seed = opts.seed * 1000 + n
            script = gen(random.Random("%s-%d" % (kind, seed)))
            path = os.path.join(out, "%s-%d.nut" % (kind, seed))
            with open(path, "w") as f:
                f.write(script)
            rc_ref, ref = run(emu + [oracle, os.path.basename(path)], out, opts.timeout)
            rc, got = run(emu + [os.path.abspath(opts.stdrun), os.path.basename(path)], out, opts.timeout)
            if rc_ref != 0:
                # the reference crashed or hung: compare what it printed before that
                lines = ref.split(b"\n")[:-1]
                ref = b"\n".join(lines[:-1])
                got = b"\n".join(got.split(b"\n")[:len(lines) - 1])
            if rc != 0 and rc_ref == 0 or ref != got:
                differs += 1
                print("DIFFERS %s (exit %s, reference %s)" % (path, rc, rc_ref))
                for a, b in zip(ref.split(b"\n"), got.split(b"\n")):
                    if a != b:
                        print("  reference: %r\n  stdrun:    %r" % (a[:200], b[:200]))
                        break
            else:
                same += 1
                os.remove(path)
    print("%d batches the same, %d differ" % (same, differs))
    return 1 if differs else 0


if __name__ == "__main__":
    sys.exit(main())
