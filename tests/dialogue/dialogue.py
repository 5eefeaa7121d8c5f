#!/usr/bin/env python3
"""Drives corvane or corvane-arm through console dialogues.

Usage: dialogue.py corvane|corvane-arm [--windows] [--timeout S] [-k NAME] -- COMMAND...

COMMAND starts the program (for example `wine build-mingw/shell/corvane.exe`).
Each case starts the program in a fresh copy of fixtures/, waits for every
expected piece of output before typing the next answer, and then checks that
the program ends with status 0, prints nothing more and nothing on stderr.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
EXAMPLES = os.path.join(HERE, "..", "..", "examples")

# Stands for the console clearing inside expected output.
CLEAR = "\x00CLEAR\x00"
ANSI_CLEAR = "\x1b[2J\x1b[H"


@dataclass
class Out:
    """Output expected next, exactly."""
    text: str


@dataclass
class In:
    """A line typed once everything before it has appeared."""
    line: str


@dataclass
class Eof:
    """Standard input ends."""


@dataclass
class Capture:
    """Output up to and including `until`, recorded to be compared between runs."""
    until: str
    check: object = None  # optional predicate on the captured text


@dataclass
class Case:
    name: str
    steps: list
    args: list = field(default_factory=list)
    runs: int = 1  # > 1: every run must capture the same texts


class Failure(Exception):
    pass


class Stream:
    """Collects a pipe's bytes on a thread; text is read with CR LF as LF."""

    windows = False

    def __init__(self, pipe):
        self._data = bytearray()
        self._closed = False
        self._cond = threading.Condition()
        self._thread = threading.Thread(target=self._pump, args=(pipe,), daemon=True)
        self._thread.start()

    def _pump(self, pipe):
        while True:
            chunk = os.read(pipe.fileno(), 4096)
            with self._cond:
                if not chunk:
                    self._closed = True
                    self._cond.notify_all()
                    return
                self._data += chunk
                self._cond.notify_all()

    def _decoded(self):
        text = self._data.decode("latin-1").replace("\r\n", "\n")
        # CLS writes a form feed, or nothing, into a pipe; the scripts never print one.
        return text.replace("\f", "") if self.windows else text

    def text(self):
        with self._cond:
            return self._decoded()

    def wait(self, ready, timeout):
        """Waits until ready(text, closed) holds; returns (text, closed)."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                text = self._decoded()
                if ready(text, self._closed) or self._closed:
                    return text, self._closed
                left = deadline - time.monotonic()
                if left <= 0:
                    return text, self._closed
                self._cond.wait(left)

    def join(self, timeout):
        self._thread.join(timeout)


def show(text):
    return repr(text.replace(ANSI_CLEAR, "<CLEAR>"))


def run_once(case, command, workdir, clear_text, timeout):
    """Runs one dialogue; returns the captured texts."""
    env = dict(os.environ, WINEDEBUG="-all")
    proc = subprocess.Popen(command + case.args, cwd=workdir, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = Stream(proc.stdout), Stream(proc.stderr)
    pos = 0
    captured = []
    try:
        for step in case.steps:
            if isinstance(step, Out):
                want = step.text.replace(CLEAR, clear_text)
                end = pos + len(want)

                def ready(text, _closed, want=want):
                    got = text[pos:pos + len(want)]
                    return len(text) >= end or not want.startswith(got)

                text, closed = out.wait(ready, timeout)
                got = text[pos:end]
                if got != want:
                    why = "output differs" if len(got) == len(want) or not want.startswith(got) else (
                        "program ended" if closed else "timed out (output not flushed?)")
                    raise Failure(f"{why}\n  expected: {show(want)}\n  got:      {show(got)}"
                                  f"\n  before it: {show(text[max(0, pos - 60):pos])}")
                pos = end
            elif isinstance(step, Capture):
                until = step.until.replace(CLEAR, clear_text)
                text, _ = out.wait(lambda t, _c: until in t[pos:], timeout)
                at = text.find(until, pos)
                if at < 0:
                    raise Failure(f"no {show(until)} in output after {show(text[pos:])}")
                piece = text[pos:at + len(until)]
                if step.check and not step.check(piece):
                    raise Failure(f"captured output rejected: {show(piece)}")
                captured.append(piece)
                pos = at + len(until)
            elif isinstance(step, In):
                try:
                    proc.stdin.write(step.line.encode("latin-1") + b"\n")
                    proc.stdin.flush()
                except BrokenPipeError:
                    raise Failure(f"program stopped reading before {step.line!r}")
            elif isinstance(step, Eof):
                proc.stdin.close()
        try:
            status = proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"program did not end; output so far {show(out.text()[pos:])}")
        out.join(timeout)
        err.join(timeout)
        rest = out.text()[pos:]
        if rest:
            raise Failure(f"unexpected further output {show(rest)}")
        if status != 0:
            raise Failure(f"exit status {status}")
        if err.text():
            raise Failure(f"output on stderr {show(err.text())}")
        return captured
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        for pipe in (proc.stdin, proc.stdout, proc.stderr):
            try:
                pipe.close()
            except (OSError, ValueError):
                pass


def make_workdir():
    root = tempfile.mkdtemp(prefix="corvane-dialogue-")
    work = os.path.join(root, "w")
    shutil.copytree(FIXTURES, work)
    shutil.copytree(EXAMPLES, os.path.join(work, "examples"))
    os.mkdir(os.path.join(work, "folder"))
    return root, work


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", choices=["corvane", "corvane-arm"])
    parser.add_argument("--windows", action="store_true",
                        help="a Windows build: the console is cleared with CLS (automatic for an .exe)")
    parser.add_argument("--timeout", type=float,
                        default=float(os.environ.get("CORVANE_DIALOGUE_TIMEOUT", "10")))
    parser.add_argument("-k", dest="only", default=None, help="run the cases whose name contains this")
    argv = sys.argv[1:]
    if "--" not in argv:
        parser.error("no program command given (after --)")
    split = argv.index("--")
    opts = parser.parse_args(argv[:split])
    # The program runs inside the fixture copy: make relative file paths absolute.
    command = [os.path.abspath(c) if os.sep in c and os.path.exists(c) else c for c in argv[split + 1:]]
    if not command:
        parser.error("no program command given (after --)")
    if opts.windows or command[-1].lower().endswith(".exe"):
        Stream.windows = True
        clear_text = ""
    else:
        clear_text = ANSI_CLEAR

    sys.path.insert(0, HERE)
    # The case tables import this file as `dialogue`: let them share its classes.
    sys.modules.setdefault("dialogue", sys.modules[__name__])
    if opts.program == "corvane":
        from cases_corvane import CASES
    else:
        from cases_corvane_arm import CASES

    root, work = make_workdir()
    failed = 0
    ran = 0
    try:
        for case in CASES:
            if opts.only and opts.only not in case.name:
                continue
            ran += 1
            try:
                results = [run_once(case, command, work, clear_text, opts.timeout) for _ in range(case.runs)]
                if any(r != results[0] for r in results[1:]):
                    raise Failure("runs differ: " + " / ".join(show("".join(r)) for r in results))
                print(f"PASS {case.name}")
            except Failure as e:
                failed += 1
                print(f"FAIL {case.name}: {e}")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"{ran - failed}/{ran} dialogue cases passed")
    return 1 if failed or not ran else 0


if __name__ == "__main__":
    sys.exit(main())
