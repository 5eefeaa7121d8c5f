local m = -0x7fffffffffffffff - 1;
foreach (v in [m, m + 1, 0x7fffffffffffffff, -0x4000000000000001, 0x4000000000000001]) {
  print(v + ": " + (v / 2) + " " + (v / 1024) + " " + (v % 2) + " " + (v % 1024) + " " + (v / 0x40000000) + " " + (v % 0x40000000) + " " + (v / -1024) + "\n");
}
