#!/usr/bin/env python3
"""Writes order_more/table_order_many_int64.nut: thousands of tables of many sizes and key kinds
(table literals of every size up to 40, integer keys in order, reversed, on strides, random,
negative, floats, bools, strings, mixed), grown and shrunk by insertions, updates and deletions,
cloned; one line per table with its size and a checksum of its foreach order. Its .out is
recorded with the reference shell (run it in the case's folder, strip the shell's framing)."""
import os
import random

rnd = random.Random(20270103)
here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "cases", "order_more", "table_order_many_int64.nut")

lines = []
w = lines.append
w("// foreach order of many tables: literals of every size, integer keys in order and out of it,")
w("// other key kinds, deletions, clones (written by tests/conformance/gen/table_order_many.py)")
w("local seed = 12345;")
w("function rnd(n) { seed = (seed * 1103515245 + 12345) % 2147483648; return (seed / 65536) % n; }")
w("function keycode(k) {")
w("  switch (typeof k) {")
w("    case \"integer\": return k;")
w("    case \"float\": return (k * 8).tointeger() + 7;")
w("    case \"bool\": return k ? 3 : 5;")
w("    case \"string\": { local h = k.len(); foreach (c in k) h = (h * 33 + c) % 1000003; return h; }")
w("  }")
w("  return 0;")
w("}")
w("local tableno = 0;")
w("function show(t) {")
w("  local h = 0, n = 0;")
w("  foreach (k, v in t) { h = (h * 31 + keycode(k)) % 1000000007; n++; }")
w("  print(tableno + \" \" + n + \" \" + h + \"\\n\");")
w("  tableno++;")
w("}")

# literals of every size, with several key kinds
def lit_key(kind, i):
    if kind == 0:
        return "k%d = %d" % (i, i)
    if kind == 1:
        return "[%d] = %d" % (i, i)
    if kind == 2:
        return "[%d] = %d" % (rnd.randrange(-1000, 100000), i)
    if kind == 3:
        return "[\"%s\"] = %d" % ("".join(rnd.choice("abcxyz_0123") for _ in range(rnd.randrange(1, 12))), i)
    return "[%d.5] = %d" % (rnd.randrange(-50, 50), i)

for size in range(0, 41):
    for kind in range(5):
        keys, seen = [], set()
        for i in range(size):
            k = lit_key(kind, i)
            name = k.split(" = ")[0]
            if name in seen:
                continue
            seen.add(name)
            keys.append(k)
        w("{ local t = {%s}; show(t); t.extra <- 1; show(t); show(clone t); }" % ", ".join(keys))

# tables built at run time: the script draws the sizes and keys
w("""
function key(kind, i, n) {
  switch (kind) {
    case 0: return i;                          // 0..n-1 in order
    case 1: return n - 1 - i;                  // reversed
    case 2: return i * 1024;                   // a stride that shares main slots
    case 3: return i * 7 - 300;                // stride 7, negative first
    case 4: return rnd(4 * n + 1);             // random, dense
    case 5: return rnd(2000000000) - 1000000000;
    case 6: return i + 0.25 * rnd(4);          // floats
    case 7: return "s" + rnd(3 * n + 1);       // strings
    case 8: return rnd(3) == 0 ? (rnd(2) == 0) : i; // bools and integers
    case 9: { local r = rnd(4); return r == 0 ? i : r == 1 ? "m" + i : r == 2 ? i + 0.5 : -i; }
  }
  return i;
}
for (local j = 0; j < 3000; j++) {
  local kind = j % 10;
  local n = rnd(8) == 0 ? rnd(600) : rnd(70);
  local t = {};
  local inserted = [];
  for (local i = 0; i < n; i++) {
    local k = key(kind, i, n);
    if (!(k in t)) inserted.push(k);
    t[k] <- i;
    if (rnd(16) == 0 && inserted.len() > 0) {           // a deletion now and then
      local d = inserted[rnd(inserted.len())];
      if (d in t) delete t[d];
    }
    if (rnd(32) == 0 && (k in t)) t[k] = -i;             // an update keeps the order
  }
  show(t);
  if (rnd(3) == 0) {                                     // most keys deleted: the table shrinks
    foreach (k in inserted) if (rnd(4) != 0 && (k in t)) delete t[k];
    show(t);
    for (local i = 0; i < n / 2; i++) t[key(kind, i, n)] <- i;
    show(t);
  }
  if (rnd(5) == 0) show(clone t);
}
print("tables " + tableno + "\\n");
""")

with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
