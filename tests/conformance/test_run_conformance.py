#!/usr/bin/env python3
"""Checks that run_conformance.py passes exactly the runs that match a case, framing included.

A wrong pass here would hide an engine fault, so each fake program below differs from a correct
one in one way only.
"""

import os
import shlex
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "run_conformance.py")

CLEAR = r"\x1b[2J\x1b[H"
PROMPT = r"\n\nSQ>:"
AGAIN = r"\n\nRun again? (Y/N) "

# The one case: prints a line with what it read, and a line without a newline at the end.
SCRIPT_OUT = b"hello\nread: abc\nend"
SCRIPT_IN = b"abc\nleft over\n"

# (description, body of the fake program, extra runner options, passes?)
# The body writes to `out` (binary stdout); `inp` is binary stdin.
CASES = [
    ("correct corvane framing", f'out.write(b"{CLEAR}" + case + b"{PROMPT}")', [], True),
    ("prompts after the first one are ignored",
     f'out.write(b"{CLEAR}" + case + b"{PROMPT}\\nSQ>:\\nSQ>:\\n")', [], True),
    ("leading screen clear missing", f'out.write(case + b"{PROMPT}")', [], False),
    ("script output cut short", f'out.write(b"{CLEAR}" + case[:-1] + b"{PROMPT}")', [], False),
    ("extra newline before the prompt", f'out.write(b"{CLEAR}" + case + b"\\n{PROMPT}")', [], False),
    ("no prompt after the script", f'out.write(b"{CLEAR}" + case)', [], False),
    ("prompt without its blank lines", f'out.write(b"{CLEAR}" + case + b"SQ>:")', [], False),
    ("correct corvane-arm framing", f'out.write(b"{CLEAR}" + case + b"{AGAIN}")',
     ["--flavor", "corvane-arm"], True),
    ("corvane prompt where corvane-arm asks", f'out.write(b"{CLEAR}" + case + b"{PROMPT}")',
     ["--flavor", "corvane-arm"], False),
    ("CR LF line ends on Windows", f'out.write((case + b"{PROMPT}").replace(b"\\n", b"\\r\\n"))',
     ["--windows"], True),
    ("CR LF line ends elsewhere",
     f'out.write(b"{CLEAR}" + (case + b"{PROMPT}").replace(b"\\n", b"\\r\\n"))', [], False),
    ("non-zero exit status", f'out.write(b"{CLEAR}" + case + b"{PROMPT}"); sys.exit(3)', [], False),
    ("killed by a signal",
     f'out.write(b"{CLEAR}" + case + b"{PROMPT}"); out.flush(); os.kill(os.getpid(), 9)', [], False),
    ("hangs after the right output",
     f'out.write(b"{CLEAR}" + case + b"{PROMPT}"); out.flush(); time.sleep(60)',
     ["--timeout", "1"], False),
]

FAKE = """\
import os, sys, time
out = sys.stdout.buffer
inp = sys.stdin.buffer
assert sys.argv[1] == "echo.nut" and os.path.exists("echo.nut"), sys.argv
first = inp.readline().rstrip(b"\\n")
case = b"hello\\nread: " + first + b"\\nend"
{body}
"""


class RunnerVerdicts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        area = os.path.join(cls.tmp.name, "cases", "area")
        os.makedirs(area)
        for ext, data in ((".nut", b"// fixture\n"), (".out", SCRIPT_OUT), (".in", SCRIPT_IN)):
            with open(os.path.join(area, "echo" + ext), "wb") as f:
                f.write(data)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def run_fake(self, index, body, options):
        prog = os.path.join(self.tmp.name, "fake%d" % index)
        with open(prog, "w") as f:
            f.write(FAKE.format(body=body))
        cmd = [sys.executable, RUNNER, "--cases", os.path.join(self.tmp.name, "cases"),
               "--emulator=" + sys.executable, prog] + options
        return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)

    def test_verdicts(self):
        for index, (what, body, options, passes) in enumerate(CASES):
            with self.subTest(what):
                res = self.run_fake(index, body, options)
                text = res.stdout.decode(errors="replace")
                self.assertEqual(res.returncode == 0, passes, text)
                self.assertIn("1/1 passed" if passes else "0/1 passed", text)

    def test_failure_shows_a_diff_of_the_script_output(self):
        body = f'out.write(b"{CLEAR}" + case.replace(b"hello", b"help") + b"{PROMPT}")'
        text = self.run_fake(100, body, []).stdout.decode()
        self.assertIn("-hello\n+help\n", text)
        self.assertIn("end\\ (no newline)", text)

    def test_emulator_with_its_own_options_as_one_value(self):
        prog = os.path.join(self.tmp.name, "fake_options")
        with open(prog, "w") as f:
            f.write(FAKE.format(body=f'assert sys.flags.ignore_environment; out.write(b"{CLEAR}" + case + b"{PROMPT}")'))
        cmd = [sys.executable, RUNNER, "--cases", os.path.join(self.tmp.name, "cases"),
               "--emulator", shlex.quote(sys.executable) + " -E", prog]
        res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertIn("1/1 passed", res.stdout.decode(errors="replace"))

    def test_skips_are_counted_apart(self):
        body = f'out.write(b"{CLEAR}" + case + b"{PROMPT}")'
        text = self.run_fake(101, body, ["--skip", "echo"]).stdout.decode()
        self.assertIn("0/0 passed, 1 skipped", text)


if __name__ == "__main__":
    unittest.main()
