// escapes: \U beyond Unicode gives no bytes, surrogates are encoded as they are
function bytes(s) { local r = s.len() + ":"; foreach (c in s) r += " " + (c & 0xFF); return r }
print(bytes("\U110000x") + "\n")
print(bytes("\UFFFFFFFF") + "\n")
print(bytes("\U0010FFFF") + "\n")
print(bytes("\uD800") + "\n")
print(bytes("\u00e9\x41\x414\u12345") + "\n")
print(bytes("\u00411") + "|" + bytes("\u000000411") + "|" + bytes("\U0000000411") + "|" + bytes("\u123456") + "\n")
print(bytes("\xA") + "|" + bytes("\xAB1") + "|" + bytes("\x4") + "|" + bytes("\u41") + "\n")
print(bytes("\U1") + "|" + bytes("\0a") + "\n")
print(('\xff' & 0xFF) + " " + '\n' + " " + '\0' + "\n")
print(@"a""b" + " " + @"c\n" + "\n")
// whitespace is space, tab, CR and LF; other control bytes are errors, except in strings and comments
print(bytes(compilestring("return \"a\x01b\t\"")()) + "\n")
print(compilestring("return 1 // \x01\n")() + compilestring("return 2 /* \x7f */")() + "\n")
print(compilestring("return\r1\t+\r\n2")() + "\n")
foreach (src in [
    "return \"", "return @\"", "return '", "return \"abc", "return @\"abc", "return 'a",
    "return \"\\u12", "return \"\\x", "return \"\\", "return '\\", "return ''", "return 'ab'",
    "return \"a\\qb\"", "return \"ab\ncd\"", "return '\n'",
    "return 1\x01", "return 1\v+ 2", "return 1\f+ 2", "return 1 \x1b", "return \x7f", "return 1\x1f",
    "return 1 $ 2", "return `a`", "return 1 \\ 2", "return \x80", "local \xe9 = 1", "/* open",
    "return @", "return ..", "return 1 .. 2",
]) {
    try { print(src + " -> " + compilestring(src)() + "\n") }
    catch (e) print(src + " -> " + e + "\n")
}
