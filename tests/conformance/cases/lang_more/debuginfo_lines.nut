// with debug information the hook sees a line event where a statement on a new line starts
// (not again when a loop goes back to its condition), at the end of a function body and at the
// end of the text; a lambda has none
enabledebuginfo(true)
local sources = [
    "local x = 1 +\n  2 +\n  3\nlocal t = {\n a = 1,\n b = 2\n}\nfor (local i = 0;\n i < 2;\n i++) {\n  x++\n}\nlocal f = @(a)\n a +\n 1\nf(\n 1)\nif (x > 1)\n  x = 0\nelse\n  x = 1\nreturn x",
    "local i = 0\nwhile (i < 2)\n  i++\ndo\n  i--\nwhile (i > 0)\nforeach (v in [1, 2])\n  i += v\nfor (local j = 0; j < 2; j++) i++\nwhile (i < 8) i++\nlocal a = 1; local b = 2\n;\n{\n  a = 3\n}\nif (a)\n  b = 4\nlocal f = function() {\n  return 1 }\nf()\nswitch (a) {\n case 3:\n  b = 5\n  break\n}\ntry {\n throw 1\n} catch (e) {\n  b = 6\n}\nreturn b",
    "local i = 0\nwhile (i < 3) {\n  if (i == 1) { i++; continue }\n  i++\n}\nlocal g = function() {\n  yield 1\n  yield 2\n}()\nforeach (v in g) {\n  i += v\n}\nfunction r(n) {\n  if (n == 0)\n    return 0\n  return r(n - 1)\n}\nr(2)\nlocal t = { a = 1,\n b = 2 }\nclass C {\n  x = 1\n  function m() {\n    return x\n  }\n}\nC().m()\ntry {\n  throw \"e\"\n}\ncatch (e)\n{\n  i = 0\n}\nswitch (i) {\n  case 0:\n  case 1:\n    i = 5\n    break\n  default:\n    i = 6\n}\ndo\n{\n  i--\n} while (i > 3)\nreturn i",
    "function f() {\n  local a = 1\n}\nf()\nlocal g = function() {\n  yield 1\n}()\nresume g\nresume g\nfunction h() {\n  local b = 2 }\nh()\nfunction k()\n{\n  if (1) {\n    local z = 1\n  }\n\n}\nk()\nreturn 0",
    "function f(x) {\n  local y = x + 1;\n  return y;\n}\nf(1);",
]
foreach (i, src in sources) {
    local fn = compilestring(src, "source" + i)
    setdebughook(function(e, s, l, n) { print(e.tochar() + " " + s + " " + n + " " + l + "\n") })
    fn()
    setdebughook(null)
}
