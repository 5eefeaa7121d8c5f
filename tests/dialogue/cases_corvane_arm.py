"""Dialogues with corvane-arm, the run-again runner. Scripts are in fixtures/."""

from dialogue import CLEAR, Case, Eof, In, Out

ASK = "Enter filename. "
AGAIN = "\n\nRun again? (Y/N) "
NEW = "Run new file? (Y/N) "
COME = "\nCome again? (Y/N) "


def run(output):
    """A run of the current script on a cleared screen, up to the run-again question."""
    return Out(CLEAR + output + AGAIN)


def no():
    return In("n")


CASES = [
    # Where the name comes from.
    Case("command-line name used unchanged", [run("hello"), no()], args=["hello.nut"]),
    Case("command-line name gets no extension", [run(""), no()], args=["hello"]),
    Case("typed name gets .nut", [Out(ASK), In("hello"), run("hello"), no()]),
    Case("typed game.nut runs game.nut.nut", [Out(ASK), In("game.nut"), run("game.nut.nut ran"), no()]),
    Case("empty typed name runs .nut", [Out(ASK), In(""), run("dot nut ran"), no()]),
    Case("missing file runs nothing", [Out(ASK), In("missing"), run(""), In("no")]),

    # The run-again loop.
    Case("yes then no runs the same file again", [
        run("run 1"), In("y"), Out(NEW), In("n"),
        run("run 2"), In("yes"), Out(NEW), In("no"),
        run("run 3"), no()], args=["counter.nut"]),
    Case("yes then yes asks for a new name on a cleared screen", [
        run("hello"), In("y"), Out(NEW), In("y"), Out(CLEAR + ASK), In("other"),
        run("other ran"), no()], args=["hello.nut"]),
    Case("other answers ask again without repeating the question", [
        run("hello"),
        In("Y"), Out(COME), In("N"), Out(COME), In("Yes"), Out(COME), In("YES"), Out(COME),
        In(" y"), Out(COME), In("n "), Out(COME), In(""), Out(COME),
        In("y"), Out(NEW), In("x"), Out(COME), In("n"),
        run("hello"), no()], args=["hello.nut"]),
    Case("errors do not end the runner", [
        run("before\n"
            "\nAN ERROR HAS OCCURED [failed with 4]\n"
            "\nCALLSTACK\n"
            "*FUNCTION [fail()] runtime_error.nut line [3]\n"
            "*FUNCTION [main()] runtime_error.nut line [6]\n"
            "\nLOCALS\n"
            "[half] 4\n[n] 8\n[this] TABLE\n[vargv] ARRAY\n[this] TABLE\n"),
        In("y"), Out(NEW), In("y"), Out(CLEAR + ASK), In("compile_error"),
        run("compile_error.nut line = (2) column = (21) : error expression expected\n"), no()],
        args=["runtime_error.nut"]),

    # Natives.
    Case("only the console natives are bound", [
        run("getInput=true pause=true clear=true randInt=false randFloat=false "
            "dofile=false sqrt=false blob=false "), no()], args=["natives.nut"]),
    Case("getInput and pause", [
        Out(CLEAR + "Name? "), In("Bo"), Out("Hello, Bo! (2)\n\n\nPress ENTER to continue..."), In(""),
        Out("Next? "), In("x y"), Out("string [x y]" + AGAIN), no()], args=["greet.nut"]),

    Case("example menu quits on an empty choice", [
        Out(CLEAR + CLEAR + "=== Shopping list ===\n(empty)\n\n[a]dd  [r]emove  [q]uit\n> "), In(""),
        Out("Bye!" + AGAIN), no()], args=["examples/menu.nut"]),

    # End of input ends the program quietly wherever it waits.
    Case("end of input at the file name", [Out(ASK), Eof()]),
    Case("end of input at run again", [run("hello"), Eof()], args=["hello.nut"]),
    Case("end of input at come again", [run("hello"), In("maybe"), Out(COME), Eof()], args=["hello.nut"]),
    Case("end of input at run new file", [run("hello"), In("y"), Out(NEW), Eof()], args=["hello.nut"]),
    Case("end of input at a new name", [run("hello"), In("y"), Out(NEW), In("y"), Out(CLEAR + ASK), Eof()],
         args=["hello.nut"]),
]
