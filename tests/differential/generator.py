#!/usr/bin/env python3
"""Generates random, deterministic Squirrel programs that print a lot of what they compute.

A program is a list of units (top-level pieces of source that can be dropped independently):
a prologue of print helpers, then sections of one kind each (tables, arrays, strings, classes,
closures, generators, errors, ...). The same seed always gives the same program.

Every program terminates: loops run over constant bounds, recursion has a constant depth.
Nothing it prints depends on addresses, the clock or random natives. Two kinds of observation
can be left out (see README.md): the raw slot order of tables and classes ("order") and the
order in which sort leaves equal elements or calls its comparator ("sortties").

Standard library only.
"""

import argparse
import os
import random
import sys

# Kinds of observation that can be left out: "order" and "sortties" (see above), and constructs
# where corvane is known to differ while the fix is under way (README.md lists them).
FEATURES = ("order", "sortties", "slicerange", "newslot", "strnum", "tailreturn", "gccount")

WORDS = ["alpha", "beta", "Gamma", "delta", "x", "", "hello world", "a,b,c", "123", "-45",
         "3.5", "0x1F", "  pad  ", "zeta", "Omega", "42abc", "e", "mixedCASE", "1e3", "tab\tbed"]
KEYS = ["a", "b", "c", "d", "e", "f", "g", "h", "name", "val", "id", "next", "key", "k1", "k2",
        "x", "y", "z", "count", "data", "first", "last", "alpha", "beta", "left", "right"]
FLOATS = ["0.5", "1.25", "2.5", "-3.75", "10.0", "0.1", "3.14159", "-0.3", "7.0", "1000.0",
          "0.02", "1.5e2", "-12.125", "6.25", "0.75"]
NONZERO_FLOATS = ["0.5", "1.25", "2.5", "-3.75", "4.0", "-2.0", "8.0", "0.25", "3.0"]
DIVISORS = ["2", "3", "5", "7", "-2", "-3", "11", "16", "100", "-7"]

PROLOGUE = r'''function show(v, d = 0) {
  local t = typeof v;
  if (t == "table" || t == "array") {
    if (d > 3) return "...";
    local parts = [];
    foreach (k, x in v) parts.append((t == "table" ? show(k, d + 1) + ":" : "") + show(x, d + 1));
    if (t == "table" && SORTED) parts.sort();
    local s = "";
    foreach (i, p in parts) s += (i > 0 ? ", " : "") + p;
    return t == "table" ? "{" + s + "}" : "[" + s + "]";
  }
  if (t == "string") return "\"" + v + "\"";
  if (t == "integer" || t == "float" || t == "bool") return "" + v;
  if (t == "null") return "null";
  if (t == "instance") return "inst(" + (("tag" in v) ? show(v.tag, d + 1) : "?") + ")";
  return "<" + t + ">";
}
function P(label, v) { print(label + " = " + show(v) + "\n"); }
function S(label, v) { print(label + ": " + v + "\n"); }'''


class Gen:
    def __init__(self, seed, avoid=()):
        self.r = random.Random(seed)
        self.seed = seed
        self.avoid = set(avoid)
        self.label = 0
        self.uid = 0

    # --- small helpers -------------------------------------------------------------------------
    def has(self, feature):
        return feature not in self.avoid

    def lab(self):
        self.label += 1
        return "L%d" % self.label

    def name(self, base):
        self.uid += 1
        return "%s%d" % (base, self.uid)

    def chance(self, p):
        return self.r.random() < p

    def pick(self, seq):
        return self.r.choice(seq)

    def P(self, expr):
        return 'P("%s", %s);' % (self.lab(), expr)

    def S(self, expr):
        return 'S("%s", %s);' % (self.lab(), expr)

    def guarded(self, stmt):
        """A statement that may raise: what it raises is printed."""
        return 'try { %s } catch (e) { P("%s err", e); }' % (stmt, self.lab())

    def int_lit(self):
        k = self.r.random()
        if k < 0.6:
            return str(self.r.randint(-20, 100))
        if k < 0.8:
            return str(self.r.randint(-100000, 1000000))
        if k < 0.9:
            return self.pick(["0x%X" % self.r.randint(0, 0xFFFF), "'%s'" % self.pick("aZ09_x"),
                              "2147483647", "-2147483647", "65536", "0"])
        return str(self.r.randint(-2 ** 30, 2 ** 30))

    def str_lit(self, s=None):
        s = self.pick(WORDS) if s is None else s
        return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t") + '"'

    def int_expr(self, vars_, depth=3):
        if depth <= 0 or self.chance(0.25):
            if vars_ and self.chance(0.6):
                return self.pick(vars_)
            return self.int_lit()
        k = self.r.random()
        if k < 0.08:
            return "%s(%s)" % (self.pick(["-", "~"]), self.int_expr(vars_, depth - 1))
        op = self.pick(["+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", ">>>", "+", "-", "*"])
        left = self.int_expr(vars_, depth - 1)
        if op in ("/", "%"):
            right = self.pick(DIVISORS)
        elif op in ("<<", ">>", ">>>"):
            right = str(self.r.randint(0, 31))
        else:
            right = self.int_expr(vars_, depth - 1)
        return "(%s %s %s)" % (left, op, right)

    def float_expr(self, fvars, ivars, depth=3):
        if depth <= 0 or self.chance(0.25):
            k = self.r.random()
            if fvars and k < 0.5:
                return self.pick(fvars)
            if ivars and k < 0.6:
                return self.pick(ivars)
            return self.pick(FLOATS)
        op = self.pick(["+", "-", "*", "/"])
        left = self.float_expr(fvars, ivars, depth - 1)
        right = self.pick(NONZERO_FLOATS) if op == "/" else self.float_expr(fvars, ivars, depth - 1)
        return "(%s %s %s)" % (left, op, right)

    def cmp_op(self):
        return self.pick(["<", ">", "<=", ">=", "==", "!="])

    def table_walk(self, var, label=None, depth=0):
        """Lines printing the table's slots with foreach; sorted when raw order is not wanted."""
        label = label or self.lab()
        acc = self.name("w")
        ind = "  " * depth
        if self.has("order"):
            return [ind + 'print("%s:");' % label,
                    ind + 'foreach (k, v in %s) print(" " + show(k) + "=" + show(v));' % var,
                    ind + 'print("\\n");']
        return [ind + "local %s = [];" % acc,
                ind + 'foreach (k, v in %s) %s.append(show(k) + "=" + show(v));' % (var, acc),
                ind + "%s.sort();" % acc,
                ind + 'P("%s", %s);' % (label, acc)]

    # --- sections ------------------------------------------------------------------------------
    def sec_ints(self):
        vs = [self.name("i") for _ in range(self.r.randint(2, 4))]
        body = ["local %s = %s;" % (v, self.int_lit()) for v in vs]
        for _ in range(self.r.randint(5, 12)):
            k = self.r.random()
            if k < 0.5:
                body.append(self.P(self.int_expr(vs)))
            elif k < 0.65:
                body.append(self.P("%s %s %s" % (self.int_expr(vs, 2), self.cmp_op(), self.int_expr(vs, 2))))
            elif k < 0.75:
                v = self.pick(vs)
                op = self.pick(["+=", "-=", "*="])
                body.append("%s %s %s; %s" % (v, op, self.int_expr(vs, 1), self.P(v)))
            elif k < 0.82:
                v = self.pick(vs)
                body.append("%s %s %s; %s" % (v, self.pick(["/=", "%="]), self.pick(DIVISORS), self.P(v)))
            elif k < 0.9:
                v = self.pick(vs)
                form = self.pick(["%s++", "++%s", "%s--", "--%s", "++%s + %s++", "%s-- * --%s", "(++%s) - %s"])
                body.append(self.P(form.replace("%s", v)) + " " + self.P(v))
            elif k < 0.95:
                body.append(self.P("(%s).tofloat()" % self.int_expr(vs, 1)))
                body.append(self.P("(%s <=> %s)" % (self.int_expr(vs, 1), self.int_expr(vs, 1))))
            else:
                body.append(self.guarded(self.P("%s %s 0" % (self.pick(vs), self.pick(["/"])))))
        if self.chance(0.3):
            body.append(self.P("(%s).tochar()" % self.r.randint(65, 122)))
        if self.chance(0.3):
            body.append(self.P("typeof (%s)" % self.int_expr(vs, 1)))
        return body

    def sec_floats(self):
        fv = [self.name("f") for _ in range(self.r.randint(2, 3))]
        iv = [self.name("n")]
        body = ["local %s = %s;" % (v, self.pick(FLOATS)) for v in fv]
        body.append("local %s = %d;" % (iv[0], self.r.randint(-50, 50)))
        for _ in range(self.r.randint(5, 10)):
            k = self.r.random()
            if k < 0.5:
                body.append(self.P(self.float_expr(fv, iv)))
            elif k < 0.65:
                body.append(self.P("%s %s %s" % (self.float_expr(fv, iv, 2), self.pick(["<", ">", "<=", ">="]),
                                                 self.pick(NONZERO_FLOATS))))
            elif k < 0.75:
                body.append(self.P("(%s).tointeger()" % self.float_expr(fv, iv, 2)))
            elif k < 0.85:
                v = self.pick(fv)
                body.append("%s %s %s; %s" % (v, self.pick(["+=", "-=", "*="]), self.pick(NONZERO_FLOATS), self.P(v)))
            elif k < 0.92:
                body.append(self.P("typeof (%s)" % self.float_expr(fv, iv, 1)))
            else:
                body.append(self.P("%s.tostring()" % self.pick(fv)))
        if self.chance(0.4):
            acc = self.name("acc")
            body += ["local %s = %s;" % (acc, self.pick(NONZERO_FLOATS)),
                     "for (local q = 0; q < %d; q++) %s = %s * %s + %s;" % (
                         self.r.randint(2, 12), acc, acc, self.pick(["1.5", "0.5", "1.1", "-0.75"]),
                         self.pick(["1.0", "0.25", "-2.5", "3"])),
                     self.P(acc)]
        return body

    def sec_strings(self):
        sv = [self.name("s") for _ in range(self.r.randint(2, 3))]
        body = ["local %s = %s;" % (v, self.str_lit()) for v in sv]
        for _ in range(self.r.randint(6, 12)):
            v = self.pick(sv)
            k = self.r.random()
            if k < 0.12:
                body.append(self.P("%s + %s" % (v, self.pick(sv + [self.str_lit(), str(self.r.randint(-9, 99)),
                                                                   self.pick(FLOATS), "true", "null"]))))
            elif k < 0.25:
                a = self.r.randint(-3, 8)
                b = self.r.randint(-3, 10)
                call = "%s.slice(%d)" % (v, a) if self.chance(0.3) else "%s.slice(%d, %d)" % (v, a, b)
                if not self.has("slicerange"):
                    call = self.pick(["%s.slice(0, %s.len() / 2)" % (v, v), "%s.slice(%s.len() / 3)" % (v, v),
                                      "%s.slice(-%s.len() / 2)" % (v, v)])
                body.append(self.guarded(self.P(call)))
            elif k < 0.35:
                arg = self.str_lit(self.pick(["a", "l", "e", "", "ta", "1", ",", "zz", " "]))
                if self.chance(0.4):
                    body.append(self.P("%s.find(%s, %d)" % (v, arg, self.r.randint(0, 5))))
                else:
                    body.append(self.P("%s.find(%s)" % (v, arg)))
            elif k < 0.45:
                body.append(self.P("%s.%s()" % (v, self.pick(["toupper", "tolower", "len", "tostring"]))))
            elif k < 0.55:
                conv = self.pick(["tointeger", "tofloat"])
                if self.has("strnum"):
                    body.append(self.guarded(self.P("%s.%s()" % (v, conv))))
                else:
                    word = self.pick(["123", "-45", "3.5", "1e3", "42abc", "alpha", "", "  7", "-0.25"])
                    body.append(self.guarded(self.P("%s.%s()" % (self.str_lit(word), conv))))
            elif k < 0.62:
                body.append(self.guarded(self.P("%s[%d]" % (v, self.r.randint(-1, 6)))))
            elif k < 0.72:
                body.append(self.P("%s %s %s" % (v, self.cmp_op(), self.pick(sv + [self.str_lit()]))))
            elif k < 0.8:
                acc = self.name("c")
                body += ["local %s = \"\";" % acc,
                         "foreach (i, ch in %s) { if (i %% 2 == 0) %s += ch.tochar(); else %s += \"-\"; }" % (v, acc, acc),
                         self.P(acc)]
            elif k < 0.87:
                w = self.pick(sv)
                body.append("%s += %s; %s" % (w, self.pick(sv + [self.str_lit(), "1", "2.5"]), self.P(w)))
            elif k < 0.93:
                body.append(self.guarded(self.P("%s %s %s" % (v, self.pick(["-", "*", "/"]), self.r.randint(1, 3)))))
            else:
                body.append(self.P("(%s in %s)" % (self.r.randint(0, 3), "[" + v + "]")))
        if self.chance(0.3):
            body.append(self.P('@"verbatim ""q"" \\n"'))
        if self.chance(0.3):
            body.append(self.P('"esc\\x41\\t|\\\\|\\"|" + \'c\''))
        return body

    def table_literal(self, nkeys, depth=1):
        items = []
        used = set()
        for _ in range(nkeys):
            k = self.r.random()
            if k < 0.65:
                key = self.pick(KEYS)
                if key in used:
                    continue
                used.add(key)
                items.append("%s = %s" % (key, self.value_lit(depth)))
            elif k < 0.9:
                n = self.r.randint(-5, 40)
                if n in used:
                    continue
                used.add(n)
                items.append("[%d] = %s" % (n, self.value_lit(depth)))
            else:
                key = self.pick(KEYS) + "_q"
                if key in used:
                    continue
                used.add(key)
                items.append('["%s"] = %s' % (key, self.value_lit(depth)))
        return "{" + ", ".join(items) + "}"

    def value_lit(self, depth=1):
        k = self.r.random()
        if k < 0.35:
            return str(self.r.randint(-10, 100))
        if k < 0.55:
            return self.str_lit()
        if k < 0.62:
            return self.pick(FLOATS)
        if k < 0.68:
            return self.pick(["true", "false", "null"])
        if depth > 0 and k < 0.84:
            return self.table_literal(self.r.randint(0, 3), depth - 1)
        if depth > 0:
            return "[" + ", ".join(self.value_lit(depth - 1) for _ in range(self.r.randint(0, 4))) + "]"
        return str(self.r.randint(0, 9))

    def sec_tables(self):
        t = self.name("t")
        body = ["local %s = %s;" % (t, self.table_literal(self.r.randint(2, 8)))]
        body.append(self.P(t))
        for _ in range(self.r.randint(6, 14)):
            k = self.r.random()
            key = self.pick(KEYS)
            keyx = self.str_lit(key) if self.chance(0.7) else str(self.r.randint(-5, 40))
            if k < 0.2:
                body.append("%s[%s] <- %s;" % (t, keyx, self.value_lit(1)))
            elif k < 0.3:
                body.append(self.guarded("%s[%s] = %s;" % (t, keyx, self.value_lit(0))))
            elif k < 0.4:
                body.append(self.guarded(self.P("delete %s[%s]" % (t, keyx))))
            elif k < 0.5:
                body.append(self.P("(%s in %s)" % (keyx, t)))
            elif k < 0.58:
                body.append(self.guarded(self.P("%s[%s]" % (t, keyx))))
            elif k < 0.64:
                body.append(self.P("%s.len()" % t))
            elif k < 0.7:
                body.append(self.P("%s.rawin(%s)" % (t, keyx)))
                body.append(self.guarded(self.P("%s.rawget(%s)" % (t, keyx))))
            elif k < 0.75:
                body.append("%s.rawset(%s, %s);" % (t, keyx, self.value_lit(0)))
            elif k < 0.8:
                body.append(self.guarded(self.P("%s.rawdelete(%s)" % (t, keyx))))
            elif k < 0.86:
                c = self.name("cl")
                body.append("local %s = clone %s;" % (c, t))
                body.append("%s[%s] <- %s;" % (c, self.str_lit(self.pick(KEYS) + "2"), self.value_lit(0)))
                body += self.table_walk(c)
            elif k < 0.92:
                n = self.r.randint(3, 12)
                start = self.pick(["0", "100", "\"k\"", "1000"])
                body.append("for (local i = 0; i < %d; i++) %s[%s + i] <- i * %d;" % (
                    n, t, start, self.r.randint(1, 9)))
                if self.chance(0.4):
                    body.append("for (local i = 0; i < %d; i += 2) delete %s[%s + i];" % (n, t, start))
            else:
                body += self.table_walk(t)
        body += self.table_walk(t)
        if self.chance(0.3):
            body.append("%s.clear();" % t)
            body.append(self.P("%s.len()" % t))
        return body

    def sec_table_orders(self):
        """Deletes and refills: every step of the slot layout shows (order only)."""
        t = self.name("o")
        body = ["local %s = %s;" % (t, self.table_literal(self.r.randint(0, 6), 0))]
        keys = [self.str_lit(k) for k in self.r.sample(KEYS, 8)] + [str(self.r.randint(-3, 60)) for _ in range(4)]
        keys += [self.pick(["1.5", "2.0", "-0.5", "true", "false", "7.25"])]
        for _ in range(self.r.randint(5, 14)):
            k = self.pick(keys)
            if self.chance(0.65):
                body.append("%s[%s] <- %d;" % (t, k, self.r.randint(0, 99)))
            else:
                body.append("if (%s in %s) delete %s[%s];" % (k, t, t, k))
            if self.chance(0.3):
                body += self.table_walk(t)
        body += self.table_walk(t)
        c = self.name("oc")
        body.append("local %s = clone %s;" % (c, t))
        body += self.table_walk(c)
        return body

    def sec_arrays(self):
        a = self.name("a")
        ints = self.chance(0.6)
        if ints:
            elems = [str(self.r.randint(-20, 50)) for _ in range(self.r.randint(0, 9))]
        else:
            elems = [self.value_lit(1) for _ in range(self.r.randint(0, 7))]
        body = ["local %s = [%s];" % (a, ", ".join(elems)), self.P(a)]
        for _ in range(self.r.randint(6, 14)):
            k = self.r.random()
            if k < 0.1:
                body.append("%s.append(%s); %s.push(%s);" % (a, self.value_lit(0), a, self.r.randint(0, 9)))
            elif k < 0.17:
                body.append(self.guarded(self.P("%s.pop()" % a)))
            elif k < 0.22:
                body.append(self.guarded(self.P("%s.top()" % a)))
            elif k < 0.3:
                body.append(self.guarded("%s.insert(%d, %s);" % (a, self.r.randint(-1, 5), self.value_lit(0))))
            elif k < 0.36:
                body.append(self.guarded(self.P("%s.remove(%d)" % (a, self.r.randint(-1, 5)))))
            elif k < 0.41:
                body.append(self.guarded("%s.resize(%d%s);" % (a, self.r.randint(0, 10),
                                                               ", " + self.value_lit(0) if self.chance(0.5) else "")))
            elif k < 0.46:
                body.append("%s.extend([%s]);" % (a, ", ".join(str(self.r.randint(0, 9)) for _ in range(self.r.randint(0, 3)))))
            elif k < 0.5:
                body.append("%s.reverse();" % a)
            elif k < 0.56:
                s, e = self.r.randint(-4, 5), self.r.randint(-4, 8)
                call = "%s.slice(%d, %d)" % (a, s, e) if self.chance(0.7) else "%s.slice(%d)" % (a, s)
                if not self.has("slicerange"):
                    call = self.pick(["%s.slice(0, %s.len() / 2)" % (a, a), "%s.slice(%s.len() / 3)" % (a, a)])
                body.append(self.guarded(self.P(call)))
            elif k < 0.6:
                body.append(self.P("%s.find(%s)" % (a, self.r.randint(-2, 10))))
            elif k < 0.66:
                body.append(self.guarded(self.P("%s.map(function(v) { return typeof v == \"integer\" ? v * %d : show(v); })" % (a, self.r.randint(-3, 3)))))
            elif k < 0.71:
                body.append(self.guarded(self.P("%s.filter(function(i, v) { return i %% %d == 0; })" % (a, self.r.randint(1, 3)))))
            elif k < 0.76:
                body.append(self.guarded(self.P("%s.reduce(function(p, c) { return show(p) + \"|\" + show(c); })" % a)))
            elif k < 0.8:
                body.append(self.guarded("%s.apply(function(v) { return typeof v == \"integer\" ? v + 1 : v; });" % a))
            elif k < 0.86:
                body += self.sort_stmt(a, ints)
            elif k < 0.9:
                body.append(self.guarded(self.P("%s[%d]" % (a, self.r.randint(-1, 8)))))
                body.append(self.guarded("%s[%d] = %s;" % (a, self.r.randint(0, 6), self.value_lit(0))))
            elif k < 0.94:
                acc = self.name("sum")
                body += ["local %s = 0;" % acc,
                         "foreach (i, v in %s) { if (typeof v != \"integer\") continue; %s += v * (i + 1); if (%s > %d) break; }" % (
                             a, acc, acc, self.r.randint(10, 300)),
                         self.P(acc)]
            else:
                body.append(self.P("%s.len()" % a))
                body.append(self.P("array(%d, %s)" % (self.r.randint(0, 4), self.value_lit(0))))
        body.append(self.P(a))
        if self.chance(0.2):
            body.append("%s.clear(); %s" % (a, self.P(a + ".len()")))
        return body

    def sort_stmt(self, a, ints):
        """Sorts of the array with and without comparators.

        Containers compare by address, and % of a non-number yields a stale value in the
        reference: such elements are filtered out first (into a copy) where they would be
        compared. Without "sortties" only integers are sorted, by consistent comparators, so
        that neither ties nor the pairs compared can show.
        """
        body = []
        keep_ints = 'typeof v == "integer"'
        keep_scalars = '(typeof v == "integer" || typeof v == "float" || typeof v == "string" || typeof v == "bool")'

        def copy(cond):
            c = self.name("srt")
            body.append('local %s = %s.filter(function(i, v) { return %s; });' % (c, a, cond))
            return c

        k = self.r.random()
        if not self.has("sortties"):
            b = copy(keep_ints)
            if k < 0.4:
                stmt = "%s.sort(); %s" % (b, self.P(b))
            elif k < 0.7:
                stmt = "%s.sort(function(x, y) { return y <=> x; }); %s" % (b, self.P(b))
            else:
                stmt = "%s.sort(function(x, y) { if (x < y) return -1; return x > y ? 1 : 0; }); %s" % (b, self.P(b))
        elif k < 0.3:
            b = a if ints and self.chance(0.5) else copy(keep_scalars)
            stmt = "%s.sort(); %s" % (b, self.P(b))
        elif k < 0.45:
            b = copy(keep_scalars)
            stmt = "%s.sort(function(x, y) { return y <=> x; }); %s" % (b, self.P(b))
        elif k < 0.65:
            b = copy(keep_ints)
            m = self.r.randint(2, 5)
            stmt = "%s.sort(function(x, y) { return (x %% %d) <=> (y %% %d); }); %s" % (b, m, m, self.P(b))
        elif k < 0.85:
            b = copy(keep_scalars)
            calls = self.name("calls")
            body.append("local %s = [];" % calls)
            stmt = "%s.sort(function(x, y) { %s.append(x + \"/\" + y); return x <=> y; }); %s %s" % (
                b, calls, self.P(calls), self.P(b))
        else:
            b = copy(keep_ints)
            stmt = "%s.sort(function(x, y) { return ((x * %d + y) %% 3) - 1; }); %s" % (b, self.r.randint(1, 7), self.P(b))
        body.append(self.guarded(stmt))
        return body

    def sec_sort_records(self):
        """Records sorted by a field that may repeat."""
        a = self.name("recs")
        n = self.r.randint(3, 10)
        recs = []
        for i in range(n):
            recs.append('{id = %d, score = %d, name = %s}' % (i, self.r.randint(0, 4 if self.has("sortties") else 1000),
                                                             self.str_lit(self.pick(KEYS))))
        body = ["local %s = [%s];" % (a, ", ".join(recs))]
        if self.has("sortties"):
            key = self.pick(["score", "name"])
        else:
            key = "id"
        cmp = self.pick(["return x.%s <=> y.%s;" % (key, key),
                         "return y.%s <=> x.%s;" % (key, key),
                         "if (x.%s < y.%s) return -1; if (x.%s > y.%s) return 1; return 0;" % (key, key, key, key)])
        body.append("%s.sort(function(x, y) { %s });" % (a, cmp))
        body.append('foreach (r in %s) print(r.id + ":" + r.score + ":" + r.name + " ");' % a)
        body.append('print("\\n");')
        if self.has("sortties") and self.chance(0.5):
            body.append("%s.sort(function(x, y) { return x.score <=> y.score || x.id <=> y.id; });" % a)
            body.append(self.P("%s.map(function(r) { return r.id; })" % a))
        return body

    def sec_control(self):
        body = []
        n = self.r.randint(3, 9)
        m = self.r.randint(2, 5)
        v = self.name("sw")
        cases = sorted(self.r.sample(range(0, m + 2), self.r.randint(1, m)))
        lines = ["for (local %s = 0; %s < %d; %s++) {" % (v, v, n, v), "  switch (%s %% %d) {" % (v, m + 1)]
        for c in cases:
            lines.append("    case %d:" % c)
            lines.append('      print("c%d ");' % c)
            if self.chance(0.7):
                lines.append("      break;")
        if self.chance(0.7):
            lines.append('    default: print("d" + %s + " ");' % v)
        lines += ["  }", "}", 'print("\\n");']
        body += lines
        # string switch
        w = self.name("ws")
        words = self.r.sample(KEYS, 4)
        body.append('foreach (%s in [%s]) {' % (w, ", ".join(self.str_lit(x) for x in self.r.sample(KEYS, 5))))
        body.append("  switch (%s) {" % w)
        for x in words[:3]:
            body.append('    case %s: print("hit-%s "); %s' % (self.str_lit(x), x, "break;" if self.chance(0.7) else ""))
        body.append('    default: print("miss-" + %s + " ");' % w)
        body += ["  }", "}", 'print("\\n");']
        # loops
        i = self.name("li")
        body += ["local %s = 0;" % i,
                 "while (%s < %d) { %s += %d; if (%s %% 7 == 3) continue; print(%s + \",\"); }" % (
                     i, self.r.randint(5, 40), i, self.r.randint(1, 4), i, i),
                 'print("\\n");',
                 "do { %s -= %d; } while (%s > 0);" % (i, self.r.randint(1, 6), i),
                 self.P(i)]
        j = self.name("lj")
        body += ["local %s = [];" % j,
                 "for (local x = 0; x < %d; x++) { for (local y = 0; y < %d; y++) { if (y > x) break; if ((x + y) %% 3 == 0) continue; %s.append(x * 10 + y); } }" % (
                     self.r.randint(2, 6), self.r.randint(2, 6), j),
                 self.P(j)]
        body.append(self.P("%s ? %s : %s" % (self.int_expr([i], 1) + " > 0", self.str_lit(), self.value_lit(0))))
        body.append(self.P("(%s && %s) || %s" % (self.value_lit(0), self.value_lit(0), self.value_lit(0))))
        body.append(self.P("(%s || %s) && %s" % (self.value_lit(0), self.value_lit(0), self.value_lit(0))))
        return body

    def sec_closures(self):
        mk = self.name("make")
        body = ["local function %s(start) {" % mk,
                "  local c = start;",
                "  return { inc = function(d) { c += d; return c; }, get = function() { return c; }, mul = function(k) { c = c * k; return this; } };",
                "}"]
        o1, o2 = self.name("ctr"), self.name("ctr")
        body.append("local %s = %s(%d), %s = %s(%s);" % (o1, mk, self.r.randint(-5, 5), o2, mk, self.str_lit()))
        for _ in range(self.r.randint(2, 5)):
            body.append(self.P("%s.inc(%d)" % (o1, self.r.randint(-3, 9))))
        body.append(self.guarded(self.P("%s.inc(%s)" % (o2, self.pick(["1", "\"z\"", "2.5"])))))
        body.append(self.P("%s.mul(%d).get()" % (o1, self.r.randint(-2, 3))))
        fs = self.name("fs")
        n = self.r.randint(2, 5)
        body += ["local %s = [];" % fs,
                 "for (local i = 0; i < %d; i++) { local j = i * %d; %s.append(function() { return i * 100 + j; }); }" % (
                     n, self.r.randint(1, 5), fs),
                 self.P("%s.map(function(f) { return f(); })" % fs)]
        fs2 = self.name("gs")
        body += ["local %s = [];" % fs2,
                 "foreach (i, w in [%s]) %s.append(function(p) { return w + p + i; });" % (
                     ", ".join(self.str_lit() for _ in range(self.r.randint(1, 4))), fs2),
                 "foreach (f in %s) %s" % (fs2, self.P("f(\"_\")"))]
        va = self.name("va")
        body += ["local function %s(a, ...) { local s = show(a); foreach (i, v in vargv) s += \"|\" + i + \"=\" + show(v); return s + \"#\" + vargv.len(); }" % va,
                 self.P("%s(%s)" % (va, self.value_lit(0))),
                 self.P("%s(%s, %s, %s)" % (va, self.value_lit(0), self.value_lit(1), self.value_lit(0)))]
        dp = self.name("dp")
        body += ["local function %s(a, b = %d, c = %s) { return show(a) + \",\" + show(b) + \",\" + show(c); }" % (
            dp, self.r.randint(0, 9), self.str_lit()),
                 self.P("%s(1)" % dp), self.P("%s(1, 2)" % dp), self.P("%s(1, 2, 3)" % dp),
                 self.guarded(self.P("%s()" % dp))]
        env = self.name("env")
        body += ["local %s = { x = %d, name = %s };" % (env, self.r.randint(0, 99), self.str_lit()),
                 "local %s_f = function(k) { return this.x * k; }.bindenv(%s);" % (env, env),
                 self.P("%s_f(%d)" % (env, self.r.randint(-3, 3))),
                 self.P("(function(k) { return this.name + k; }).call(%s, %d)" % (env, self.r.randint(0, 9))),
                 self.P("(function(a, b) { return a - b; }).acall([null, %d, %d])" % (self.r.randint(0, 9), self.r.randint(0, 9))),
                 self.guarded(self.P("(function(a) { return a; }).pcall(this)"))]
        rec = self.name("fib")
        n = self.r.randint(3, 16)
        body += ["local %s = null; %s = function(n) { return n < 2 ? n : %s(n - 1) + %s(n - 2); };" % (rec, rec, rec, rec),
                 self.P("%s(%d)" % (rec, n))]
        if self.chance(0.4):
            body += ["local cnt = 0; local deep = null; deep = function(n) { cnt++; return n == 0 ? 0 : 1 + deep(n - 1); };",
                     self.P("deep(%d) + cnt" % self.r.randint(10, 300))]
        return body

    def sec_generators(self):
        g = self.name("gen")
        body = ["local function %s(n, m) {" % g,
                "  for (local i = 0; i < n; i++) {",
                "    if (i %% %d == %d) continue;" % (self.r.randint(2, 4), self.r.randint(0, 1)),
                "    yield i * m;",
                "  }",
                "  return \"end\" + n;",
                "}"]
        n = self.r.randint(0, 6)
        body += ['foreach (i, v in %s(%d, %d)) print(i + ":" + v + " ");' % (g, n, self.r.randint(-3, 5)),
                 'print("\\n");']
        x = self.name("gi")
        body += ["local %s = %s(%d, 2);" % (x, g, self.r.randint(0, 4)),
                 self.P("%s.getstatus()" % x)]
        for _ in range(self.r.randint(2, 6)):
            body.append(self.guarded(self.P("resume %s" % x)))
            body.append(self.P("%s.getstatus()" % x))
        y = self.name("gy")
        body += ["local function %s() { local r = []; for (local i = 0; i < 3; i++) { yield i; r.append(i * i); } return r; }" % y,
                 "local %s_g = %s();" % (y, y),
                 "foreach (v in %s_g) print(show(v) + \";\");" % y,
                 'print("\\n");']
        th = self.name("th")
        body += ["local %s = newthread(function(a) { local b = suspend(a + 1); local c = suspend(b * 2); return a + b + c; });" % th,
                 self.P("%s.getstatus()" % th),
                 self.P("%s.call(%d)" % (th, self.r.randint(0, 9))),
                 self.P("%s.getstatus()" % th),
                 self.P("%s.wakeup(%d)" % (th, self.r.randint(0, 9))),
                 self.P("%s.wakeup(%d)" % (th, self.r.randint(0, 9))),
                 self.P("%s.getstatus()" % th),
                 self.guarded(self.P("%s.wakeup(1)" % th))]
        return body

    def sec_errors(self):
        body = []
        errs = ['local q = [1, 2]; q[%d];' % self.r.randint(2, 9),
                'local q = {}; q.nope;',
                'null + 1;',
                '"abc" * 2;',
                'local q = null; q();',
                'local q = 1; q.x <- 2;',
                '[].pop();',
                '(function(a) { return a; })();',
                '(function(a) { return a; })(1, 2);',
                'throw "custom %d";' % self.r.randint(0, 99),
                'throw %d;' % self.r.randint(-9, 99),
                'throw {code = %d, msg = "bad"};' % self.r.randint(0, 9),
                'throw [1, "two"];',
                'throw null;',
                'local q = {}; q[null] <- 1;',
                'local q = {a = 1} + 1;',
                'local q = "x"; q.foo();',
                '"12x".tointeger();',
                '1 < "a";',
                '[1] < [2];',
                'class QQ { function f() { return this.nope; } } QQ().f();',
                'local q = 5; foreach (v in q) print(v);',
                'delete {}.nope;',
                'local q = {}; q.a.b = 1;',
                'resume (function() { yield 1; })();',
                'array(3).insert(9, 1);',
                'local q = {}; q.setdelegate(5);',
                'throw 2.5;',
                '::undefined_thing_xyz + 1;',
                'local q = 10 / 0;',
                'local q = [1, 2, 3]; q.remove(7);',
                'newthread(5);']
        if self.has("slicerange"):
            errs.append('"abc".slice(2, 1);')
        if self.has("sortties"):
            errs.append('local q = [3, "a", 1]; q.sort();')
        for _ in range(self.r.randint(4, 10)):
            body.append(self.guarded(self.pick(errs)))
        # nested try, rethrow, errors raised inside functions and caught outside
        f = self.name("thrower")
        body += ["local function %s(k) { if (k > %d) throw \"big\" + k; return k * 2; }" % (f, self.r.randint(0, 5)),
                 "for (local i = 0; i < %d; i++) {" % self.r.randint(2, 8),
                 "  try {",
                 "    try { print(%s(i) + \" \"); } catch (inner) { if (i %% 2) throw inner + \"!\"; print(\"in:\" + inner + \" \"); }" % f,
                 "  } catch (outer) { print(\"out:\" + outer + \" \"); }",
                 "}",
                 'print("\\n");']
        if self.chance(0.4):
            body += ["local e2 = null; try { try { throw {lvl = 1}; } catch (e) { e.lvl++; throw e; } } catch (e) { e2 = e; }",
                     self.P("e2")]
        if self.chance(0.3):
            body.append(self.guarded(self.P("assert(%s)" % self.pick(["1 == 1", "false", "0", "\"s\""]))))
        return body

    def class_def(self, cname, base):
        mms = [m for m in ["_add", "_sub", "_mul", "_div", "_unm", "_cmp", "_tostring", "_get", "_set",
                           "_call", "_typeof", "_cloned", "_newslot", "_delslot", "_modulo", "_nexti"] if self.chance(0.45)]
        lines = ["class %s%s {" % (cname, " extends " + base if base else "")]
        lines.append('  tag = "%s";' % cname)
        if not base:
            lines.append("  v = %d;" % self.r.randint(-5, 20))
            lines.append("  static count = [0];")
        lines.append("  w = %s;" % self.value_lit(0))
        if base:
            lines.append("  constructor(x, y = %d) { base.constructor(x); w = y; count[0]++; }" % self.r.randint(0, 9))
        else:
            lines.append("  constructor(x) { v = x; count[0]++; }")
        lines.append("  function get() { return %s; }" % ("base.get() * 10 + (typeof w == \"integer\" ? w : 0)" if base else "v"))
        lines.append("  function desc() { return tag + \":\" + ::show(v) + \":\" + ::show(w); }")
        if self.chance(0.4):
            lines.append("  static function make(n) { return ::%s(n); }" % cname)
        if self.chance(0.3):
            lines.append("  </ note = %s, n = %d />" % (self.str_lit(), self.r.randint(0, 9)))
            lines.append("  function attr() { return %d; }" % self.r.randint(0, 9))
        for mm in mms:
            if mm in ("_add", "_sub", "_mul", "_div", "_modulo"):
                op = {"_add": "+", "_sub": "-", "_mul": "*", "_div": "/", "_modulo": "%"}[mm]
                if mm in ("_div", "_modulo"):
                    lines.append("  function %s(o) { local d = (typeof o == \"instance\") ? o.v : o; return ::%s(d == 0 ? v : v %s d); }" % (mm, cname, op))
                else:
                    lines.append("  function %s(o) { return ::%s(v %s ((typeof o == \"instance\") ? o.v : o)); }" % (mm, cname, op))
            elif mm == "_unm":
                lines.append("  function _unm() { return ::%s(-v); }" % cname)
            elif mm == "_cmp":
                lines.append("  function _cmp(o) { return v <=> o.v; }")
            elif mm == "_tostring":
                lines.append("  function _tostring() { return \"%s<\" + v + \">\"; }" % cname)
            elif mm == "_get":
                lines.append("  function _get(k) { if (k == \"boom\") throw \"no \" + k; return \"dyn_\" + k; }")
            elif mm == "_set":
                lines.append("  function _set(k, val) { ::print(\"set \" + k + \"=\" + ::show(val) + \" \"); }")
            elif mm == "_call":
                lines.append("  function _call(env, a) { return v * 1000 + a; }")
            elif mm == "_typeof":
                lines.append("  function _typeof() { return \"T_%s\"; }" % cname)
            elif mm == "_cloned":
                lines.append("  function _cloned(orig) { v = orig.v + 100; }")
            elif mm == "_newslot":
                lines.append("  function _newslot(k, val) { ::print(\"newslot \" + k + \" \"); }")
            elif mm == "_nexti":
                lines.append("  function _nexti(prev) { if (prev == null) return 0; return prev < %d ? prev + 1 : null; }" % self.r.randint(0, 4))
            elif mm == "_delslot":
                lines.append("  function _delslot(k) { ::print(\"delslot \" + k + \" \"); }")
        lines.append("}")
        return lines, mms

    def sec_classes(self):
        b = self.name("Base")
        d = self.name("Derived")
        blines, bmm = self.class_def(b, None)
        dlines, dmm = self.class_def(d, b)
        if not self.has("newslot"):
            bmm = [m for m in bmm if m not in ("_newslot", "_delslot")]
            dmm = [m for m in dmm if m not in ("_newslot", "_delslot")]
            blines = [l for l in blines if "_newslot" not in l and "_delslot" not in l]
            dlines = [l for l in dlines if "_newslot" not in l and "_delslot" not in l]
        # What the Base instance x has, and what the Derived instances y, z have. Operators that
        # find no metamethod are left out where the reference gives no reproducible result
        # (instances compare by address; % yields a stale value).
        xm = set(bmm)
        mms = set(bmm) | set(dmm)
        fn = self.name("use")
        body = ["function %s() {" % fn]
        x, y, z = self.name("ob"), self.name("ob"), self.name("ob")
        inner = ["local %s = %s(%d);" % (x, b, self.r.randint(-5, 9)),
                 "local %s = %s(%d, %d);" % (y, d, self.r.randint(-5, 9), self.r.randint(0, 9)),
                 "local %s = %s(%d);" % (z, d, self.r.randint(-5, 9)),
                 self.P("[%s.get(), %s.get(), %s.get()]" % (x, y, z)),
                 self.P("[%s.desc(), %s.desc()]" % (x, y)),
                 self.P("%s.count[0]" % b),
                 self.P("[%s instanceof %s, %s instanceof %s, %s instanceof %s]" % (y, b, x, d, z, d)),
                 self.P("%s.getclass() == %s" % (y, d)),
                 self.P("%s.getbase() == %s" % (d, b)),
                 self.P("typeof %s" % x),
                 self.P("(\"get\" in %s) + \" \" + (\"nope\" in %s)" % (x, y))]
        ops = []
        if "_add" in mms:
            ops.append(self.guarded(self.P("(%s + %s).desc()" % (x, y))))
            ops.append(self.guarded(self.P("(%s + %d).desc()" % (y, self.r.randint(0, 9)))))
        if "_sub" in mms:
            ops.append(self.guarded(self.P("(%s - %s).desc()" % (y, x))))
        if "_mul" in mms:
            ops.append(self.guarded(self.P("(%s * %d).desc()" % (x, self.r.randint(-3, 3)))))
        if "_div" in mms:
            ops.append(self.guarded(self.P("(%s / %d).desc()" % (x, self.r.randint(-3, 3)))))
        if "_modulo" in mms:
            ops.append(self.guarded(self.P("(%s %% %d).desc()" % (y, self.r.randint(1, 4)))))
        if "_unm" in mms:
            ops.append(self.guarded(self.P("(-%s).desc()" % z)))
        if "_cmp" in xm:
            ops.append(self.guarded(self.P("[%s < %s, %s > %s, %s <= %s, %s >= %s]" % (x, y, x, y, y, z, z, x))))
            ops.append(self.guarded(self.P("%s <=> %s" % (x, z))))
            srt = self.name("srt")
            ops.append(self.guarded("local %s = [%s, %s, %s, %s(%d)]; %s.sort(); %s" % (
                srt, x, y, z, b, self.r.randint(-5, 9), srt, self.P("%s.map(function(o) { return o.v; })" % srt))))
        if "_tostring" in mms:
            ops.append(self.guarded(self.S("%s" % y)))
            ops.append(self.guarded(self.P("%s.tostring()" % x)))
        if "_get" in mms:
            ops.append(self.guarded(self.P("%s.missing" % self.pick([x, y]))))
            ops.append(self.guarded(self.P("%s.boom" % self.pick([x, y]))))
        if "_set" in mms:
            ops.append(self.guarded("%s.unknown = %d; print(\"\\n\");" % (self.pick([x, y]), self.r.randint(0, 9))))
        if "_call" in mms:
            ops.append(self.guarded(self.P("%s(%d)" % (self.pick([x, y]), self.r.randint(0, 9)))))
        if "_typeof" in mms:
            ops.append(self.guarded(self.P("typeof %s" % y)))
        if "_cloned" in mms:
            ops.append(self.guarded(self.P("(clone %s).desc()" % y)))
        if "_newslot" in mms:
            ops.append(self.guarded("%s.fresh <- 5; print(\"\\n\");" % self.pick([x, y])))
        if "_nexti" in mms:
            ops.append(self.guarded('foreach (k, val in %s) ::print(show(k) + "=" + show(val) + " "); ::print("\\n");' % y))
        if "_delslot" in mms:
            ops.append(self.guarded("delete %s.w; print(\"\\n\");" % self.pick([x, y])))
        inner += ops
        inner.append(self.guarded("%s.v = %d; %s" % (x, self.r.randint(0, 9), self.P("%s.get()" % x))))
        inner.append(self.guarded("%s.nothere = 1;" % z))
        inner.append(self.P("(clone %s).get()" % y))
        if self.chance(0.5):
            inner.append(self.guarded(self.P("%s.make(%d).desc()" % (b, self.r.randint(0, 5)))))
        if self.chance(0.4):
            inner.append(self.guarded(self.P("%s.getattributes(\"attr\")" % b)))
            inner.append(self.guarded(self.P("%s.getattributes(\"attr\")" % d)))
        if self.chance(0.3):
            inner.append("%s.extra <- function() { return \"extra\" + v; };" % b)
            inner.append(self.guarded(self.P("%s(%d).extra()" % (b, self.r.randint(0, 9)))))
        if self.has("order"):
            inner.append('foreach (k, v in %s) print(k + ":" + typeof v + " "); print("\\n");' % d)
        else:
            mem = self.name("mem")
            inner.append('local %s = []; foreach (k, v in %s) %s.append(k + ":" + typeof v); %s.sort(); %s' % (
                mem, d, mem, mem, self.P(mem)))
        body += ["  " + (l if l.startswith(("local ", "try ")) else self.guarded(l)) for l in inner]
        body.append("}")
        return blines + dlines + body + ["try { %s(); } catch (e) { P(\"%s uncaught\", e); }" % (fn, fn)]

    def sec_delegates(self):
        dl = self.name("dlg")
        t = self.name("dt")
        body = ["local %s = {" % dl,
                "  _get = function(k) { return \"dflt_\" + k; },",
                "  _set = function(k, v) { ::print(\"dset \" + k + \" \"); rawset(k, v); },",
                "  _newslot = function(k, v) { ::print(\"dnew \" + k + \" \"); rawset(k, v * 2); },",
                "  _call = function(env, a, b = 1) { return a * b + x; },",
                "  _add = function(o) { return x + o; },",
                "  _tostring = function() { return \"DT\" + x; },",
                "  _delslot = function(k) { ::print(\"ddel \" + k + \" \"); rawdelete(k); },",
                "  twice = function() { return x * 2; }",
                "};",
                "local %s = { x = %d };" % (t, self.r.randint(0, 9)),
                "%s.setdelegate(%s);" % (t, dl),
                self.P("%s.getdelegate() == %s" % (t, dl))]
        ops = [self.guarded(self.P("%s.nope" % t)), self.guarded(self.P("%s.twice()" % t)), self.guarded(self.P("%s(%d, %d)" % (t, self.r.randint(0, 5), self.r.randint(0, 5)))),
               self.guarded(self.P("%s + %d" % (t, self.r.randint(0, 9)))), self.guarded(self.P("%s.tostring()" % t)),
               self.guarded("%s.x = %d; print(\"\\n\");" % (t, self.r.randint(10, 20))),
               self.guarded("%s.y <- %d; print(\"\\n\");" % (t, self.r.randint(1, 5))),
               self.guarded("%s.x <- %d; print(\"\\n\");" % (t, self.r.randint(1, 5))) if self.has("newslot") else self.P("1"),
               self.guarded("%s.zz = 3; print(\"\\n\");" % t),
               self.guarded("delete %s.x; print(\"\\n\");" % t),
               self.guarded(self.P("%s.rawin(\"nope\")" % t)), self.P("\"twice\" in %s" % t),
               self.guarded(self.P("%s.rawget(\"nope\")" % t))]
        self.r.shuffle(ops)
        body += ops[:self.r.randint(4, len(ops))]
        body += self.table_walk(t)
        if self.chance(0.4):
            body.append("%s.setdelegate(null); %s" % (t, self.guarded(self.P("%s.nope" % t))))
        return body

    def sec_misc(self):
        body = []
        e = self.name("E")
        body.append(self.P("typeof %s" % self.value_lit(1)))
        body.append(self.P("type(%s)" % self.value_lit(0)))
        body.append(self.P("compilestring(\"return %s;\")()" % self.int_expr([], 2)))
        body.append(self.guarded(self.P("compilestring(\"return )\")()")))
        w = self.name("wr")
        body += ["local %s = {n = 1}; local %s_r = %s.weakref();" % (w, w, w),
                 self.P("%s_r.ref() == %s" % (w, w)),
                 self.P("typeof %s_r" % w),
                 self.P("(5).weakref()")]
        body.append(self.P("[1, 2, 3].len() + \"x\".len()"))
        body.append(self.P("callee() != null"))
        body.append(self.P("(%s).tostring()" % self.pick(["true", "false", "12", "1.5", "\"s\""])))
        body.append(self.P("[%s]" % ", ".join("(%s).tointeger()" % f for f in self.r.sample(FLOATS, 3))))
        body.append(self.P("[%s]" % ", ".join("(%d).tofloat()" % self.r.randint(0, 9) for _ in range(2))))
        body.append(self.P("getroottable().rawin(\"show\")"))
        body.append(self.P(self.pick(["CONSTV", "::ENUMV", "Colour.Green"])))
        return body

    def sec_floatfmt(self):
        """How floats print, and float remainders."""
        pool = ["1e10", "1.5e-7", "0.000123", "123456.7", "1234567.0", "0.1", "100000.0", "1000000.0",
                "3.4e38", "1.17549e-38", "2.5e-3", "-7.125e5", "16777216.0", "16777217.0", "0.30000001",
                "1.0 / 3", "2.0 / 3", "10.0 / 7", "(123456789).tofloat()", "2147483647 + 0.5", "1e-5",
                "99999.95", "999999.5", "0.5e1", "12345678.9", "-0.000001", "1.5e15", "7.0e-10"]
        body = ["local vals = [%s];" % ", ".join(self.r.sample(pool, self.r.randint(5, 10))),
                'foreach (v in vals) print(v + " "); print("\\n");',
                'foreach (v in vals) print(v.tostring() + "|" + (v * 3) + "|" + (v / 4) + " "); print("\\n");']
        for _ in range(self.r.randint(2, 5)):
            a = self.pick(["5.5", "-5.5", "7.0", "100.25", "13", "-13", "2.75"])
            b = self.pick(["2.0", "-3.0", "2.5", "0.75", "4", "-4"])
            body.append(self.P("%s %% %s" % (a, b)))
        body.append(self.guarded(self.P(self.pick(["1.0 / 0", "1 / 0.0", "-2.5 / 0"]))))
        body.append(self.P("(0.1 + 0.2) == 0.3"))
        body.append(self.P("[1.5 <=> 2.5, 3.0 <=> 3, 2 <=> 1.5]"))
        body.append(self.P("(%s).tointeger() + (%s).tointeger()" % (self.pick(FLOATS), self.pick(FLOATS))))
        return body

    SNIPPETS = ["local x = ;", "function f( {}", "x = = 1", "if (1) { ", "return 1 +", "local 1a = 2;",
                "class { }", "foreach (x y) {}", "local s = \"unterminated", "switch (x) { case: }",
                "a.b.c.(d)", "local t = { \"a\" = 1 }", "local t = {a = 1 b = 2}", "break;", "continue;",
                "return;", "local x = 1; local x = 2; return x;", "const c = {};", "enum E { A = [], B }",
                "@\"verbatim", "return 'ab';", "return '\\z';", "return 0x;", "return 1e;", "return 08;",
                "return 1.2.3;", "local a = [1, 2,, 3];", "f(1,)", "function g(a, a) {}",
                "local function h(a = 1, b) {}", "return base.x;", "yield;", "this = 1;", "delete 1;",
                "++1;", "local v = typeof;", "throw;", "try {} ", "try {} catch {}", "case 1:", "default:",
                "::", "local x <- 1;", "resume;", "clone;", "return @(x) x;", "/* unterminated",
                "// only a comment", "", "   ", "local t = {[1] = 2, [1] = 3}; return t.len();",
                "return 1 2;", "local q = (1, 2);", "return [1, 2][0];", "function(x) {}", "class A extends {}",
                "class B extends 5 {} return B;", "local a = 1; a <- 2;", "return \"\\x\";", "return \"\\xZZ\";",
                "return 12345678901234567890;", "return 0x123456789abcdef01;", "return ~;", "local a; a.b <- 1;",
                "return -;", "if (1) else {}", "while () {}", "for (;;;) {}", "do {} while", "return {,};",
                "local a = 5; return a..b;", "return \"a\" \"b\";", "return ::print;", "static x = 1;",
                "class C { constructor } ", "class D { function } ", "class E { x = } ", "local z = 1 = 2;",
                "return (1;", "return [1;", "return {a = 1;", "return a[;", "local x = y ? ;",
                "local x = 1 ? 2;", "local x = 1 ? 2 : ;", "function f() { return } f();", "base = 1;",
                "base.x = 1;", "delete base.x;", "base <- 1;", "return 9999999999;", "return 0xFFFFFFFFF;",
                "return 2147483648;", "return -2147483649;", "return 1e999;", "return 1e-999;", "return 0x7FFFFFFF;",
                "return 0x80000000;", "return 18446744073709551616;", "return 0xFFFFFFFFFFFFFFFF;", "return 00;",
                "return 0777;", "return 1.;", "return .5;", "return 1e+;", "return 'ab';", "return '';"]
    # No "=" or "<-": the reference takes "a + b = 1" as an assignment to a temporary (and
    # sometimes crashes on it), where corvane reports "can't assign expression".
    TOKENS = ["local", "x", "y", "(", ")", "{", "}", "[", "]", ";", ",", ".", "+", "-", "*", "/", "%",
              "1", "2.5", "\"s\"", "'c'", "function", "return", "if", "else", "class", "extends", "::",
              "==", "!=", "<", ">", "&&", "||", "!", "?", ":", "typeof", "null", "true", "this",
              "delete", "clone", "in", "instanceof", "switch", "case", "default", "try", "catch",
              "throw", "yield", "resume", "const", "enum", "static", "@", "...", "++", "--", "<<", "|", "^"]

    def sec_compile(self):
        """compilestring of broken or odd code: the compiler's error texts and positions."""
        body = []
        for _ in range(self.r.randint(4, 9)):
            if self.chance(0.6):
                src = self.pick(self.SNIPPETS)
            else:
                src = " ".join(self.pick(self.TOKENS) for _ in range(self.r.randint(1, 9)))
            lit = self.str_lit(src)
            run = self.chance(0.5) and src in self.SNIPPETS
            stmt = "local f = compilestring(%s, \"snip\"); %s" % (lit, self.P("typeof f"))
            if run:
                stmt += " " + self.P("f()")
            body.append(self.guarded(stmt))
        return body

    NATIVE_CALLS = ['[1, 2].insert("a", 1)', '[].resize("x")', '"abc".slice("a")', '"abc".find(1)',
                    '{}.rawget()', '[1].map(1)', '[2, 1].sort(1)', 'array("x")', '"12".tointeger("b")',
                    '(65).tochar("x")', 'type()', '{}.setdelegate([])', '[].extend(1)', '[1].apply(1)',
                    '[1].reduce(1)', '[1].filter(1)', '"abc".toupper(1)', '(function() {}).call()',
                    '(function() {}).acall(1)', 'newthread()', 'compilestring(1)', 'assert()', 'print()',
                    'print(1, 2)', 'error()', 'getroottable(1)', '[].push()', '[].append(1, 2)',
                    '{}.len(1)', '"".len(1)', '(1).tofloat(1)', '[1].find()', '[3, 1].sort(function(a) { return 0; })',
                    '[3, 1].sort(function(a, b) { return "x"; })', '[3, 1, 2].sort(@(a, b) 1.5)',
                    '[3, 1, 2].sort(@(a, b) null)', '[1, 2].map(@() 1)', '[1, 2].filter(@(i) true)',
                    '[].reduce(@(a, b) a + b)', '[5].reduce(@(a, b) a + b)', '[1, 2, 3].reduce(@(a, b) a * b)',
                    '"abc".slice(1, "x")', '"abc".find("b", "x")', '"abc".find("b", 9)', '"abc".find("", 3)',
                    '[1, 2, 3].slice(1.5)', '[1, 2, 3].remove(1.9)', '[1, 2, 3][1.7]', '"abc"[1.2]',
                    '(5).tostring(1)', 'array(2, 1, 2)', 'array(-0)', 'array(3.7)', '{}.rawset(null, 1)',
                    '{}.rawdelete(1)', '{a = 1}.rawdelete("a")', 'callee(1)', 'collectgarbage(1)',
                    'getstackinfos()', 'getstackinfos("x")', 'getstackinfos(99)', 'typeof getstackinfos(0)',
                    'seterrorhandler(1)', 'setdebughook(1)', 'enabledebuginfo("x")', '(@(a, b) a).getinfos().parameters',
                    '(function(a, b = 1) {}).getinfos().defparams', '(function(a, ...) {}).getinfos().varargs',
                    'print.getinfos().paramscheck', 'print.getinfos().typecheck', '[].insert.getinfos().paramscheck',
                    '(@() 1).bindenv(1)', '(@() 1).pcall()', '(@(a) a).pcall(null, 5)', '(@(a) a).pacall([null, 6])',
                    '"x".weakref()', '[].weakref().ref().len()', 'resurrectunreachable', 'dummy()', '::dummy',
                    '[1, 2, 3].resize(1)', '[1, 2].top(1)', '[].pop(1)', '"a" + [].len()', '[1] + 1', '{} + {}',
                    'null + null', 'true + 1', '1 - "a"', '-"a"', '~1.5', '!null', '-null', '1 << 2.0',
                    '5 & 1.0', '1.5 | 1', '"ab" < "abc"', '"b" > "abc"', 'null == false', '0 == false', '1 == true',
                    '"1" == 1', '1.0 == 1', '[] == []', 'null <=> 1', '"a" <=> "b"', 'true <=> false']

    def sec_native_args(self):
        """Natives and operators given odd arguments: their results and error texts."""
        body = []
        for call in self.r.sample(self.NATIVE_CALLS, self.r.randint(6, 14)):
            body.append(self.guarded(self.P(call)))
        return body

    def sec_mutate_iter(self):
        """Containers changed while foreach walks them."""
        a, t = self.name("ma"), self.name("mt")
        body = ["local %s = [%s];" % (a, ", ".join(str(self.r.randint(0, 9)) for _ in range(self.r.randint(1, 6)))),
                'foreach (i, v in %s) { print(i + ":" + v + " "); if (%s.len() < %d) %s.append(v + 10); if (i == %d) %s.remove(0); }' % (
                    a, a, self.r.randint(4, 12), a, self.r.randint(0, 3), a),
                'print("\\n");', self.P(a),
                "local %s = %s;" % (t, self.table_literal(self.r.randint(3, 8), 0)),
                self.guarded('foreach (k, v in %s) { print(show(k) + " "); if (typeof k == "string") delete %s[k]; }' % (t, t)),
                'print("\\n");', self.P(t)]
        if self.chance(0.5):
            body.append(self.guarded('local n = 0; foreach (k, v in %s) { %s["n" + n] <- n; if (++n > %d) break; } %s' % (
                t, t, self.r.randint(2, 20), self.P(t))))
        s = self.name("ms")
        body += ["local %s = %s;" % (s, self.str_lit()),
                 'foreach (i, c in %s) { %s += "!"; if (i > 20) break; }' % (s, s),
                 self.P(s)]
        return body

    def long_key(self):
        k = self.r.random()
        if k < 0.3:
            return self.str_lit("".join(self.pick("abcdefghijklmnop") for _ in range(self.r.randint(33, 80))))
        if k < 0.5:
            return '"k\\x%02X%s"' % (self.r.randint(0x80, 0xFF), self.pick(["", "a", "\\xE9t\\xE9"]))
        if k < 0.7:
            return str(self.r.randint(-10 ** 6, 10 ** 6))
        if k < 0.8:
            return self.pick(["1.5", "-2.25", "1e3", "3.0", "0.5", "true", "false"])
        return self.str_lit(self.pick(KEYS) + str(self.r.randint(0, 99)))

    def sec_bigtables(self):
        """Many keys of every orderable kind, long and high-byte strings: the slot layout shows."""
        t = self.name("bt")
        keys = []
        for _ in range(self.r.randint(8, 40)):
            k = self.long_key()
            if k not in keys:
                keys.append(k)
        body = ["local %s = {};" % t]
        for i, k in enumerate(keys):
            body.append("%s[%s] <- %d;" % (t, k, i))
        for k in self.r.sample(keys, self.r.randint(0, len(keys) // 2)):
            body.append("delete %s[%s];" % (t, k))
        if self.has("order"):
            body += ['foreach (k, v in %s) print(v + " ");' % t, 'print("\\n");']
        else:
            body.append(self.P("%s.len()" % t))
        body.append(self.P("%s.len()" % t))
        body.append(self.P("%s in %s" % (self.pick(keys), t)))
        n = self.r.randint(10, 300)
        stride = self.pick(["1", "7", "1024", "-3", "65536", "0.5"])
        body += ["local %s_s = {};" % t,
                 "for (local i = 0; i < %d; i++) %s_s[i * %s] <- i;" % (n, t, stride),
                 "local %s_c = 0; foreach (k, v in %s_s) { if (%s_c++ < 12) print(v + \",\"); }" % (t, t, t) if self.has("order")
                 else "local %s_c = %s_s.len();" % (t, t),
                 'print("\\n");', self.P("%s_s.len()" % t)]
        return body

    def sec_lambdas(self):
        body = ["local dbl = @(x) x * 2;",
                "local add = @(a, b = %d) a + b;" % self.r.randint(0, 9),
                self.P("dbl(%d)" % self.r.randint(-9, 9)), self.P("add(%d)" % self.r.randint(0, 9)),
                self.P("add(%d, %d)" % (self.r.randint(0, 9), self.r.randint(0, 9))),
                self.P("[%s].map(@(v) v * v)" % ", ".join(str(self.r.randint(-5, 9)) for _ in range(self.r.randint(0, 5)))),
                "local fact = function(n) { return n <= 1 ? 1 : n * callee()(n - 1); };",
                self.P("fact(%d)" % self.r.randint(0, 12)),
                "local k = %d; local addk = @(v) v + k; k = %d;" % (self.r.randint(0, 9), self.r.randint(10, 20)),
                self.P("addk(1)"),
                "local obj = { n = %d, get = function() { return this.n; }, lam = @() this.n };" % self.r.randint(0, 9),
                self.P("obj.get()"), self.guarded(self.P("obj.lam()")),
                "local compose = @(f, g) @(x) f(g(x));",
                self.P("compose(dbl, @(x) x + %d)(%d)" % (self.r.randint(0, 5), self.r.randint(0, 5))),
                "local counter = (function() { local c = 0; return @() ++c; })();",
                "counter(); counter();", self.P("counter()")]
        return body

    def sec_weak(self):
        body = ["local t = {v = %d}; local w = t.weakref(); local holder = {ref = w};" % self.r.randint(0, 9),
                self.P("w.ref().v"), self.P("typeof holder.ref"),
                "t = null;", self.P("w.ref()"), self.P("holder.ref == null"),
                "local arr = [1, 2]; local aw = arr.weakref(); local keep = arr;", "arr = null;",
                self.P("aw.ref().len()"), "keep = null;", self.P("aw.ref()"),
                self.P("(%d).weakref()" % self.r.randint(0, 9)), self.P("(1.5).weakref()"), self.P("\"s\".weakref()"),
                "class WC { x = 1; } local wi = WC(); local ww = wi.weakref();", self.P("ww.ref().x"),
                "wi = null;", self.P("ww.ref()")]
        return body

    def sec_class_more(self):
        c = self.name("K")
        body = ["class %s </ kind = %s /> {" % (c, self.str_lit()),
                "  static s = %d;" % self.r.randint(0, 9),
                "  x = %d;" % self.r.randint(0, 9),
                "  </ a = 1, b = \"two\" /> y = null;",
                "  constructor(v = %d) { y = v; }" % self.r.randint(0, 9),
                "  function get() { return x * 100 + (y == null ? 0 : y); }",
                "  function bump() { s++; return s; }",
                "}",
                self.P("%s.getattributes(null)" % c), self.P("%s.getattributes(\"y\")" % c),
                self.guarded(self.P("%s.getattributes(\"nope\")" % c)),
                "local i1 = %s(); local i2 = %s(%d);" % (c, c, self.r.randint(0, 9)),
                self.P("[i1.get(), i2.get(), i1.bump(), i2.bump(), %s.s]" % c),
                self.P("%s.rawget(\"x\")" % c), self.guarded("%s.rawset(\"x\", %d); %s" % (c, self.r.randint(10, 20), self.P("%s().get()" % c))),
                self.guarded("%s.newmember(\"z\", %d); %s" % (c, self.r.randint(0, 9), self.P("%s().z" % c))),
                self.guarded("%s.w <- 5; %s" % (c, self.P("%s().w" % c))),
                self.guarded(self.P("%s.instance().get()" % c)),
                self.guarded(self.P("%s.get.call({x = 2, y = 3})" % c)),
                self.P("i1 == i1"), self.P("i1 == i2"),
                self.guarded(self.P("i1 instanceof 5")),
                self.guarded(self.P("clone %s" % c)),
                self.guarded("delete %s.x;" % c),
                self.P("typeof %s" % c), self.P("%s.getbase()" % c),
                "class %s_D extends %s { function _inherited(attr) {} function get() { return -base.get(); } }" % (c, c)
                if False else "class %s_D extends %s { function get() { return -base.get(); } }" % (c, c),
                self.P("%s_D(%d).get()" % (c, self.r.randint(0, 9))),
                self.P("%s_D.getattributes(null)" % c)]
        body = [self.guarded(l) if l.startswith("P(") else l for l in body]
        return body

    def sec_int_edges(self):
        """Overflow, division and shifts at the edges of the integer range (either width)."""
        body = ["local big = 2147483647, small = -2147483647 - 1;",
                "local huge = big * big, tiny = -huge;"]
        exprs = ["big + 1", "small - 1", "big * 2", "small * -1", "-small", "small / -2", "small % 7",
                 "big << 1", "small >> 31", "small >>> 31", "(-1) >>> 1", "(-1) >>> 31", "~big", "~small",
                 "huge", "huge + huge", "huge * 3", "tiny / 3", "-7 / 2", "-7 % 2", "7 % -2", "-7 % -2",
                 "(-8) >> 1", "(-8) >>> 28", "1 << 31", "1 << 30", "0x7FFFFFFF + 0x7FFFFFFF", "0xFFFFFFFF",
                 "-0xFFFFFFFF", "'a' * 'b'", "'z' - 'a'", "(big + 1).tofloat()", "(big * 3).tofloat()",
                 "big.tofloat().tointeger()", "(small - 1) / 2", "(big * big * big)", "big.tochar().len()",
                 "(65 + 256).tochar()", "(-1).tochar().len()", "(0x4142).tochar()"]
        for e in self.r.sample(exprs, self.r.randint(8, 16)):
            body.append(self.guarded(self.P(e)))
        body.append(self.P("typeof (big + 1)"))
        acc = self.name("fx")
        body += ["local %s = 1;" % acc,
                 "for (local i = 0; i < %d; i++) %s = %s * %d + i;" % (self.r.randint(5, 40), acc, acc, self.pick([3, 7, 31, -5, 1000003])),
                 self.P(acc)]
        return body

    def sec_escapes(self):
        lits = [r'"tab\there"', r'"nl\nx"', r'"q\"q"', r'"bs\\bs"', r'"\x41\x42\x43"', r'"\x7e"',
                r'"a\0b"', r'"bell\a|"', r'"\b\f\v|"', r'"\r|"', r"'\n'", r"'\t'", r"'\\'", r"'\''", r"'\x41'",
                r"'\0'", r'@"raw\n"', r'@"two ""quotes"""', '@"multi\nline"',
                r'"high\xE9\xFF"', r'"\x00"']
        body = []
        for lit in self.r.sample(lits, self.r.randint(4, 10)):
            body.append(self.guarded("local v = %s; %s %s" % (lit, self.P("typeof v"), self.P("v"))))
            body.append(self.guarded(self.P("%s.len()" % lit if not lit.startswith("'") else "%s + 0" % lit)))
        for bad in self.r.sample([r'"\x"', r'"\xGG"', r'"\q"', r"''", r"'ab'", r'"open', r"'\x4142'"], 2):
            body.append(self.guarded(self.P("compilestring(%s)()" % self.str_lit("return " + bad + ";"))))
        body.append(self.P('"ABC\\xE9".tolower() + "abc\\xE9".toupper()'))
        body.append(self.P('"\\xE9" < "a"'))
        body.append(self.P('["b", "\\xE9", "a", "Z", "\\x80"].sort()' if False else '(function() { local a = ["b", "\\xE9", "a", "Z", "\\x80"]; a.sort(); return a.map(@(s) s[0]); })()'))
        return body

    def sec_gen_more(self):
        body = ["local function g1(n) { try { for (local i = 0; i < n; i++) { if (i == %d) throw \"gen\" + i; yield i; } } catch (e) { yield \"caught \" + e; } return n; }" % self.r.randint(0, 4),
                # g1 catches inside itself: it is driven by resume, since after foreach resumes
                # such a generator the reference reports caught errors as uncaught.
                "local d1 = g1(%d); while (d1.getstatus() != \"dead\") print(show(resume d1) + \" \"); print(\"\\n\");" % self.r.randint(0, 6),
                "local function g2() { yield 1; throw \"out of gen\"; }",
                "local it = g2();",
                self.guarded(self.P("resume it")), self.guarded(self.P("resume it")), self.P("it.getstatus()"),
                "local outerv = %d; local function g3() { while (outerv < %d) { outerv += 2; yield outerv; } }" % (self.r.randint(0, 5), self.r.randint(6, 14)),
                "foreach (v in g3()) print(v + \",\"); print(\"\\n\");", self.P("outerv"),
                "local function g4() { yield 0; yield 1; }",
                "local g4i = g4(); resume g4i;",
                self.guarded(self.P("resume g4i")), self.guarded(self.P("resume g4i")), self.guarded(self.P("resume g4i")),
                "local nest = null; nest = function(k) { if (k <= 0) { yield \"leaf\"; return; } foreach (v in nest(k - 1)) yield k + \":\" + v; };",
                "foreach (v in nest(%d)) print(v + \" \"); print(\"\\n\");" % self.r.randint(0, 4),
                "local gens = [g1(2), g1(3)]; foreach (g in gens) { while (g.getstatus() != \"dead\") print(show(resume g) + \";\"); } print(\"\\n\");",
                self.guarded(self.P("(function() { local g = (function() { yield resume g; })(); return 1; })()")),
                "local th = newthread(function() { local x = 0; while (true) { x += suspend(x); if (x > %d) return \"done\" + x; } });" % self.r.randint(5, 30),
                self.P("th.call()")]
        for _ in range(self.r.randint(2, 6)):
            body.append(self.guarded(self.P("th.wakeup(%d)" % self.r.randint(1, 9))))
        body.append(self.P("th.getstatus()"))
        body.append(self.guarded(self.P("newthread(function() { throw \"in thread\"; }).call()")))
        body.append(self.guarded(self.P("newthread(@(a, b) a * b).call(%d, %d)" % (self.r.randint(0, 9), self.r.randint(0, 9)))))
        return body

    def sec_class_deep(self):
        a, b, c = self.name("A"), self.name("B"), self.name("C")
        body = ["class %s { v = %d; constructor(x) { v = x; } function name() { return \"%s\"; } function val() { return v; }" % (a, self.r.randint(0, 9), a),
                "  function _add(o) { return ::%s(v + o.v); } function _cmp(o) { return v <=> o.v; } function _tostring() { return name() + \"(\" + v + \")\"; }" % a,
                "  static function make(n) { return ::%s(n); } }" % a,
                "class %s extends %s { function name() { return \"%s/\" + base.name(); } function val() { return base.val() * 2; } }" % (b, a, b),
                "class %s extends %s { w = %d; constructor(x, y) { base.constructor(x); w = y; } function name() { return \"%s/\" + base.name(); }" % (c, b, self.r.randint(0, 9), c),
                "  function val() { return base.val() + w; } function _get(k) { return \"?\" + k; } }",
                "local objs = [%s(%d), %s(%d), %s(%d, %d), %s(%d, %d)];" % (a, self.r.randint(-5, 9), b, self.r.randint(-5, 9), c,
                                                                     self.r.randint(-5, 9), self.r.randint(0, 9), c, self.r.randint(-5, 9), self.r.randint(0, 9)),
                'foreach (o in objs) print(o.name() + "=" + o.val() + " " + o + "; "); print("\\n");',
                self.guarded(self.P("\"\" + (objs[0] + objs[2])")),
                self.guarded(self.P("\"\" + (objs[2] + objs[1])")),
                self.guarded("objs.sort(); %s" % self.P("objs.map(@(o) o.v)")),
                self.guarded("objs.sort(@(x, y) y.val() <=> x.val()); %s" % self.P("objs.map(@(o) o.name())")),
                self.P("[objs[2] instanceof %s, objs[2] instanceof %s, objs[1] instanceof %s]" % (a, b, c)),
                self.guarded(self.P("objs[3].missing")),
                self.guarded(self.P("\"\" + %s.make(%d)" % (c, self.r.randint(0, 9)))),
                self.P("%s.getbase().getbase() == %s" % (c, a)),
                self.guarded(self.P("%s(1, 2).val.call(%s(5))" % (c, a))),
                self.guarded(self.P("(@() this.v).call(objs[0])")),
                self.guarded(self.P("[(clone objs[2]).val(), objs[2].val()]"))]
        return body

    def sec_closure_more(self):
        body = ["local fs = [];",
                "foreach (i, v in [%s]) { local w = v * 2; fs.append(@() i + w + v); }" % ", ".join(str(self.r.randint(0, 9)) for _ in range(self.r.randint(1, 4))),
                self.P("fs.map(@(f) f())"),
                "local sh = 0; local incs = []; for (local i = 0; i < 3; i++) incs.append(function() { sh += i; return sh; });",
                self.P("incs.map(@(f) f())"), self.P("sh"),
                "local function mk() { local a = %d; local get = @() a; local set = function(v) { a = v; }; return [get, set]; }" % self.r.randint(0, 9),
                "local p = mk(); local q = mk(); p[1](%d);" % self.r.randint(10, 20),
                self.P("[p[0](), q[0]()]"),
                "local function l3() { local x = 1; return function() { local y = x + 1; return function() { x++; return x + y; }; }; }",
                "local f3 = l3()(); f3();", self.P("f3()"),
                "local env = {k = %d}; local bound = (function() { return k; }).bindenv(env); env.k = %d;" % (self.r.randint(0, 9), self.r.randint(10, 20)),
                self.P("bound()"),
                self.guarded(self.P("(function(...) { return vargv.len() + (vargv.len() > 0 ? vargv[0] : 0); })(%s)" % ", ".join(str(self.r.randint(0, 9)) for _ in range(self.r.randint(0, 4))))),
                self.guarded(self.P("(function(a, ...) { return [a, vargv]; }).acall([null, %d, %d, %d])" % tuple(self.r.randint(0, 9) for _ in range(3)))),
                self.P("(function() { return callee() == callee(); })()")]
        return body

    def sec_precedence(self):
        """Operators without parentheses: precedence and associativity."""
        ops = ["+", "-", "*", "/", "%", "&", "|", "^", "==", "!=", "<", "<=", ">", ">=", "&&", "||", "<=>"]
        body = ["local a = %d, b = %d, c = %d;" % (self.r.randint(-9, 30), self.r.randint(1, 30), self.r.randint(-5, 9))]
        for _ in range(self.r.randint(5, 12)):
            # (no bool operand: % of a bool yields a stale value in the reference)
            parts = [self.pick(["a", "b", "c", str(self.r.randint(0, 20)), "-a", "~b"])]
            for _ in range(self.r.randint(2, 6)):
                op = self.pick(ops)
                rhs = self.pick(["3", "7", "2", "5", "-4"]) if op in ("/", "%") else self.pick(
                    ["a", "b", "c", str(self.r.randint(0, 20)), "-a", "~b"])
                parts += [op, rhs]
            body.append(self.guarded(self.P(" ".join(parts))))
        body.append(self.P("a < b ? c : a > b ? -c : 0"))
        body.append(self.P("a = b = c"))
        body.append(self.P("[a, b, c]"))
        body.append(self.guarded(self.P("-a - -b - - -c")))
        body.append(self.guarded(self.P("!a == !b")))
        body.append(self.guarded(self.P("typeof a + typeof b")))
        body.append(self.guarded(self.P("a in [1, 2] || b in {b = 1}")))
        return body

    def sec_debug(self):
        """The debug hook's events and getstackinfos."""
        f = self.name("traced")
        body = ["local function %s(n) { local acc = 0; for (local i = 0; i < n; i++) acc += i; return acc; }" % f,
                "local ev = [];",
                "setdebughook(function(t, src, line, fn) { if (ev.len() < 60) ev.append(t.tochar() + line + \":\" + (fn == null ? \"?\" : fn)); });",
                "%s(%d);" % (f, self.r.randint(0, 3)),
                "setdebughook(null);",
                self.P("ev"),
                "local function depth2() { return getstackinfos(1); }",
                "local info = depth2();",
                "local ks = []; foreach (k, v in info) ks.append(k); ks.sort();",
                self.P("ks"), self.P("[info.func, info.line]"),
                self.guarded(self.P("getstackinfos(0).func")),
                self.P("getstackinfos(50)")]
        if self.chance(0.3):
            gc = ["local cyc = {}; cyc.me <- cyc; local cyc2 = [cyc]; cyc.arr <- cyc2; cyc = null; cyc2 = null;",
                  self.P("collectgarbage()")]
            # After the hook closure (which captured ev) has died, the reference also counts
            # ev's cell: only with "gccount" is the collection made there.
            body = body + gc if self.has("gccount") else gc + body
        return body

    def sec_switch_more(self):
        vals = ["1", "1.0", "\"1\"", "true", "null", "2", "\"a\"", "false", "0", "-1"]
        body = ["foreach (v in [%s]) {" % ", ".join(self.r.sample(vals, self.r.randint(3, 8))),
                "  switch (v) {"]
        for c in self.r.sample(vals, self.r.randint(2, 5)):
            body.append("    case %s: print(\"[%s]\"); %s" % (c, c.replace('"', "'"), "break;" if self.chance(0.6) else ""))
        body += ["    default: print(\"(\" + v + \")\");", "  }", "}", 'print("\\n");',
                 "local k = %d, hits = [];" % self.r.randint(0, 5),
                 "switch (k * 2) { case k + k: hits.append(\"sum\"); case %d: hits.append(\"lit\"); break; default: hits.append(\"def\"); }" % self.r.randint(0, 10),
                 self.P("hits"),
                 "local out = []; for (local i = 0; i < %d; i++) { switch (i %% 3) { case 0: continue; case 1: out.append(i); break; default: if (i > 6) break; out.append(-i); } out.append(\"e\"); }" % self.r.randint(3, 12),
                 self.P("out"),
                 "local x = %d, y = x * 2, z;" % self.r.randint(0, 9), self.P("[x, y, z]")]
        return body

    SECTIONS = ["ints", "floats", "strings", "tables", "table_orders", "arrays", "sort_records", "control",
                "closures", "generators", "errors", "classes", "delegates", "misc", "floatfmt", "compile",
                "native_args", "mutate_iter", "bigtables", "lambdas", "weak", "class_more", "int_edges",
                "escapes", "gen_more", "class_deep", "closure_more", "precedence", "debug", "switch_more"]

    def program(self):
        units = ["::SORTED_SHOW <- %s;" % ("false" if self.has("order") else "true"),
                 PROLOGUE.replace("SORTED", "::SORTED_SHOW")]
        units.append("const CONSTV = %d;\nenum Colour { Red, Green = %d, Blue }\n::ENUMV <- Colour.Blue;" % (
            self.r.randint(0, 99), self.r.randint(2, 9)))
        kinds = [k for k in self.SECTIONS if k != "table_orders" or self.has("order")]
        n = self.r.randint(6, 12)
        chosen = [self.pick(kinds) for _ in range(n)]
        for kind in chosen:
            body = getattr(self, "sec_" + kind)()
            if kind == "classes":
                units.append("\n".join(body))
                continue
            fn = self.name("sec_" + kind + "_")
            units.append("\n".join(["function %s() {" % fn] + ["  " + l for l in body] + ["}",
                                    "try { %s(); } catch (e) { P(\"%s uncaught\", e); }" % (fn, fn)]))
        if self.chance(0.25):
            units.append(self.final_error())
        else:
            units.append('print("done\\n");')
        return units

    def final_error(self):
        """An error nobody catches: the report shows the call stack and every frame's locals."""
        inner, outer = self.name("fail"), self.name("caller")
        cause = self.pick(['throw "final " + c;', "throw c;", "return c.nope;", "return s - c;",
                           "return [1][c];", "return null();", 'throw {k = c};',
                           "return [3, 1, 2].sort(function(x, y) { throw \"in sort\" + x; });",
                           "return [1, 2].map(@(v) v.nope);", "return (@(v) v + s)(null);",
                           "local g = (function() { yield 1; throw \"gen \" + c; })(); resume g; resume g;",
                           "return newthread(function(q) { return q.nope; }).call(c);",
                           "local o = {}; o.setdelegate({ _get = function(k) { throw \"dg \" + k; } }); return o.zz;",
                           "return compilestring(\"return 1 +\")();", "return array(c).insert(c + 5, 1);",
                           "return getstackinfos(1).func + c;", "assert(c == 0); return 0;"])
        tail = self.pick(["return %s(t, 2) + 1;", "local r = %s(t, 2); return r;", "return %s(t, 2);"])
        return "\n".join([
            "function %s(a, b) { local c = a * b; local s = %s; local f = 1.5; local arr = [1]; %s }" % (
                inner, self.str_lit(), cause),
            "function %s(t) { local u = {x = 1}; local n = null; %s }" % (outer, tail % inner),
            self.pick(["%s(%d);", "local top = 1; %s(%d);"] + (["return %s(%d);"] if self.has("tailreturn") else []))
            % (outer, self.r.randint(0, 9))])


def generate(seed, avoid=()):
    """The program of this seed as a list of units (join with newlines for the source)."""
    return Gen(seed, avoid).program()


def source(seed, avoid=()):
    return "\n".join(generate(seed, avoid)) + "\n"


def main(argv):
    p = argparse.ArgumentParser(description="Writes generated Squirrel programs to a folder.")
    p.add_argument("folder")
    p.add_argument("--count", type=int, default=100)
    p.add_argument("--seed", type=int, default=1, help="first seed")
    p.add_argument("--avoid", action="append", default=[], choices=FEATURES)
    opts = p.parse_args(argv)
    os.makedirs(opts.folder, exist_ok=True)
    for s in range(opts.seed, opts.seed + opts.count):
        with open(os.path.join(opts.folder, "gen_%06d.nut" % s), "w") as f:
            f.write(source(s, opts.avoid))
    print("wrote %d programs to %s" % (opts.count, opts.folder))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
