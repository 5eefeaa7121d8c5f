// format: the errors of a bad format string or a value of the wrong type
local function t(...) {
  local a = [this];
  a.extend(vargv);
  try { print("[" + format.acall(a) + "]\n"); } catch (e) print("E: " + e + "\n");
}
t("%s", 12); t("%s", 1.5); t("%s", null); t("%s", [1]); t("%d", "x"); t("%f", "x"); t("%c", "x");
t("%"); t("%d"); t("%q"); t("%q", 1); t("%ld", 7); t("%lld", 7); t("%hd", 7); t("%*d", 5, 1);
t("%123456789d", 1); t("%.123d", 1); t("%s%s", "a"); t("%d", true); t("%s", true); t("%a", 1.0);
t("%n", 1); t("%p", 1); t("%100d", 1); t("%.100f", 1.0); t("%F", 1.5); t("%5", 1); t("%.", 1);
t("%.5", 1); t("%-", 1); t("%d %s", 1); t("%s", regexp("a")); t("%s", {}); t("%d", null);
t(1); t();
