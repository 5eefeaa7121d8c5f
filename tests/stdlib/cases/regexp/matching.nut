// match, search and capture on patterns of every kind: repetitions stop where what follows
// matches, alternations take the first branch that matches, groups take capture slots in turn
local tests = [
  ["a*a", "aaa"], ["a*", "aaa"], ["(a|ab)c", "abc"], ["a.*b", "axxbyyb"], ["a+b", "aaab"], ["x*", ""], ["[a-c]+", "abcd"],
  ["^abc$", "abc"], ["a{2}", "aa"], ["a{2,}", "aaaa"], ["a{1,2}b", "aab"], ["(a*)*", "aaa"], ["(a|b)*c", "ababc"],
  ["\\d+\\.\\d+", "3.14"], ["a|b|c", "b"], ["(?:ab)+", "abab"], ["a.*", "abc"], [".*c", "abc"], ["a*b*c", "aabbc"],
  ["(a+)+b", "aaab"], ["\\bfoo\\b", "foo"], ["[^abc]+", "xyz"], ["(ab)*", "ababab"], ["a.*?b", "axb"],
  ["x*", "b"], ["$", "ab"], ["(|)", "|"], ["a||b", "b"], ["a(b|c)*d", "abcbd"], ["\\w+\\s\\w+", "  hi there  "],
  ["[\\d\\s]+", "ab1 2 3c"], ["\\Bx", "a x bx"], ["[a\\-z]+", "-az"], ["[\\]]", "a]"], ["[.]", "a.b"],
  ["\\t\\n\\r\\f", "\t\n\r\f"], ["\\.\\*\\$", ".*$"], ["(a*)*", "b"], ["(a)|b", "b"], ["a|^b", "b"], ["x(a)?y", "xy"],
  ["\\d*", "abc"], ["a{1,}?", "aa"], ["(a)(b)?", "a"], ["[\\b]", "b"], ["\\v", "v"], ["a{0}", "aaa"],
  ["(?:a|b)+", "abba"], ["^$", ""], ["a$", "ba"], ["\\l+", "abCd"], ["\\u+", "abCD"], ["a??", "a?"], ["a*?", "aa?"],
  ["a*{1}", "a{1}"], ["a*{1}", "a"], ["[a-c-e]", "-"], ["[\\]]", "]"], ["a{3,5}", "aaaaaa"],
  ["(a|b)(c|d)", "bd"], ["a{2,1}", "aa"], ["*", "*"], ["+a", "+a"], [")", ")"], ["{1}", "{1}"], ["?", "?"],
  ["\\q", "q"], ["[\\x]+", "09afAFg"], ["\\X+", "ghz0"], ["\\c\\C", "\x01a"], ["\\p+\\P", "!?a"], ["\\a+\\A", "ab1"],
  ["\\S+\\s", "ab c"], ["\\D+\\d", "ab1"], ["\\W+\\w", "!!a"], ["(\\d+) ([a-zA-Z]+)(\\p)", "stuff 123 Test;"], ["((a)(b))(c)", "abc"], ["(a)x|(a)y", "ay"], ["(a)*(b)", "aab"],
  ["([a-z]+)(\\d)(e)", "ab1e"], ["((a))+(c)", "aac"], ["(a)(?:(b)|(c))(d)", "acd"], ["(a|(b))+", "ab"],
  ["([a-z]+)@([a-z]+)\\.com", "mail bob@example.com now"], ["(x)(y)(z)", "xyz"], ["((a)(b))", "ab"],
  ["a[^\\d]b", "a1b axb"], ["\\bb", "a b"], ["b\\b", "ab c"], ["\\Ba", "ba"], ["(a.)*c", "axbxc"],
];
foreach (t in tests) {
  local r = regexp(t[0]);
  print(t[0] + " ~ " + escape(t[1]) + " : " + r.match(t[1]) + " " + r.subexpcount());
  local s = r.search(t[1]);
  print(s ? " search=" + s.begin + "," + s.end : " search=null");
  local c = r.capture(t[1]);
  if (c) foreach (m in c) print(" [" + m.begin + "," + m.end + "]");
  print("\n");
}
