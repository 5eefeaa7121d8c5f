#!/usr/bin/env python3
"""Limits of corvane and corvane-arm, one case per run.

Usage: robustness.py CASE --corvane PROG --corvane-arm PROG [--emulator WORD]... [--windows]
                     [--sanitized]

memory.*   the peak resident size of a run (many classes, many threads, a prompt loop) stays
           within twice the reference's peak for the same work (the reference is measured
           when ../shared/oracle is there, else its recorded figure is used); the program's
           own peak comes from wait4().
oom.*      a script that exhausts a capped address space (setrlimit) ends in the error
           "out of memory", and the shell goes on with the next script.
nesting.*  threads that call threads 100,000 deep end in a stack-overflow script error;
           small_stack: under a 256 KB stack limit (ulimit -s 256) a one-line print, an error
           report and deep nesting behave as with the usual stack.
Exit status 77 means the case does not apply to this build (ctest reports it as skipped).
"""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "scripts")
ORACLE = os.environ.get("CORVANE_ORACLE",
                        os.path.join(HERE, "..", "..", "..", "shared", "oracle", "reference-shell"))
SKIP = 77

# Peak RSS (KB) of the reference shell, measured on x86-64 Linux: used without the oracle.
RECORDED_REFERENCE_PEAK_KB = {"many_classes": 3072, "prompt_loop": 2992, "many_threads": 27624}

OOM_SCRIPTS = {
    "oom.table_cycles": "for (local i = 0; i < 1e40; i++) { local x = {}; x.self <- x; }\n",
    "oom.table_chain": "local l = null;\nfor (local i = 0; i < 1e40; i++) { l = {n = l}; }\n",
    "oom.closure_chain": ("local f = null;\n"
                          "for (local i = 0; i < 1e40; i++) { local g = f; f = function() { return g; }; }\n"),
}
OOM_SCRIPTS["oom.mixed"] = """function gen() { local me = this; while (true) yield me; }
local l = [];
for (local i = 0; i < 1e40; i++) {
    l.append("x" + i);
    if (i % 3 == 0) l.append(newthread(function() {}));
    if (i % 5 == 0) l.append(array(10, l));
    local g = gen();
    resume g;
    l.push(g);
    local c = class { x = l; function f() { return x } };
    l.push(c());
}
"""
OOM_SCRIPTS["oom.caught"] = """local n = 0;
try {
    local l = [];
    for (local i = 0; i < 1e40; i++) { local x = {}; x.self <- x; l.append(x); n++; }
} catch (e) {
    print("caught: " + e + "\\n");
}
local t = {};
for (local i = 0; i < 1000; i++) t[i] <- "v" + i;
print("still usable: " + t.len() + " " + (n > 1000) + "\\n");
"""
# what the output shows once memory ran out, before the next script runs
OOM_EXPECT = {"oom.caught": "caught: out of memory\nstill usable: 1000 true\n"}
OOM_CAP = 768 << 20

NEST_SCRIPT = """function nest(n) {
    if (n == 0) return 0;
    return 1 + newthread(nest).call(n - 1);
}
print(nest(100000) + "\\n");
"""


def run(cmd, cwd, stdin_text, limit_as=None, limit_stack=None):
    """Runs cmd to its end; returns (status, output)."""
    def cap():
        if limit_as:
            resource.setrlimit(resource.RLIMIT_AS, (limit_as, limit_as))
        if limit_stack:
            resource.setrlimit(resource.RLIMIT_STACK, (limit_stack, resource.getrlimit(resource.RLIMIT_STACK)[1]))
    proc = subprocess.run(cmd, cwd=cwd, input=stdin_text.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, preexec_fn=cap if limit_as or limit_stack else None)
    return proc.returncode, proc.stdout.decode("utf-8", "replace")


# Freed memory held in the sanitizer's quarantine would count as the program's.
SANITIZER_ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:quarantine_size_mb=0")


def run_peak(cmd, cwd, stdin_text, prompt, nprompts):
    """Runs cmd, waits until it shows its prompt for the nprompts-th time with standard input
    still open, reads its peak resident size (VmHWM, KB: the process's own, from its exec on)
    and then ends its input. Returns (status, output, peak)."""
    path = os.path.join(cwd, "output.txt")
    with open(path, "wb") as out:
        proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT,
                                env=SANITIZER_ENV)
    proc.stdin.write(stdin_text.encode())
    proc.stdin.flush()
    deadline = time.monotonic() + 300
    peak = None
    while time.monotonic() < deadline and proc.poll() is None:
        with open(path, "rb") as f:
            shown = f.read().count(prompt)
        if shown >= nprompts:
            with open(f"/proc/{proc.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = int(line.split()[1])
            break
        time.sleep(0.05)
    proc.stdin.close()
    try:
        code = proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = proc.wait()
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    return code, text, peak


def reference_peak(key, script, stdin_text, nprompts, cwd):
    if os.access(ORACLE, os.X_OK):
        code, _, peak = run_peak([ORACLE, script], cwd, stdin_text, b"SQ>:", nprompts)
        if code == 0 and peak:
            return peak, "measured"
    return RECORDED_REFERENCE_PEAK_KB[key], "recorded"


def fail(msg):
    print("FAIL: " + msg)
    return 1


def memory_case(args, name, cwd):
    if args.windows:
        print("skipped: the peak size is not measured under wine")
        return SKIP
    prefix = args.emulator
    runs = 3000
    shell_input = "one_class\n" * (runs - 1)
    if name == "memory.classes":
        key, prog, script, stdin_text, nprompts = "many_classes", args.corvane, "many_classes.nut", "", 1
    elif name == "memory.threads":
        key, prog, script, stdin_text, nprompts = "many_threads", args.corvane, "many_threads.nut", "", 1
    elif name == "memory.prompt_loop":
        key, prog, script, stdin_text, nprompts = "prompt_loop", args.corvane, "one_class.nut", shell_input, runs
    else:  # corvane-arm's run-again loop: the same work as the prompt loop
        key, prog, script, stdin_text, nprompts = "prompt_loop", args.corvane_arm, "one_class.nut", "y\nn\n" * (runs - 1), runs
    prompt = b"SQ>:" if prog == args.corvane else b"Run again? (Y/N) "
    ref, how = reference_peak(key, script, shell_input if key == "prompt_loop" else "", nprompts, cwd)
    # Start-up costs of an emulator or a sanitizer are not the engine's: measure them apart.
    _, _, base = run_peak(prefix + [prog, "empty.nut"], cwd, "", prompt, 1)
    code, text, peak = run_peak(prefix + [prog, script], cwd, stdin_text, prompt, nprompts)
    if peak is None or base is None:
        return fail(f"the program did not reach its prompt (status {code}):\n" + text[-2000:])
    limit = max(2 * ref, base + ref)
    if args.sanitized:  # redzones and allocator metadata: a looser bound, still far below a leak
        limit = base + 3 * ref
    print(f"reference peak {ref} KB ({how}); start-up peak {base} KB; peak {peak} KB; limit {limit} KB")
    if code != 0:
        return fail(f"exit status {code}")
    if "AN ERROR" in text:
        return fail("the script failed:\n" + text[-2000:])
    if peak > limit:
        return fail(f"peak {peak} KB is above {limit} KB")
    return 0


def oom_case(args, name, cwd):
    if args.sanitized or args.emulator or args.windows:
        print("skipped: an address-space cap needs a native build without sanitizers")
        return SKIP
    with open(os.path.join(cwd, "hog.nut"), "w") as f:
        f.write(OOM_SCRIPTS[name])
    code, text = run([args.corvane, "hog.nut"], cwd, "after\n", limit_as=OOM_CAP)
    print(text[-1500:])
    if code != 0:
        return fail(f"exit status {code}")
    expect = OOM_EXPECT.get(name, "AN ERROR HAS OCCURED [out of memory]")
    if expect not in text:
        return fail("no out-of-memory error reported")
    if "next script runs" not in text.split(expect, 1)[1]:
        return fail("the next script did not run")
    return 0


SMALL_STACK_SCRIPTS = {
    "hello.nut": 'print("hello");\n',
    "broken.nut": 'print("a");\nlocal x = null;\nx.y = 1;\n',
    "deep.nut": 'print(compilestring("return " + array(5000, "(").reduce(@(a, b) a + b) + "7"'
                ' + array(5000, ")").reduce(@(a, b) a + b))());\n',
}


def small_stack_case(args, cwd):
    if args.windows:
        print("no stack limit to set for a Windows program")
        return SKIP
    for name, text in SMALL_STACK_SCRIPTS.items():
        with open(os.path.join(cwd, name), "w") as f:
            f.write(text)
    code, text = run(args.emulator + [args.corvane, "hello.nut"], cwd, "broken\ndeep\nafter\n",
                     limit_stack=256 * 1024)
    print(text[-1500:])
    if code != 0:
        return fail(f"exit status {code}")
    for want in ("hello\n\nSQ>:", "a\nAN ERROR HAS OCCURED [trying to set 'null']\n\nCALLSTACK\n",
                 "7\n\nSQ>:", "next script runs"):
        if want not in text:
            return fail("missing: " + repr(want))
    return 0


def nesting_case(args, name, cwd):
    if name == "nesting.small_stack":
        return small_stack_case(args, cwd)
    with open(os.path.join(cwd, "nest.nut"), "w") as f:
        f.write(NEST_SCRIPT)
    code, text = run(args.emulator + [args.corvane, "nest.nut"], cwd, "after\n")
    print(text[:600])
    print("...")
    print(text[-600:])
    if code != 0:
        return fail(f"exit status {code}")
    if "stack overflow]" not in text:
        return fail("no stack-overflow error reported")
    if "next script runs" not in text:
        return fail("the next script did not run")
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("case")
    ap.add_argument("--corvane", required=True)
    ap.add_argument("--corvane-arm", required=True)
    ap.add_argument("--emulator", action="append", default=[])
    ap.add_argument("--windows", action="store_true")
    ap.add_argument("--sanitized", action="store_true")
    args = ap.parse_args()
    args.corvane = os.path.abspath(args.corvane)
    args.corvane_arm = os.path.abspath(args.corvane_arm)
    cwd = tempfile.mkdtemp(prefix="corvane-robust-")
    try:
        for f in os.listdir(SCRIPTS):
            shutil.copy(os.path.join(SCRIPTS, f), cwd)
        if args.case.startswith("memory."):
            return memory_case(args, args.case, cwd)
        if args.case.startswith("oom."):
            return oom_case(args, args.case, cwd)
        if args.case.startswith("nesting."):
            return nesting_case(args, args.case, cwd)
        return fail("unknown case " + args.case)
    finally:
        shutil.rmtree(cwd, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
