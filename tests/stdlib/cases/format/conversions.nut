// format: conversions, flags, widths and precisions
local function t(...) {
  local a = [this];
  a.extend(vargv);
  try { print("[" + format.acall(a) + "]\n"); } catch (e) print("E: " + e + "\n");
}
t("%d", 42); t("%5d|%-5d|%05d", 1, 2, 3); t("%x %X %o", 255, 255, 8); t("%c", 65); t("%s", "str");
t("%10s|%-10s|", "a", "b"); t("%f %e %g", 1.5, 1.5, 1.5); t("%.2f", 3.14159); t("%d", 1.9); t("%f", 3);
t("%%"); t("%5.3s", "abcdef"); t("%i", 7); t("%u", 7); t("% d|%+d", 5, 5); t("%#x", 255); t("%#o", 8);
t("%10.5f", 2.5); t("abc"); t("%-----5d|", 1); t("%0-+ #5d|", 1); t("%05s|", "ab"); t("%.3d", 5);
t("%c%c", 104, 105); t("%s", "x", "extra"); t("%5.1s|", "abc"); t("%G", 0.00001); t("%E", 12345.678);
t("%s", "a\0b"); t("%20.10d", 42); t("%-+8.3f|", 2.0); t("%.f", 2.5); t("%.0e", 12345.0); t("%99d", 1);
t("%.99f", 1.0); t("%e", 1e30); t("%d%%", 50); t("a%sb%sc", "1", "2"); t("%-3c|", 66);
print(format("%s %d 0x%02X\n", "this is a test :", 123, 10));
