// operators and precedence, attributes, comments, verbatim strings, statement forms
print((1 + 2 * 3 - 4 / 2 % 3) + "\n")
print((1 << 2 + 1) + " " + (16 >> 1 + 1) + " " + ((-16 >>> 28) & 0xF) + "\n")
print((1 & 3 | 4 ^ 6) + " " + (1 | 2 & 3) + " " + (5 ^ 3 & 1) + "\n")
print((1 < 2 == true) + " " + (1 == 1 != false) + "\n")
print((1 || 0 && 0) + " " + (0 && 1 || 1) + "\n")
print((2 <=> 3) + " " + (3 <=> 3) + " " + ("b" <=> "a") + "\n")
print((1 in [5, 6]) + " " + ("a" in {a = 1}) + "\n")
print((~5) + " " + (!0) + " " + (-(-3)) + " " + (- -3) + "\n")
local x = 5
print((x++ + ++x) + " " + x + "\n")
print((x-- - --x) + " " + x + "\n")
local t = {a = 1}
t.a += 2; t.a -= 1; t.a *= 6; t.a /= 4; t.a %= 2
print(t.a + "\n")
print((1 ? 2 : 3 ? 4 : 5) + " " + (0 ? 2 : 0 ? 4 : 5) + "\n")
print((typeof 1 + "x") + " " + (typeof (1 + 2)) + "\n")
local a = [1, 2, 3]
print(a[0] + a[-1 + 2] + "\n")
print((2 * -3) + " " + (2 - -3) + "\n")
class A </ name = "A", n = 1 + 1 /> {
    </ doc = "x member" /> x = 1
    </ doc = "method", flag = true /> function m() { return 2 }
    </ s = "static" /> static st = 3
    y = 2
}
print(A.getattributes(null).name + A.getattributes(null).n + "\n")
print(A.getattributes("x").doc + " " + A.getattributes("m").doc + A.getattributes("m").flag + " " + A.getattributes("st").s + "\n")
print(A.getattributes("y") + "\n")
/* block
   comment */ print("after block\n")
// line comment
# hash comment
print(@"verbatim \n ""quoted"" 
second line" + "\n")
print(::A.st + "\n")
::gv <- 5
print(::gv + "\n")
local t = { "x y": 1 }
print(t["x y"] + "\n")
print(__LINE__ + " " + __FILE__ + "\n")
local s = "a" + "b"
print(s + "\n")
local a2 = 1 /* c */ + /* d */ 2
print(a2 + "\n")
local b = 1 /* multi
line */ + 3
print(b + "\n")
print(1 //
+ 2)
print("\n")
local c = [1, 2 /* */, 3]
print(c.len() + "\n")
if (1) /* x */ print("y\n")
local d = 1 # hash
+ 5
print(d + "\n")
local i = 0
while (i < 3) i++
print(i + "\n")
do i--
while (i > 0)
print(i + "\n")
for (;;) { if (++i > 2) break }
print(i + "\n")
for (local j = 0, k = 5; j < k; j += 2, k--) print(j + "," + k + " ")
print("\n")
switch ("b") { case "a": print("a"); case "b": print("b"); case "c": print("c"); break; default: print("d") }
print("\n")
switch (5) { default: print("def\n") }
switch (1) { }
local r = function() { return }()
print(r + "\n")
try { throw "e" } catch (ex) { print(ex + "\n") }
local gen = function() { yield 1; yield; return 3 }()
print(resume gen + " " + resume gen + " " + resume gen + "\n")
local t = {}
t[1] <- 2; t["k"] <- 3
print(t.len() + "\n")
print(delete t.k + " " + t.len() + "\n")
local f = function(...) { return vargv.len() }
print(f(1, 2) + "\n")
;;;
print("semis\n");
{ }
local arr = [1, 2, 3,]
print(arr.len() + "\n")
local tab = {a = 1, b = 2,}
print(tab.len() + "\n")
