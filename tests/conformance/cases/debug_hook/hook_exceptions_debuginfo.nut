// Returns through an error in code compiled with debug information, among its line events.
enabledebuginfo(true);
local src = "function thrower(x) {\n  local a = 1;\n  if (x)\n    throw \"boom\";\n  return a;\n}\nfunction mid() {\n  local r = thrower(true);\n  return r;\n}\ntry {\n  mid();\n} catch (e) {\n  print(\"caught \");\n}\nlocal n = 0;\nreturn n;\n";
local fn = compilestring(src, "s");
enabledebuginfo(false);
setdebughook(function(t, s, l, n) { print(t.tochar() + l + ":" + (n == null ? "anonymous" : n) + " "); });
fn();
setdebughook(null);
print("\n");
