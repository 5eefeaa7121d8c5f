"""Dialogues with corvane, the SQ>: shell. Scripts are in fixtures/."""

import re

from dialogue import CLEAR, Capture, Case, Eof, In, Out

P = "SQ>:"
AFTER = "\n\n" + P  # what follows every handled name


def missing(name):
    """The two resolution messages for a name with neither plain nor .nut file."""
    return (f'"{name}" does not exist! Checking for "{name}.nut"...\n'
            f'"{name}.nut" does not exist! Checking for "{name}.sq"...\n')


def not_nut(name):
    return f'"{name}" does not exist! Checking for "{name}.nut"...\n'


def quit_():
    return [In("quit"), Out("\n")]


def typed(name, output):
    """Types a name at the prompt; output is what follows the echoed newline."""
    return [In(name), Out("\n" + output + AFTER)]


RUNTIME_ERROR_REPORT = (
    "before\n"
    "\nAN ERROR HAS OCCURED [failed with 4]\n"
    "\nCALLSTACK\n"
    "*FUNCTION [fail()] runtime_error.nut line [3]\n"
    "*FUNCTION [main()] runtime_error.nut line [6]\n"
    "\nLOCALS\n"
    "[half] 4\n[n] 8\n[this] TABLE\n[vargv] ARRAY\n[this] TABLE\n")

RANDOM_BOUNDS = (
    "ranges ok\n"
    "integer float\n"
    + "randInt: bound is zero\n" * 2
    + "randInt: bad bound\n" * 5
    + "randFloat: bound not positive\n" * 2
    + "randFloat: bad bound\n" * 4)


MENU = "=== Shopping list ===\n{}\n[a]dd  [r]emove  [q]uit\n> "


def guess_ends(text):
    return re.fullmatch(r"(Too low\.|Too high\.)\nGuess 2 of 7: \nGiving up\? It was \d+\. Bye!\n"
                        + re.escape(AFTER), text) is not None or text.startswith("Right!")


def random_line(text):
    return re.fullmatch(r"[0-5] [0-5] [0-5] (10|[1-9](\.\d+)?)" + re.escape(AFTER), text) is not None


CASES = [
    # Start-up and leaving.
    Case("first output is the prompt", [Out(P)] + quit_()),
    Case("exit typed", [Out(P), In("exit"), Out("\n")]),
    Case("quit as argument prints nothing", [], args=["quit"]),
    Case("exit as argument prints nothing", [], args=["exit"]),
    Case("end of input at the prompt ends like quit", [Out(P), Eof(), Out("\n")]),
    Case("empty line brings the prompt back", [Out(P), In(""), Out("\n" + P), In(""), Out("\n" + P)] + quit_()),

    # Name resolution: unchanged, then .nut, then .sq.
    Case("argument found unchanged", [Out(CLEAR + "hello" + AFTER)] + quit_(), args=["hello.nut"]),
    Case("argument resolved like a typed name", [Out(not_nut("hello") + CLEAR + "hello" + AFTER)] + quit_(),
         args=["hello"]),
    Case("typed names resolve in three steps", [Out(P)]
         + typed("hello.nut", CLEAR + "hello")
         + typed("plain", CLEAR + "plain ran")
         + typed("hello", not_nut("hello") + CLEAR + "hello")
         + typed("both", not_nut("both") + CLEAR + "nut wins")
         + typed("onlysq", missing("onlysq") + CLEAR + "sq ran")
         + typed("nothing", missing("nothing") + "File not found!")
         + quit_()),
    Case("names that only look like quit or exit", [Out(P)]
         + typed("Quit", missing("Quit") + "File not found!")
         + typed("quit ", missing("quit ") + "File not found!")
         + typed(" exit", missing(" exit") + "File not found!")
         + quit_()),
    Case("a directory counts as existing and runs nothing", [Out(P)] + typed("folder", CLEAR) + quit_()),

    # Errors are reported and the shell goes on.
    Case("compile error", [Out(P)]
         + typed("compile_error.nut",
                 CLEAR + "compile_error.nut line = (2) column = (21) : error expression expected\n")
         + typed("hello.nut", CLEAR + "hello") + quit_()),
    Case("runtime error with call stack and locals", [Out(P)]
         + typed("runtime_error.nut", CLEAR + RUNTIME_ERROR_REPORT)
         + typed("hello.nut", CLEAR + "hello") + quit_()),
    Case("error report shows values and % unchanged", [Out(P)]
         + typed("error_values.nut", CLEAR
                 + "\nAN ERROR HAS OCCURED [100% %s]\n\nCALLSTACK\n"
                 "*FUNCTION [main()] error_values.nut line [6]\n\nLOCALS\n"
                 '[list] ARRAY\n[nothing] NULL\n[b] true\n[s] "50% %s %d"\n[f] 0.10000000149012\n'
                 "[vargv] ARRAY\n[this] TABLE\n")
         + typed("throw_table.nut", CLEAR
                 + "\nAN ERROR HAS OCCURED [unknown]\n\nCALLSTACK\n"
                 "*FUNCTION [main()] throw_table.nut line [1]\n\nLOCALS\n[vargv] ARRAY\n[this] TABLE\n")
         + quit_()),
    Case("loader: BOM skipped, damaged bytecode refused", [Out(P)]
         + typed("bom.nut", CLEAR + "bom skipped")
         + typed("bytecode.nut",
                 CLEAR + "bytecode.nut line = (1) column = (1) : error invalid or corrupted closure stream\n")
         + typed("bom.nut", CLEAR + "bom skipped")
         + quit_()),

    # One machine and one root table for all runs.
    Case("root table shared between runs", [Out(P)]
         + typed("counter.nut", CLEAR + "run 1")
         + typed("counter.nut", CLEAR + "run 2")
         + typed("setglobal.nut", CLEAR + "set")
         + typed("getglobal.nut", CLEAR + "left by setglobal")
         + quit_()),
    Case("runs that fail leave the root table as this", [Out(P)]
         + typed("runtime_error.nut", CLEAR + RUNTIME_ERROR_REPORT)
         + typed("compile_error.nut",
                 CLEAR + "compile_error.nut line = (2) column = (21) : error expression expected\n")
         + typed("folder", CLEAR)
         + typed("this_is_root.nut", CLEAR + "this is root: true")
         + quit_()),
    Case("a script replacing clear does not change the shell's clearing", [Out(P)]
         + typed("calls_clear.nut", CLEAR + "a" + CLEAR + "b")
         + typed("replace_clear.nut", CLEAR + "replaced")
         + typed("calls_clear.nut", CLEAR + "a[script clear]b")
         + quit_()),

    # Natives.
    Case("natives bound for corvane", [Out(CLEAR + "getInput=true pause=true clear=true randInt=true "
                                           "randFloat=true dofile=false sqrt=false blob=false " + AFTER)]
         + quit_(), args=["natives.nut"]),
    Case("print passes % through", [Out(CLEAR + "100% done, %s %d %% \n" + AFTER)] + quit_(),
         args=["percent.nut"]),
    Case("getInput and pause read whole lines",
         [Out(CLEAR + "Name? "), In("Ann Lee"), Out("Hello, Ann Lee! (7)\n\n\nPress ENTER to continue..."),
          In("typed while paused"), Out("Next? "), In(""), Out("string []" + AFTER)] + quit_(),
         args=["greet.nut"]),
    Case("getInput and pause at end of input",
         [Out(CLEAR + "Name? "), Eof(),
          Out("Hello, ! (0)\n\n\nPress ENTER to continue...Next? string []" + AFTER + "\n")],
         args=["greet.nut"]),
    # The examples end on an empty answer or the end of input.
    Case("example guess gives up at the end of input",
         [Out(P), In("examples/guess"), Out("\n" + not_nut("examples/guess") + CLEAR
                                             + "I am thinking of a number from 1 to 100. (Empty answer: give up.)\n"
                                             "Guess 1 of 7: "),
          In("0"), Out("Too low.\nGuess 2 of 7: "), In("abc"), Out('"abc" is not a number.\nGuess 2 of 7: '),
          In("1000"), Out("Too high.\nGuess 3 of 7: "), In(""), Capture(AFTER)] + quit_()),
    Case("example guess as piped in the README ends by itself",
         [Out(P), In("examples/guess"), In("50"), Eof(),
          Out("\n" + not_nut("examples/guess") + CLEAR
              + "I am thinking of a number from 1 to 100. (Empty answer: give up.)\nGuess 1 of 7: "),
          Capture(AFTER, guess_ends), Out("\n")]),
    Case("example menu: add, remove, quit on end of input",
         [Out(CLEAR + CLEAR + MENU.format("(empty)\n")), In("a"), Out("Item: "), In("milk"),
          Out(CLEAR + MENU.format("1. milk\n")), In("r"), Out("Number to remove: "), In("7"),
          Out("No such item.\n\nPress ENTER to continue..."), In(""),
          Out(CLEAR + MENU.format("1. milk\n")), Eof(), Out("Bye!" + AFTER + "\n")],
         args=["examples/menu.nut"]),
    Case("random natives: ranges and odd bounds", [Out(CLEAR + RANDOM_BOUNDS + AFTER)] + quit_(),
         args=["random_bounds.nut"]),
    Case("same random numbers on every run of the program",
         [Out(CLEAR), Capture(AFTER, random_line)] + quit_(), args=["random.nut"], runs=3),
]
