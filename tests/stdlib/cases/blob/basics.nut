// construction, length, position, indexing, iteration, clone, typeof
local b = blob(4);
print(typeof b + " " + b.len() + " " + b.tell() + " " + b.eos() + "\n");
print(blob().len() + " " + (b instanceof blob) + "\n");
for (local i = 0; i < 4; i++) b[i] = i * 70;
foreach (i, x in b) print(i + ":" + x + " ");
print("\n");
b[0] = -1; b[1] = 256 + 7; b[2] = 1.9;
print(b[0] + " " + b[1] + " " + b[2] + " " + b[3] + "\n");
local c = clone b;
c[0] = 9;
print(b[0] + " " + c[0] + " " + c.len() + "\n");
foreach (what in [@() b[4], @() b[-1], @() (b[4] = 1), @() b["x"], @() blob(-1), @() blob("x")]) {
  try { what(); print("no error\n"); } catch (e) print("E: " + e + "\n");
}
print(("len" in b) + " " + (0 in b) + "\n");
local n = 0;
foreach (x in blob(1000)) n++;
print(n + "\n");
