"""Delta debugging of a Squirrel program that shows a difference.

`reduce(units, keeps)` shrinks a program while `keeps(source)` stays true: first whole units
(top-level pieces), then brace blocks, then single lines. Candidates whose brackets do not pair
up are not even tried. Standard library only.
"""

OPEN = "([{"
CLOSE = ")]}"


def balanced(text):
    """True when (), [] and {} pair up outside string literals and comments."""
    stack = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            # Verbatim strings (@"...") double their quotes; others escape with a backslash.
            verbatim = c == '"' and i > 0 and text[i - 1] == "@"
            i += 1
            while i < n:
                if text[i] == "\\" and not verbatim:
                    i += 2
                    continue
                if text[i] == c:
                    if verbatim and i + 1 < n and text[i + 1] == c:
                        i += 2
                        continue
                    break
                if text[i] == "\n" and not verbatim:
                    return False
                i += 1
            if i >= n:
                return False
        elif c == "/" and i + 1 < n and text[i + 1] == "/":
            while i < n and text[i] != "\n":
                i += 1
        elif c in OPEN:
            stack.append(OPEN.index(c))
        elif c in CLOSE:
            if not stack or stack.pop() != CLOSE.index(c):
                return False
        i += 1
    return not stack


class Reducer:
    def __init__(self, keeps, max_tests=600, join="\n"):
        self.keeps_raw = keeps
        self.max_tests = max_tests
        self.tests = 0
        self.cache = {}
        self.join = join

    def keeps(self, pieces):
        text = self.join.join(pieces) + "\n"
        if text in self.cache:
            return self.cache[text]
        if self.tests >= self.max_tests or not balanced(text):
            self.cache[text] = False
            return False
        self.tests += 1
        ok = bool(self.keeps_raw(text))
        self.cache[text] = ok
        return ok

    def ddmin(self, items):
        n = 2
        while len(items) >= 2 and self.tests < self.max_tests:
            size = len(items)
            chunk = (size + n - 1) // n
            reduced = False
            for start in range(0, size, chunk):
                rest = items[:start] + items[start + chunk:]
                if rest and self.keeps(rest):
                    items = rest
                    n = max(n - 1, 2)
                    reduced = True
                    break
            if not reduced:
                if n >= size:
                    break
                n = min(n * 2, size)
        return items

    def drop_blocks(self, lines):
        """Tries to remove each line that opens a brace block together with the whole block."""
        i = 0
        while i < len(lines) and self.tests < self.max_tests:
            depth, end = 0, None
            for j in range(i, len(lines)):
                depth += lines[j].count("{") - lines[j].count("}")
                if depth <= 0:
                    end = j
                    break
            if end is not None and end > i:
                cand = lines[:i] + lines[end + 1:]
                if cand and self.keeps(cand):
                    lines = cand
                    continue
            i += 1
        return lines


def reduce(units, keeps, max_tests=600):
    """The smallest program found (source text) for which keeps(source) holds.

    `units` is the program as a list of top-level pieces; keeps(source) must hold for the whole.
    """
    r = Reducer(keeps, max_tests)
    units = r.ddmin(list(units))
    lines = "\n".join(units).split("\n")
    while True:
        before = list(lines)
        lines = r.drop_blocks(lines)
        lines = r.ddmin(lines)
        if lines == before or r.tests >= r.max_tests:
            break
    return "\n".join(lines) + "\n", r.tests
