// class ranges: the byte after '-' is compared as it stands, then read as its escape (a class
// letter as itself); a range may end in ']'; and captures of empty matches
foreach (p in ["[$-", "[{1}+-]", "[^(?:.-\\w", "[--\\s\\w", "[+-]]", "[.-\\w]", "[a-\\d]", "[\\t-\\n]", "[a-c-e]", "[-a]", "[a-]", "[\\d-z]", "[z-a]"]) {
  try {
    local r = regexp(p);
    print(p + " ok");
    foreach (s in ["-", "]", "w", "+", "a", "\t", "\n", "b", "z", "0"]) print(" " + r.match(s));
    print("\n");
  } catch (e) print(p + " E: " + e + "\n");
}
foreach (t in [["x*", "ab"], ["b*", "ab"], ["(b*)a", "ba"], ["()", "a"], ["(a?)(b)", "xb"], ["$", "a"], ["a*$", "ba"]]) {
  try {
    local r = regexp(t[0]), c = r.capture(t[1]), s = r.search(t[1]);
    print(t[0] + " ~ " + t[1] + " :" + (s ? " " + s.begin + "," + s.end : " null"));
    if (c) foreach (m in c) print(" [" + m.begin + "," + m.end + "]");
    print("\n");
  } catch (e) print(t[0] + " E: " + e + "\n");
}
