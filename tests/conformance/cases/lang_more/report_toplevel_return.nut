// a return at the top level of a chunk is no tail call: main stays on the stack
function where() { local s = ""; for (local i = 1; getstackinfos(i) != null; i++) s += getstackinfos(i).func + " "; return s }
function f(x) { print("f sees: " + where() + "\n"); return x }
setdebughook(function(e, s, l, n) { if (e == 99 || e == 114) print(e.tochar() + " " + n + "\n") })
compilestring("return f(1)")()
setdebughook(null)
function g(x) { return f(x) }      // inside a function it is one
print("g: " + g(2) + "\n")
local k = 7
function boom(x) { throw "boom " + x }
return boom(3)
