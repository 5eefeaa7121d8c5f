// Nesting as deep as the reference compiles and runs it (sources built at run time).
function times(s, n) {
    local parts = array(n, s);
    local r = "";
    // joined by halves: a few dozen concatenations
    while (parts.len() > 1) {
        local next = [];
        for (local i = 0; i < parts.len(); i += 2) next.append(i + 1 < parts.len() ? parts[i] + parts[i + 1] : parts[i]);
        parts = next;
    }
    return parts.len() ? parts[0] : "";
}
function attempt(what, src) {
    try {
        print(what + ": " + compilestring(src, what)() + "\n");
    } catch (e) {
        print(what + ": " + e + "\n");
    }
}
attempt("9,000 parentheses", "return " + times("(", 9000) + "1" + times(")", 9000) + ";");
attempt("50,000 blocks", times("{", 50000) + "::r <- 2;" + times("}", 50000) + "return ::r;");
attempt("50,000 nots", "return " + times("!", 50000) + "true;");
attempt("6,400 function literals", "local f = " + times("function() { return ", 6400) + "3" + times("; }", 6400) + "; local n = 0; while (typeof f == \"function\") { f = f(); n++; } return n + \" \" + f;");
attempt("22,000 try blocks", times("try { ", 22000) + "::r <- 4;" + times(" } catch (e) { ::r = 0; }", 22000) + " return ::r;");
attempt("22,000 try blocks, a throw", times("try { ", 22000) + "::r <- 0; throw 5;" + times(" } catch (e) { ::r += e; throw e + 1; }", 21999) + " } catch (e) { ::r += e; } return ::r;");
attempt("30,000 ifs", times("if (true) ", 30000) + "return 6;");
function go(n) {
    if (n == 0) return 0;
    local t = newthread(go);
    return t.call(n - 1) + 1;
}
print("threads 9,000 deep: " + go(9000) + "\n");
