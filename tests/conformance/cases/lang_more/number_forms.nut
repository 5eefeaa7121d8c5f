// digits, dots and exponents run into one number token; its value is the longest prefix
// that reads as a number
print(1.5.3 + "\n")
print(1.2.3e5 + "\n")
print(1..2 + "\n")
print(1e5.5 + "\n")
print(1e5e5 + "\n")
print(1.2e3.4 + "\n")
print(0.7.5 + "\n")
print(1.5.e3 + "\n")
print(0.5.5.5.5 + "\n")
print(1.2. + "\n")
print(123. + 1 + "\n")
print(1.e3 + " " + 0e5 + " " + 0.e1 + " " + 1E5 + " " + 1e05 + " " + 1e+5+1 + "\n")
print(0.1e-2 + " " + 1e400 + " " + 1e-400 + " " + 3.4e38 + "\n")
print(00 + " " + 07 + " " + 0777 + " " + 08 + " " + 089 + " " + 0x + " " + 0xfF + "\n")
print(typeof 5. + " " + typeof 5 + " " + typeof 1e0 + "\n")
// a letter after a number starts the next token (a further argument here)
function show(...) { local s = ""; foreach (v in vargv) s += "<" + v + ">"; print(s + "\n") }
show(12 "x")
g <- "G"
show(0xfg)
show(5.g)
show(1.5.g)
try { show(12abc) } catch (e) print("12abc: " + e + "\n")
try { show(0b101) } catch (e) print("0b101: " + e + "\n")
try { show(1_000) } catch (e) print("1_000: " + e + "\n")
foreach (src in ["return 1e", "return 1.5e", "return 1.5E-", "return 1e+", "return 1e5e",
                 "return .5", "return 0x1.5", "return 07.5", "return 01.5", "return 00.5", "return 0778",
                 "return 0x1234567890123456789", "return 1..", "return 1...2"]) {
    try { print(src + " -> " + compilestring(src)() + "\n") }
    catch (e) print(src + " -> " + e + "\n")
}
