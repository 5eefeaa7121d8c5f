// the errors of malformed patterns, and patterns that compile although they look odd
foreach (p in ["(", ")", "(a", "a)", "[", "[a", "[]", "[a-]", "[z-a]", "a{", "a{1", "a{1,", "a{1,2", "a{x}", "a{2,1}",
               "*", "+a", "a**", "[\\", "{1}", "?", "|", "a|", "(?", "(?:", "(?x)", "a{65536}", "[a-\\d]",
               "[^]", "$", "^*", "\\q", "(|)", "(a)(b)(c)", "[\\d-z]", "[a-]b", "^", "(^)", "[^", "a+*", "a?*", "a{2}*",
               "a{2}+", "(a)*+", "[]a]", "[a\\", "a{,2}", "a{1,2,3}", "()", "(a|)", "a{99999999}", "[a-c-e]"]) {
  try {
    local r = regexp(p);
    print(p + " ok " + r.subexpcount() + " " + r.match("a") + "\n");
  } catch (e) print(p + " E: " + e + "\n");
}
