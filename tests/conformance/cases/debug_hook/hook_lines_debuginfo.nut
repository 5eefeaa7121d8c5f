// Line events come only from code compiled with debug information on.
enabledebuginfo(true);
local src = "function f(x) {\n  local y = x + 1;\n  return y;\n}\nf(1);\nfunction g() {\n  return f(2);\n}\nlocal a = g(); local b = 1;\nif (a) {\n  b = 2;\n}\nreturn f(3);\n";
local fn = compilestring(src, "s");
setdebughook(function(t, s, l, n) { print(t.tochar() + l + ":" + (n == null ? "anonymous" : n) + " "); });
fn();
setdebughook(null);
print("\n");
enabledebuginfo(false);
local quiet = compilestring("local a = 1;\nlocal b = a + 1;\nreturn b;\n", "q");
setdebughook(function(t, s, l, n) { print(t.tochar() + l + ":" + (n == null ? "anonymous" : n) + " "); });
quiet();
setdebughook(null);
print("\n");
foreach (on in [0, null, "x", 1, []]) {
  enabledebuginfo(on);
  local q = compilestring("local a = 1;\nreturn a;\n", "q");
  setdebughook(function(t, s, l, n) { print(t.tochar()); });
  q();
  setdebughook(null);
  print(" ");
}
