// a thousand levels of nesting of each kind compile and run
function rep(s, n) { local r = ""; for (local i = 0; i < n; i++) r += s; return r }
local n = 1000
local shapes = [
    ["blocks", rep("{", n) + "x = 1" + rep("}", n)],
    ["ifs", rep("if (1) ", n) + "x = 2"],
    ["else ifs", rep("if (0) {} else ", n) + "x = 3"],
    ["whiles", rep("while (x == 0) ", n) + "x = 4"],
    ["parentheses", "x = " + rep("(", n) + "5" + rep(")", n)],
    ["unary minus", "x = " + rep("- ", n) + "6"],
    ["not", "x = " + rep("!", n) + "false ? 7 : 0"],
    ["typeof", "x = " + rep("typeof ", n) + "8"],
    ["functions", "local f = " + rep("function() { return ", n) + "9" + rep(" }", n) + "; while (typeof f == \"function\") f = f(); x = f"],
    ["lambdas", "local f = " + rep("@() ", n) + "10; while (typeof f == \"function\") f = f(); x = f"],
    ["assignments", "local a; x = " + rep("a = ", n) + "11"],
    ["tries", rep("try ", n) + "x = 12" + rep(" catch (e) {}", n)],
]
foreach (s in shapes) {
    x <- 0
    try { compilestring(s[1])(); print(s[0] + ": " + x + "\n") }
    catch (e) print(s[0] + ": " + e + "\n")
}
// a function with 300 parameters compiles; calls pass them through acall
local params = [], args = [this]
for (local i = 0; i < 300; i++) { params.append("p" + i); args.append(i * 2) }
local pl = ""
foreach (i, p in params) pl += (i ? ", " : "") + p
local f300 = compilestring("return function(" + pl + ") { return p0 }")()
print("300 parameters: " + f300.getinfos().parameters.len() + " " + f300.acall(args) + "\n")
try { f300(1) } catch (e) print("f300(1): " + e + "\n")
// registers run out: the reference's text
local many = ""
for (local i = 0; i < 300; i++) many += "local v" + i + " = " + i + "\n"
try { compilestring(many) } catch (e) print("300 locals: " + e + "\n")
try { compilestring("return " + rep("[", 300) + rep("]", 300)) } catch (e) print("300 arrays: " + e + "\n")
