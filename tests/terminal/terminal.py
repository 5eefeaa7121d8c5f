#!/usr/bin/env python3
"""Drives corvane or corvane-arm through a pseudo-terminal, as a user at a terminal would.

Usage: terminal.py corvane|corvane-arm [--windows] [--timeout S] [-k NAME] -- COMMAND...

Covers what only a terminal shows: Ctrl-C stopping a script (in a loop, in a loop inside
try/catch, in getInput and pause) while the program and its root table go on, Ctrl-C at the
program's own prompts and questions asking again (also pressed twice after a stopped run),
Ctrl-D in getInput, NUL (Ctrl-Space), Ctrl-Z and SIGCONT at a prompt, and line editing with
history, Tab, wide and combining characters and lines wider than the terminal. What the editor
shows is checked on a model screen fed with the bytes it writes. Exits 77 (skipped) where no
pseudo-terminal can be had.

--windows: the Windows build under wine, whose console turns the terminal's Ctrl-C into the
console control event. The Ctrl-C cases and UTF-8 text run there; wine's console finishes a
line being read before it reports the Ctrl-C, so those cases press ENTER after it.
"""

import argparse
import fcntl
import os
import re
import select
import shutil
import signal
import sys
import tempfile
import struct
import termios
import time
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
SKIP = 77

LEFT, RIGHT, UP = b"\x1b[D", b"\x1b[C", b"\x1b[A"
HOME, END, DELETE, F5 = b"\x1b[H", b"\x1b[F", b"\x1b[3~", b"\x1b[15~"
CTRL_C, CTRL_D, BACKSPACE, CTRL_Z, NUL = b"\x03", b"\x04", b"\x7f", b"\x1a", b"\x00"


class Failure(Exception):
    pass


def wine_console_text(text):
    """wine's console output as plain text: cursor moves right as spaces, other sequences dropped."""
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    return re.sub(r"\x1b\[\??[0-9;]*[A-Za-z]", "", text).replace("\r\n", "\n")


def char_columns(ch):
    if unicodedata.combining(ch) or unicodedata.category(ch) in ("Mn", "Me", "Cf"):
        return 0
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


class Screen:
    """A terminal screen as xterm keeps it, fed with what the program writes: printable
    characters (wide ones take two cells, combining marks join the cell before), the wrap held
    at a row's last column until the next character, CR, LF, BS, cursor moves and erasing."""

    def __init__(self, cols, rows=24):
        self.cols, self.rows = cols, rows
        self.cells = [[" "] * cols for _ in range(rows)]
        self.row = self.col = 0
        self.wrap = False  # the cursor is held at the last column

    def _down(self):
        if self.row == self.rows - 1:
            self.cells.pop(0)
            self.cells.append([" "] * self.cols)
        else:
            self.row += 1

    def _put(self, ch):
        w = char_columns(ch)
        if w == 0:
            r, c = (self.row, self.col) if self.wrap else (self.row, self.col - 1)
            if c >= 0:
                self.cells[r][c] += ch
            return
        if self.wrap or self.col + w > self.cols:
            self.col = 0
            self._down()
            self.wrap = False
        self.cells[self.row][self.col] = ch
        if w == 2:
            self.cells[self.row][self.col + 1] = ""
        if self.col + w >= self.cols:
            self.col = self.cols - 1
            self.wrap = True
        else:
            self.col += w

    def feed(self, text):
        i = 0
        while i < len(text):
            ch = text[i]
            if ch == "\x1b" and text[i + 1:i + 2] == "[":
                m = re.match(r"\x1b\[([0-9;?]*)([@-~])", text[i:])
                i += len(m.group(0))
                self._csi(m.group(1), m.group(2))
                continue
            i += 1
            if ch == "\r":
                self.col, self.wrap = 0, False
            elif ch == "\n":
                self._down()
                self.wrap = False
            elif ch == "\b":
                self.col, self.wrap = max(0, self.col - 1), False
            elif ch == "\t":
                self.col, self.wrap = min(self.cols - 1, (self.col // 8 + 1) * 8), False
            elif ch >= " ":
                self._put(ch)

    def _csi(self, params, final):
        n = int(params) if params.isdigit() else 1
        if final in "ABCD":
            self.wrap = False
        if final == "A":
            self.row = max(0, self.row - n)
        elif final == "B":
            self.row = min(self.rows - 1, self.row + n)
        elif final == "C":
            self.col = min(self.cols - 1, self.col + n)
        elif final == "D":
            self.col = max(0, self.col - n)
        elif final == "H":
            self.row = self.col = 0
            self.wrap = False
        elif final == "K":
            self.cells[self.row][self.col:] = [" "] * (self.cols - self.col)
        elif final == "J":
            start = 0 if params == "2" else self.row
            if params != "2":
                self.cells[self.row][self.col:] = [" "] * (self.cols - self.col)
                start = self.row + 1
            for r in range(start, self.rows):
                self.cells[r] = [" "] * self.cols

    def line(self, r):
        return "".join(self.cells[r])

    def cursor(self):
        return self.row, self.col


def screen_of(session, cols):
    """The model screen after everything the program wrote to the session so far."""
    screen = Screen(cols)
    screen.feed(session.data.decode("utf-8", "replace"))
    return screen


def expect_screen(session, cols, check, what):
    """Waits until check(screen) holds for the screen the program's output has drawn."""
    deadline = time.monotonic() + session.timeout
    while True:
        screen = screen_of(session, cols)
        if check(screen):
            return screen
        if time.monotonic() > deadline:
            rows = [screen.line(r).rstrip() for r in range(screen.rows)]
            raise Failure(f"screen does not show {what}: {[r for r in rows if r]!r}, cursor {screen.cursor()}")
        session._pump(0.05)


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
                os.environ["LC_ALL"] = "C.UTF-8"  # the terminal's bytes are UTF-8
                # as started from an interactive shell, whatever started this script
                signal.signal(signal.SIGINT, signal.SIG_DFL)
                if self.windows:
                    # wine's console takes CR for ENTER, as a Windows console does; set before
                    # wine starts, which puts the terminal in a mode of its own
                    attrs = termios.tcgetattr(0)
                    attrs[0] &= ~termios.ICRNL
                    termios.tcsetattr(0, termios.TCSANOW, attrs)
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

    def expect_text(self, want):
        """Waits for `want` in the output so far read as UTF-8 (each byte taken as written)."""
        deadline = time.monotonic() + self.timeout
        while True:
            text = self.data.decode("utf-8", "replace").replace("\r\n", "\n")
            text = wine_console_text(text) if self.windows else text
            if want in text:
                return
            if time.monotonic() > deadline or not self._pump(0.2) and self._ended():
                raise Failure(f"no {want!r} in {text[-300:]!r}")

    def _ended(self):
        return os.waitpid(self.pid, os.WNOHANG)[0] != 0 if self.pid else True

    def send(self, data):
        os.write(self.fd, data)

    def set_columns(self, cols):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, cols, 0, 0))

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
    prompt = question = "SQ>:"

    @staticmethod
    def rest(keys):
        return keys + b".nut"

    def __init__(self, session):
        self.s = session
        self.s.expect("SQ>:")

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
    prompt = "Enter filename. "
    question = "Run again? (Y/N) "

    @staticmethod
    def rest(keys):
        return keys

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


def again_after_ctrl_c(d, prompt, typed=b"typing"):
    """At a prompt or question: what was typed and Ctrl-C give a new line and the same again."""
    d.s.wait_for_editor()
    d.s.send(typed + CTRL_C)
    d.s.expect(typed.decode() + "^C\n" + prompt)


def ctrl_c_at_prompt(d):
    again_after_ctrl_c(d, "SQ>:")
    again_after_ctrl_c(d, "SQ>:", b"")
    # the typed text is gone: the next line alone names the script
    d.next("show")
    d.s.expect("before=-")
    d.s.expect(d.after)
    d.done()


def ctrl_c_at_each_question(d):
    again_after_ctrl_c(d, "Enter filename. ", b"xx")
    d.s.send(b"show\r")
    d.s.expect("before=-")
    d.s.expect(d.after)
    again_after_ctrl_c(d, "Run again? (Y/N) ", b"ye")
    d.s.send(b"maybe\r")
    d.s.expect("\nCome again? (Y/N) ")
    again_after_ctrl_c(d, "Come again? (Y/N) ", b"n")
    d.s.send(b"y\r")
    d.s.expect("Run new file? (Y/N) ")
    again_after_ctrl_c(d, "Run new file? (Y/N) ", b"y")
    d.s.send(b"n\r")  # the same file again
    d.s.expect("before=-")
    d.s.expect(d.after)
    d.done()


def double_ctrl_c(d, gap):
    """Ctrl-C twice: the first stops the loop, the second lands wherever `gap` puts it."""
    d.first("loop")
    d.s.expect("looping\n")
    time.sleep(0.2)
    d.s.send(CTRL_C)
    if gap:
        time.sleep(gap)
    d.s.send(CTRL_C)
    # the terminal echoes each ^C, and one that comes while it is not in raw mode makes it drop
    # the output still queued (part of the report, or the blank lines before the question)
    d.s.expect(d.question)
    time.sleep(0.3)
    # under wine a Ctrl-C can reach the prompt late (its console under load): it discards the
    # next line typed, and the prompt comes again; then the name is typed once more
    for _ in range(3 if d.s.windows else 1):
        d.next("show")
        if "before=kept" in d.s.expect(d.after):
            break
    else:
        raise Failure("the program did not run the next script")
    d.done()


def nul_at_prompt(d):
    d.s.wait_for_editor()
    d.s.send(NUL)
    time.sleep(0.2)
    d.s.send(b"sh" + NUL + d.rest(b"ow") + b"\r")  # Ctrl-Space inside a line is dropped too
    d.s.expect("before=")
    if "does not exist" in d.s.expect(d.after):
        raise Failure("NUL went into the name")
    d.done()


def typed_ahead(d):
    """Keys typed while a script runs, before getInput's editor starts: a NUL (Ctrl-Space) is
    not the end of input; a whole line is taken as it is, shown once (by the terminal)."""
    d.first("busy")
    d.s.expect("busy\n")
    d.s.send(NUL)  # the terminal is not in raw mode yet
    d.s.expect("Name? ")
    d.s.wait_for_editor()
    d.s.send(b"x\r")
    d.s.expect("got [x]\n")
    d.s.expect(d.after)
    d.next("busy")
    d.s.expect("busy\n")
    d.s.send(b"early\r")
    shown = d.s.expect("got [early]\n")
    if shown.count("early") != 1:
        raise Failure(f"the line typed ahead shows {shown.count('early')} times: {shown!r}")
    d.s.expect(d.after)
    d.done()


def wide_and_combining(d):
    """getInput's line: the screen shows each edit where the string has it."""
    d.s.set_columns(40)
    d.first("ask")
    d.s.expect("Name? ")
    d.s.wait_for_editor()
    d.s.send("日本語".encode() + LEFT + LEFT + b"X")
    expect_screen(d.s, 40, lambda sc: sc.line(sc.row).rstrip() == "Name? 日X本語" and sc.col == 9,
                  "Name? 日X本語 with the cursor after X")
    # e with a combining acute accent is one place: Left goes over both, Backspace takes both
    d.s.send(END + "e\u0301".encode() + LEFT + b"<" + END + BACKSPACE + b"\tz")
    expect_screen(d.s, 40, lambda sc: sc.line(sc.row).rstrip() == "Name? 日X本語<  z" and sc.col == 17,
                  "the mark gone with its e, a Tab to column 16")
    d.s.send(b"\r")
    d.s.expect("got [日X本語<\tz]\n".encode().decode("latin-1"))
    d.s.expect(d.after)
    d.done()


def long_lines(d):
    """A line over three rows of a 20-column terminal, edited at its start, middle and end."""
    cols = 20
    d.s.set_columns(cols)
    d.first("ask")
    d.s.expect("Name? ")
    d.s.wait_for_editor()
    text = "abcdefghijklm" + "日" + "opqrstuvwxyz0123456789"  # the wide one does not fit at column 19
    d.s.send(text.encode())
    d.s.send(HOME + b"<" + RIGHT * 3 + BACKSPACE + END + b">" + LEFT * 30 + b"#")
    # "<" at the start, the c gone, ">" at the end, "#" 30 places before the end
    line = "<" + text[:2] + text[3:] + ">"
    at = len(line) - 30
    line = line[:at] + "#" + line[at:]
    # the cursor after "#", counted on the screen
    off = 0
    for ch in "Name? " + line[:at + 1]:
        w = char_columns(ch)
        if w == 2 and off % cols == cols - 1:
            off += 1
        off += w

    def shows(sc):
        rows = [sc.line(r) for r in range(sc.rows)]
        top = next((i for i, r in enumerate(rows) if r.startswith("Name? ")), None)
        if top is None:
            return False
        joined = "".join(r.rstrip(" ") for r in rows[top:top + 3])
        return joined == "Name? " + line and sc.cursor() == (top + off // cols, off % cols)

    expect_screen(d.s, cols, shows, repr("Name? " + line) + " over three rows")
    d.s.send(b"\r")
    d.s.expect("got [" + line.encode().decode("latin-1") + "]\n")
    d.s.expect(d.after)
    d.done()


def stopped_and_continued(d, stop):
    """Ctrl-Z (or SIGSTOP from outside), then SIGCONT: the prompt and the line are shown again."""
    d.s.wait_for_editor()
    d.s.send(b"sho")
    d.s.expect("sho")
    stop(d.s)
    d.s.expect("\r\x1b[K" + d.prompt + "sho")
    d.s.wait_for_editor()
    d.s.send(d.rest(b"w") + b"\r")
    d.s.expect("before=-")
    d.s.expect(d.after)
    d.done()


def ctrl_z(s):
    # the session's process group has no shell to continue it: the stop is dropped by the
    # kernel, and the editor goes on as after fg
    s.send(CTRL_Z)
    s.expect("^Z\n")


def sigstop(s):
    os.kill(s.pid, signal.SIGSTOP)
    time.sleep(0.2)
    os.kill(s.pid, signal.SIGCONT)


def utf8_as_written(d):
    """The console shows a UTF-8 script's text as written, and hands typed UTF-8 over as it is."""
    d.first("utf8")
    d.s.expect_text("café 日本\n")
    time.sleep(0.3)
    d.s.send("é\r".encode())
    d.s.expect_text("typed [é]\n")
    d.s.expect(d.after)
    d.done()


def ctrl_c_at_prompt_windows(d):
    """wine's console: the Ctrl-C is reported once ENTER ends the line; the line is dropped."""
    d.s.send(b"typing" + CTRL_C)
    time.sleep(0.5)
    d.s.send(b"\r")
    if "does not exist" in d.s.expect("SQ>:"):
        raise Failure("the line typed before Ctrl-C was taken as a name")
    time.sleep(0.3)
    d.next("show")
    d.s.expect("before=-")
    d.s.expect(d.after)
    d.done()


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
    ("Ctrl-C at the prompt asks again", ctrl_c_at_prompt_windows, 0),
    ("UTF-8 text shows as written", utf8_as_written, 0),
    ("Ctrl-C twice after a stopped run", lambda d: double_ctrl_c(d, 0.05), 0),
]

# where the second Ctrl-C lands: with the first, during the report, at the prompt
DOUBLE_GAPS = [0, 0.02, 0.1, 0.3]

COMMON = [
    ("NUL at the prompt", nul_at_prompt, 0),
    ("NUL and a whole line typed while a script runs", typed_ahead, 0),
    ("wide and combining characters, Tab", wide_and_combining, 0),
    ("lines wider than the terminal", long_lines, 0),
    ("Ctrl-Z at the prompt, then continued", lambda d: stopped_and_continued(d, ctrl_z), 0),
    ("SIGSTOP and SIGCONT at the prompt", lambda d: stopped_and_continued(d, sigstop), 0),
] + [(f"Ctrl-C twice after a stopped run, {gap} s apart", lambda d, g=gap: double_ctrl_c(d, g), 0)
     for gap in DOUBLE_GAPS]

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
        ("Ctrl-C at the prompt asks again", ctrl_c_at_prompt, 0),
        ("killed at the prompt, the terminal is restored", killed_at_prompt, -signal.SIGTERM),
    ] + COMMON,
    "corvane-arm": [
        ("Ctrl-C stops an endless loop", stop_loop, 0),
        ("Ctrl-C stops a loop inside try/catch", stop_loop_in_try, 0),
        ("Ctrl-C stops getInput", stop_get_input, 0),
        ("Ctrl-C stops pause", stop_pause, 0),
        ("Ctrl-D in getInput, then the next name", end_of_input_in_get_input, 0),
        ("Ctrl-D typed before getInput", end_of_input_typed_ahead, 0),
        ("line editing and history",
         lambda d: editing_and_history(d, b"sw" + LEFT + b"o" + HOME + RIGHT * 1 + b"h", 2), 0),
        ("Ctrl-C at each question asks it again", ctrl_c_at_each_question, 0),
        ("killed at the file name, the terminal is restored", killed_at_prompt, -signal.SIGTERM),
    ] + COMMON,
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
