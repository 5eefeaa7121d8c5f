class C { v = 0; constructor(x) { v = x; } function _cmp(o) { print("cmp " + o + "\n"); return v < o ? -1 : v > o ? 1 : 0; } }
local vals = [0, 1, 2, -1, 127, 128, -128, -129, 1.5, 2.0, -128.5];
foreach (v in vals) {
  local s = "";
  if (v < 2) s += "a"; if (v > 2) s += "b"; if (v <= 2) s += "c"; if (v >= 2) s += "d";
  if (v < 127) s += "e"; if (v > -128) s += "f"; if (v <= -128) s += "g"; if (v >= 127) s += "h";
  if (v < 128) s += "i"; if (v > -129) s += "j";
  while (v < -1) { s += "w"; break; }
  print(s + "\n");
}
foreach (v in [null, "x", [], {}, true]) {
  try { if (v < 2) print("lt\n"); else print("ge\n"); } catch (e) { print("err " + e + "\n"); }
}
local big = 0x7fffffff; if (big > 100) print("big\n");
local f = 2.5; for (local i = 0; i < 3; i++) { if (i <= 1) print(i + " le1\n"); }
foreach (v in [C(3), C(-200)]) {
  try { if (v < 2) print("lt\n"); else print("ge\n"); } catch (e) { print("err " + e + "\n"); }
  try { if (v >= -128) print("ge\n"); else print("lt\n"); } catch (e) { print("err " + e + "\n"); }
}
