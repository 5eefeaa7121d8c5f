// castf2i, casti2f, swap2, swapfloat on values whose bit patterns are the same at both integer widths
print((castf2i(1.0) & 0xffffffff) + " " + (castf2i(0) & 0xffffffff) + " " + (castf2i(casti2f(0x12345678)) & 0xffffffff) + "\n");
print(casti2f(0x3f800000) + " " + casti2f(0x40490fdb) + " " + casti2f(0) + "\n");
print(swap2(-1) + " " + swap2(0) + "\n");
print(swapfloat(1.0) + " " + swapfloat(swapfloat(3.5)) + "\n");
foreach (what in [@() castf2i("x"), @() swap2(), @() swap4(1, 2)]) {
  try { print(what() + "\n"); } catch (e) print("E: " + e + "\n");
}
