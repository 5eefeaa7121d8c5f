// split, strip, lstrip, rstrip, escape, startswith, endswith, and their argument errors
local function t(f) {
  try {
    local r = f();
    if (typeof r == "array") { print(r.len() + ":"); foreach (x in r) print("<" + x + ">"); print("\n"); }
    else print("<" + r + ">\n");
  } catch (e) print("E: " + e + "\n");
}
foreach (f in [@() split("1.2-3;4/5", ".-/;"), @() split("a,,b,", ","), @() split("", ","), @() split("abc", ""),
               @() split(",", ","), @() split("abc", "x"), @() split(",a", ","), @() split("a b\tc", " \t"),
               @() strip("  a b \t\n"), @() lstrip("  a b  "), @() rstrip("  a b  "), @() strip(""), @() strip("   "),
               @() strip("\x0b\x0ca\x0b"), @() lstrip(""), @() rstrip("x"),
               @() escape("a\"b\\c\n\t\r\a\b\v\f\x01\x7f'"), @() escape("plain"), @() escape(""), @() escape("a\0b"),
               @() startswith("hello", "he"), @() startswith("hello", ""), @() startswith("he", "hello"),
               @() endswith("hello", "lo"), @() endswith("lo", "hello"), @() endswith("hello", ""), @() endswith("hello", "hello"),
               @() split(1, ","), @() strip(1), @() startswith("a"), @() split("a b", " ", 3), @() escape()])
  t(f);
