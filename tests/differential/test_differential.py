#!/usr/bin/env python3
"""Checks the differential tool itself: the reducer with a fake verdict, the generator's
determinism, and the runner end to end with fake programs in place of both shells."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import generator  # noqa: E402
import reducer  # noqa: E402

RUNNER = os.path.join(HERE, "run_differential.py")


class Balanced(unittest.TestCase):
    def test_cases(self):
        for text, ok in [("f(a[1], {b = 2});", True),
                         ("f(a[1);", False),
                         ("{ ( }", False),
                         ('print("(");', True),
                         ("print('{');", True),
                         ('print("\\")");', True),
                         ('@"a "" ( b"', True),
                         ("// (\nx", True),
                         ('print("open', False),
                         ("}", False)]:
            self.assertEqual(reducer.balanced(text), ok, text)


class Reduce(unittest.TestCase):
    def program(self):
        return ["function f() {",
                "  local a = 1;",
                "  if (a) {",
                "    print(a);",
                "    BAD(a);",
                "  }",
                "  print(2);",
                "}",
                "f();",
                "print(3);"]

    def test_keeps_the_cause_and_its_context(self):
        # The fault shows only when BAD runs inside f, and f is called.
        def keeps(src):
            return "BAD(a)" in src and "f();" in src and "function f()" in src

        out, tests = reducer.reduce(self.program(), keeps)
        self.assertTrue(keeps(out))
        self.assertTrue(reducer.balanced(out))
        self.assertNotIn("print(3)", out)
        self.assertNotIn("print(2)", out)
        self.assertNotIn("local a", out)
        self.assertEqual(out, "function f() {\n  if (a) {\n    BAD(a);\n  }\n}\nf();\n")
        self.assertGreater(tests, 0)

    def test_never_tries_unbalanced_sources(self):
        seen = []

        def keeps(src):
            seen.append(src)
            return "BAD" in src

        reducer.reduce(self.program(), keeps)
        self.assertTrue(seen)
        self.assertTrue(all(reducer.balanced(s) for s in seen))

    def test_budget_is_respected(self):
        calls = []

        def keeps(src):
            calls.append(src)
            return True

        reducer.reduce(["x%d;" % i for i in range(200)], keeps, max_tests=7)
        self.assertLessEqual(len(calls), 7)


class Generate(unittest.TestCase):
    def test_same_seed_same_program(self):
        self.assertEqual(generator.source(17), generator.source(17))
        self.assertNotEqual(generator.source(17), generator.source(18))

    def test_programs_are_balanced_and_sized(self):
        for seed in range(1, 40):
            src = generator.source(seed)
            self.assertTrue(reducer.balanced(src), seed)
            self.assertGreater(src.count("\n"), 50, seed)

    def test_avoided_features_leave_no_trace(self):
        for seed in range(1, 60):
            src = generator.source(seed, avoid=generator.FEATURES)
            self.assertNotIn("function _newslot", src)
            self.assertNotRegex(src, r"\.slice\(-?\d+(, -?\d+)?\)")
            self.assertIn("::SORTED_SHOW <- true;", src)


# A fake shell: frames the script's output as the shells do. It "runs" a script by printing
# every line that starts with "out ". The fake engine also prints a line containing WRONG twice.
FAKE = textwrap.dedent("""\
    #!{python}
    import sys
    lines = open(sys.argv[1]).read().split("\\n")
    out = [l[4:] for l in lines if l.startswith("out ")]
    if {buggy}:
        out = [l + ("!" if "WRONG" in l else "") for l in out]
    sys.stdout.write("\\x1b[2J\\x1b[H" + "\\n".join(out) + "\\n\\nSQ>:")
    """)


class Runner(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        for name, buggy in [("ref", False), ("eng", True)]:
            path = os.path.join(self.dir, name)
            with open(path, "w") as f:
                f.write(FAKE.format(python=sys.executable, buggy=buggy))
            os.chmod(path, 0o755)

    def tearDown(self):
        self.tmp.cleanup()

    def run_tool(self, *args):
        return subprocess.run([sys.executable, RUNNER, "--oracle", os.path.join(self.dir, "ref"),
                               "--binary", os.path.join(self.dir, "eng"),
                               "--out", os.path.join(self.dir, "found")] + list(args),
                              capture_output=True, text=True, timeout=120)

    def test_reduces_a_difference_to_its_line(self):
        script = os.path.join(self.dir, "case.nut")
        with open(script, "w") as f:
            f.write("".join("out line %d\n" % i for i in range(30)).replace("line 17", "WRONG 17"))
        r = self.run_tool("--reduce-file", script)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        with open(os.path.join(self.dir, "found", "seed_0.nut")) as f:
            self.assertEqual(f.read(), "out WRONG 17\n")

    def test_equal_programs_pass(self):
        # Generated programs print nothing through the fake shells: no difference.
        r = self.run_tool("--count", "3", "-q")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("3 same, 0 differ", r.stdout)

    def test_skips_without_oracle(self):
        r = subprocess.run([sys.executable, RUNNER, "--oracle", os.path.join(self.dir, "absent"),
                            "--skip-code", "77"], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 77)
        self.assertIn("skipped: no oracle", r.stdout)

    def test_writes_programs(self):
        folder = os.path.join(self.dir, "seeds")
        r = subprocess.run([sys.executable, RUNNER, "--write", folder, "--count", "4", "--seed", "9"],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(folder)), ["gen_%06d.nut" % s for s in range(9, 13)])
        with open(os.path.join(folder, "gen_000010.nut")) as f:
            self.assertEqual(f.read(), generator.source(10))

    def test_hook_is_set_before_the_program(self):
        folder = os.path.join(self.dir, "hooked")
        r = subprocess.run([sys.executable, RUNNER, "--write", folder, "--count", "1", "--seed", "3", "--hook"],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(folder, "gen_000003.nut")) as f:
            first, rest = f.read().split("\n", 1)
        self.assertTrue(first.startswith("setdebughook(function(t, s, l, fn)"), first)
        self.assertEqual(rest, generator.source(3))

    def test_hook_lines_compile_the_program_with_debug_information(self):
        folder = os.path.join(self.dir, "lines")
        r = subprocess.run([sys.executable, RUNNER, "--write", folder, "--count", "1", "--seed", "3",
                            "--hook-lines"], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(folder, "gen_000003.nut")) as f:
            text = f.read()
        self.assertTrue(text.startswith("enabledebuginfo(true);\nlocal __prog = compilestring(@\""), text[:80])
        self.assertIn(generator.source(3).replace('"', '""'), text)
        self.assertTrue(text.endswith("__prog();\n"))


if __name__ == "__main__":
    unittest.main()
