// search and capture from a start index; the methods' arguments
local function t(f) {
  try {
    local r = f();
    if (typeof r == "table") print(r.begin + "," + r.end + "\n");
    else if (typeof r == "array") { foreach (m in r) print("[" + m.begin + "," + m.end + "]"); print("\n"); }
    else print(r + "\n");
  } catch (e) print("E: " + e + "\n");
}
foreach (f in [@() regexp("b").search("abcb", 2), @() regexp("b").search("abcb", 4), @() regexp("b").search("abcb", 5),
               @() regexp("b").search("abcb", -1), @() regexp("(b)").capture("abcb", 2), @() regexp("(b)").capture("abcb", 9),
               @() regexp("^b").search("abcb", 1), @() regexp("a").search("xax", 1.5), @() regexp("a").match(),
               @() regexp(), @() regexp(1), @() regexp("a").subexpcount(1), @() typeof regexp("a"),
               @() regexp("a").search(1), @() regexp("a").capture("a", "b"), @() regexp("(a)").capture("b")])
  t(f);
local ex = regexp(@"(\d+) ([a-zA-Z]+)(\p)");
local string = "stuff 123 Test;";
foreach (i, val in ex.capture(string)) print(format("match number[%02d] %s\n", i, string.slice(val.begin, val.end)));
local words = regexp("[a-zA-Z]+"), text = "one, two;three", pos = 0, m;
while (m = words.search(text, pos)) { print(text.slice(m.begin, m.end) + "|"); pos = m.end; }
print("\n");
