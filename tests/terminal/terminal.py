#!/usr/bin/env python3
"""Drives corvane or corvane-arm through a pseudo-terminal, as a user at a terminal would.

Usage: terminal.py corvane|corvane-arm [--windows] [--timeout S] [-k NAME] -- COMMAND...

Covers what only a terminal shows: Ctrl-C stopping a script (in a loop, in a loop inside
try/catch, in getInput and pause) while the program and its root table go on, Ctrl-C at the
program's own prompt ending it, Ctrl-D in getInput, and line editing with history. Exits 77
(skipped) where no pseudo-terminal can be had.

--windows: the Windows build under wine, whose console turns the terminal's Ctrl-C into the
console control event. Only the Ctrl-C cases run there; wine's console finishes a line being
read before it reports the Ctrl-C, so those cases press ENTER after it.
"""

import argparse
import os
import re
import select
import shutil
import signal
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
SKIP = 77

LEFT, RIGHT, UP = b"\x1b[D", b"\x1b[C", b"\x1b[A"
HOME, END, DELETE, F5 = b"\x1b[H", b"\x1b[F", b"\x1b[3~", b"\x1b[15~"
CTRL_C, CTRL_D, BACKSPACE = b"\x03", b"\x04", b"\x7f"


class Failure(Exception):
    pass


def wine_console_text(text):
    """wine's console output as plain text: cursor moves right as spaces, other sequences dropped."""
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    return re.sub(r"\x1b\[\??[0-9;]*[A-Za-z]", "", text).replace("\r\n", "\n")


class Session:
    """One run of the program on the slave side of a fresh pseudo-terminal."""

    windows = False

    def __init__(self, command, cwd, timeout):
        import pty
        self.timeout = timeout
        self.data = b""
        self.pos = 0
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                os.environ["TERM"] = "xterm"
                # as started from an interactive shell, whatever started this script
                signal.signal(signal.SIGINT, signal.SIG_DFL)
                os.execvp(command[0], command)
            finally:
                os._exit(127)

    def text(self):
        text = self.data.decode("latin-1").replace("\r\n", "\n")
        return wine_console_text(text) if self.windows else text

    def _pump(self, wait):
        ready, _, _ = select.select([self.fd], [], [], wait)
        if not ready:
            return True
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # EIO: the program has closed the terminal
            chunk = b""
        self.data += chunk
        return bool(chunk)

    def expect(self, want):
        """Waits for `want` after what was matched so far; returns the text before it."""
        deadline = time.monotonic() + self.timeout
        while True:
            text = self.text()
            at = text.find(want, self.pos)
            if at >= 0:
                before = text[self.pos:at]
                self.pos = at + len(want)
                return before
            left = deadline - time.monotonic()
            if left <= 0 or not self._pump(min(left, 0.2)) and self._ended():
                raise Failure(f"no {want!r} after {text[self.pos:][-400:]!r}")

    def _ended(self):
        return os.waitpid(self.pid, os.WNOHANG)[0] != 0 if self.pid else True

    def send(self, data):
        os.write(self.fd, data)

    def wait_for_editor(self):
        """Waits until the program's line editor has the terminal in raw mode: keys typed
        earlier would meet the terminal's own line editing (its erase, its end of file)."""
        deadline = time.monotonic() + self.timeout
        while termios.tcgetattr(self.fd)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise Failure("the line editor did not start")
            self._pump(0.02)

    def finish(self):
        """Waits for the program to end; returns its exit code (negative: killed by a signal)."""
        if not self.pid:
            return self.status
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            self._pump(0.1)
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.pid = 0
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
        raise Failure("program did not end; output " + repr(self.text()[self.pos:][-300:]))

    def close(self):
        if self.pid:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.fd)


class Corvane:
    """corvane: names typed at SQ>:, given in full so that no resolution message shows."""
    after = "\n\nSQ>:"

    def __init__(self, session):
        self.s = session
        self.s.expect("SQ>:")
        if session.windows:
            # wine's console takes CR for ENTER, as a Windows console does
            attrs = termios.tcgetattr(session.fd)
            attrs[0] &= ~termios.ICRNL
            termios.tcsetattr(session.fd, termios.TCSANOW, attrs)

    def first(self, name):
        self.s.send(name.encode() + b".nut\r")

    def typed(self, keys):
        self.s.send(keys + b"\r")

    def next(self, name):
        self.s.send(name.encode() + b".nut\r")

    def recall(self, ups):
        self.s.wait_for_editor()
        self.s.send(UP + b"\r")

    def done(self):
        self.s.send(b"quit\r")


class CorvaneArm:
    """corvane-arm: asks for the first name, ".nut" is appended; then the yes/no questions."""
    after = "\n\nRun again? (Y/N) "

    def __init__(self, session):
        self.s = session
        self.s.expect("Enter filename. ")

    def first(self, name):
        self.s.send(name.encode() + b"\r")

    def typed(self, keys):
        self.s.send(keys + b"\r")

    def _ask_new(self):
        self.s.send(b"y\r")
        self.s.expect("Run new file? (Y/N) ")
        self.s.send(b"y\r")
        self.s.expect("Enter filename. ")

    def next(self, name):
        self._ask_new()
        self.s.send(name.encode() + b"\r")

    def recall(self, ups):
        # the answers y typed since count as one line of the history
        self._ask_new()
        self.s.wait_for_editor()
        self.s.send(UP * ups + b"\r")

    def done(self):
        self.s.send(b"n\r")


REPORT = "AN ERROR HAS OCCURED [interrupted]\n\nCALLSTACK\n"


def interrupted_report(d, frame, local, absent=None):
    """Checks the report of an interrupted run up to the program's question after it."""
    d.s.expect(REPORT)
    rest = d.s.expect(d.after)
    if frame not in rest or "\nLOCALS\n" not in rest or local not in rest.split("\nLOCALS\n")[-1]:
        raise Failure(f"report lacks {frame!r} or local {local!r}: {rest!r}")
    if absent and absent in rest:
        raise Failure(f"{absent!r} in {rest!r}")


def stop_loop(d):
    d.first("loop")
    d.s.expect("looping\n")
    time.sleep(0.3)
    d.s.send(CTRL_C)
    interrupted_report(d, "*FUNCTION [main()] loop.nut line [4]", "[turns] ")
    d.next("show")
    d.s.expect("before=kept")
    d.s.expect(d.after)
    d.done()


def stop_loop_in_try(d):
    d.first("trap")
    d.s.expect("trapped\n")
    time.sleep(0.3)
    d.s.send(CTRL_C)
    interrupted_report(d, "*FUNCTION [main()] trap.nut line [5]", "[this] ", absent="caught")
    d.next("show")
    d.s.expect("count>0=true")
    d.s.expect(d.after)
    d.done()


def stop_get_input(d):
    d.first("ask")
    d.s.expect("Name? ")
    d.s.send(b"half typed")
    d.s.expect("half typed")
    d.s.send(CTRL_C)
    interrupted_report(d, "*FUNCTION [main()] ask.nut line [3]", "[this] ", absent="got [")
    d.next("show")
    d.s.expect("asked=set before")
    d.s.expect(d.after)
    d.done()


def stop_get_input_then_enter(d):
    d.first("ask")
    d.s.expect("Name? ")
    time.sleep(0.5)
    d.s.send(b"half" + CTRL_C)
    time.sleep(0.5)
    d.s.send(b"\r")
    interrupted_report(d, "*FUNCTION [main()] ask.nut line [3]", "[this] ", absent="got [")
    d.next("show")
    d.s.expect("asked=set before")
    d.s.expect(d.after)
    d.done()


def stop_pause(d):
    d.first("hold")
    d.s.expect("Press ENTER to continue...")
    d.s.send(CTRL_C)
    interrupted_report(d, "*FUNCTION [main()] hold.nut line [2]", "[this] ", absent="after pause")
    d.done()


def end_of_input_in_get_input(d):
    d.first("ask")
    d.s.expect("Name? ")
    d.s.wait_for_editor()
    d.s.send(CTRL_D)
    d.s.expect("got []\n")
    d.s.expect(d.after)
    d.next("show")
    d.s.expect("asked=set before")
    d.s.expect(d.after)
    d.done()


def end_of_input_typed_ahead(d):
    d.first("busy")
    d.s.expect("busy\n")
    d.s.send(CTRL_D)  # while the loop runs: the terminal is not in raw mode yet
    d.s.expect("got []\n")
    d.s.expect(d.after)
    d.done()


def editing_and_history(d, name_keys, ups):
    d.s.wait_for_editor()
    d.typed(name_keys)
    d.s.expect("before=")
    if "does not exist" in d.s.expect(d.after):
        raise Failure("the edited name did not resolve")
    d.recall(ups)
    d.s.expect("before=")
    if "does not exist" in d.s.expect(d.after):
        raise Failure("the recalled name did not resolve")
    d.next("ask")
    d.s.expect("Name? ")
    d.s.wait_for_editor()
    # hel, left, l: hell; Home x: xhell; Delete: xell; End, Backspace: xel; F5 ignored; o: xelo
    d.s.send(b"hel" + LEFT + b"l" + HOME + b"x" + DELETE + END + BACKSPACE + F5 + b"o\r")
    d.s.expect("got [xelo]\n")
    d.s.expect(d.after)
    d.done()


def ctrl_c_at_prompt(d):
    d.s.send(b"typing" + CTRL_C)


def killed_at_prompt(d):
    d.s.wait_for_editor()
    os.kill(d.s.pid, signal.SIGTERM)
    d.s.finish()
    if not termios.tcgetattr(d.s.fd)[3] & termios.ICANON:
        raise Failure("the terminal was left in raw mode")


CASES_WINDOWS = [
    ("Ctrl-C stops an endless loop", stop_loop, 0),
    ("Ctrl-C stops a loop inside try/catch", stop_loop_in_try, 0),
    ("Ctrl-C stops getInput (ENTER after it)", stop_get_input_then_enter, 0),
]

CASES = {
    "corvane": [
        ("Ctrl-C stops an endless loop", stop_loop, 0),
        ("Ctrl-C stops a loop inside try/catch", stop_loop_in_try, 0),
        ("Ctrl-C stops getInput", stop_get_input, 0),
        ("Ctrl-C stops pause", stop_pause, 0),
        ("Ctrl-D in getInput, then the next name", end_of_input_in_get_input, 0),
        ("Ctrl-D typed before getInput", end_of_input_typed_ahead, 0),
        ("line editing and history",
         lambda d: editing_and_history(d, b"sow.nut" + LEFT * 6 + b"h" + RIGHT * 2 + b"\x1b[4~", 1), 0),
        ("Ctrl-C at the prompt ends the program", ctrl_c_at_prompt, -signal.SIGINT),
        ("killed at the prompt, the terminal is restored", killed_at_prompt, -signal.SIGTERM),
    ],
    "corvane-arm": [
        ("Ctrl-C stops an endless loop", stop_loop, 0),
        ("Ctrl-C stops a loop inside try/catch", stop_loop_in_try, 0),
        ("Ctrl-C stops getInput", stop_get_input, 0),
        ("Ctrl-C stops pause", stop_pause, 0),
        ("Ctrl-D in getInput, then the next name", end_of_input_in_get_input, 0),
        ("Ctrl-D typed before getInput", end_of_input_typed_ahead, 0),
        ("line editing and history",
         lambda d: editing_and_history(d, b"sw" + LEFT + b"o" + HOME + RIGHT * 1 + b"h", 2), 0),
        ("Ctrl-C at the file name ends the program", ctrl_c_at_prompt, -signal.SIGINT),
        ("killed at the file name, the terminal is restored", killed_at_prompt, -signal.SIGTERM),
    ],
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", choices=sorted(CASES))
    parser.add_argument("--windows", action="store_true", help="the Windows build under wine")
    parser.add_argument("--timeout", type=float, default=10)
    parser.add_argument("-k", dest="only", default=None, help="run the cases whose name contains this")
    argv = sys.argv[1:]
    if "--" not in argv:
        parser.error("no program command given (after --)")
    split = argv.index("--")
    opts = parser.parse_args(argv[:split])
    command = [os.path.abspath(c) if os.sep in c and os.path.exists(c) else c for c in argv[split + 1:]]
    if not command:
        parser.error("no program command given (after --)")
    cases = CASES[opts.program]
    if opts.windows or command[-1].lower().endswith(".exe"):
        if opts.program != "corvane":
            print("SKIP: under wine only corvane is driven")
            return SKIP
        Session.windows = True
        cases = CASES_WINDOWS
    try:
        import pty
        master, slave = pty.openpty()
        os.close(master)
        os.close(slave)
    except (ImportError, OSError) as e:
        print(f"SKIP: no pseudo-terminal here ({e})")
        return SKIP
    driver = Corvane if opts.program == "corvane" else CorvaneArm

    root = tempfile.mkdtemp(prefix="corvane-terminal-")
    work = os.path.join(root, "w")
    shutil.copytree(FIXTURES, work)
    failed = ran = 0
    try:
        for name, case, status in cases:
            if opts.only and opts.only not in name:
                continue
            ran += 1
            session = Session(command, work, opts.timeout)
            try:
                case(driver(session))
                got = session.finish()
                if got != status and not (status < 0 and got == 128 - status):
                    raise Failure(f"exit status {got}, expected {status}")
                print(f"PASS {name}")
            except Failure as e:
                failed += 1
                print(f"FAIL {name}: {e}")
            finally:
                session.close()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"{ran - failed}/{ran} terminal cases passed")
    return 1 if failed or not ran else 0


if __name__ == "__main__":
    sys.exit(main())
