// repeat counts: the low 16 bits of a count are kept, more than nine digits is an error
foreach (p in ["a{65536}", "a{65537}", "a{1,65537}", "a{999999999}", "a{000000001}", "a{0000000001}",
               "a{1000000000}", "a{4294967297}", "a{1,0000000001}", "a{0000000001,}", "a{99999999999}"]) {
  try {
    local r = regexp(p);
    print(p + " ok " + r.match("") + " " + r.match("a") + " " + r.match("aa") + "\n");
  } catch (e) print(p + " E: " + e + "\n");
}
