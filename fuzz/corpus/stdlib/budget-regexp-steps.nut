local r = regexp("(a|aa)*b"); while (true) r.match("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
