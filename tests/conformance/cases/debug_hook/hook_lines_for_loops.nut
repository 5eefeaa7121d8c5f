// Line events of counted for loops compiled with debug information: the header's line, the
// body's lines on each pass, break and continue, nested loops, and a loop on one line.
enabledebuginfo(true);
local src = "local s = 0;\nfor (local i = 0; i < 3; i++) {\n  s += i;\n  if (i == 1)\n    continue;\n  s++;\n}\nfor (local i = 5;\n     i > 2;\n     i--)\n  s--;\nfor (local i = 0; i < 2; i++) for (local j = 0; j < 2; j++) s += j;\nfor (local i = 0; i < 9; i += 4) {\n  if (i > 4) break;\n}\nreturn s;\n";
local fn = compilestring(src, "s");
setdebughook(function(t, s, l, n) { print(t.tochar() + l + " "); });
local r = fn();
setdebughook(null);
print("\n" + r + "\n");
enabledebuginfo(false);
local quiet = compilestring("local s = 0;\nfor (local i = 0; i < 3; i++)\n  s += i;\nreturn s;\n", "q");
setdebughook(function(t, s, l, n) { print(t.tochar() + l + " "); });
r = quiet();
setdebughook(null);
print("\n" + r + "\n");
