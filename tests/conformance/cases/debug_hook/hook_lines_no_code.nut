// With debug information: a line event for every statement on a new line that has ended, code
// or not (const, enum, an empty block, an empty statement); the first statement inside one that
// has emitted nothing yet (a block, a function body) takes over its event. ";" on a new line after
// a statement belongs to it.
enabledebuginfo(true);
foreach (src in [
  "local a = 1;\n;\n;\n;\nlocal b = 2;\n",
  "local a = 1;\n{\n}\n{\n}\nlocal b = 2;\n",
  "local a = 1;\nconst X = 1;\nconst Y = 2;\nlocal b = 2;\n",
  "const X = 1;\nconst Y = 2;\nlocal b = 2;\n",
  ";\n;\nlocal b = 2;\n",
  "{\n}\nlocal b = 2;\n",
  "local a;\nlocal b;\nlocal c = 1;\n",
  "if (1) {\n}\nlocal c = 1;\n",
  "while (0) {\n}\nlocal c = 1;\n",
  "local a = 1;\nenum E { A }\nenum F { B }\nlocal b = 2;\n",
  "local t = {};\nt.x <- 1;\n;\nt.y <- 2;\n",
  "function f() {\n}\nf();\n",
  "function f() {\n\n}\nf();\n",
  "function f() {\n  const Q = 1;\n}\nf();\n",
  "function f() {\n  {\n  }\n}\nf();\n",
  "function f() {\n  ;\n}\nf();\n",
  "local a = 1;\n{\n  {\n    a = 2;\n  }\n}\n",
  "local a = 1;\n{\n  const Z = 1;\n  a = 2;\n}\n",
  "local a = 1;\n{\n  {\n  }\n  a = 2;\n}\n",
  "local a = 1;\ndo {\n  a++;\n} while (a < 2);\n",
  "local a = 1;\nif (a) {\n  const W = 1;\n}\n",
  "local a = 1;\nswitch (a) {\n  case 1:\n    ;\n    a = 2;\n}\n",
  "const A = 1;\n",
  "{\n}\n",
  "local x = 1;\n{\n}\n",
  "local x = 1;\n{}\n{}\n",
  "local a = 1;\n{\n  ;\n  ;\n  a = 2;\n}\n",
  "local a = 1;\n{ ;\n  a = 2;\n}\n",
  "local a = 1;\n{} ;\na = 2;\n",
  "local a = 1;\n{}\n;\na = 2;\n",
  "local a = 1;\nswitch (a) {\n  case 1:\n    ;\n    ;\n    a = 2;\n  case 2: {\n  }\n  ;\n}\n",
  "local a = 1;\nif (a) a = 2;\n;\na = 3;\n",
  "local a = 1;\nif (a) {\n}\n;\n;\na = 3;\n",
  "local a = 1;;\n;;\n;\na = 3;\n",
  "function f() {\n  ;\n  ;\n}\nf();\n",
  "local a = 1;\nwhile (a < 3) {\n  a++;\n  ;\n}\n",
  "local a = 1\n;\n;\na = 2\n",
]) {
  local fn = compilestring(src, "s");
  setdebughook(function(t, s, l, n) { print(t.tochar() + l + " "); });
  fn();
  setdebughook(null);
  print("\n");
}
