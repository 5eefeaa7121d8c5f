// resize sets what is allocated: it cuts the length but does not lengthen it; swaps
local b = blob(0);
b.resize(10); print(b.len() + "\n");
b.writen(1, 'b'); print(b.len() + " " + b.tell() + "\n");
local c = blob(8);
c.seek(6);
c.resize(4); print(c.len() + " " + c.tell() + "\n");
c.resize(8); print(c.len() + "\n");
c.seek(0, 'e'); c.writen(5, 'i'); print(c.len() + "\n");
local q = blob(6);
for (local i = 0; i < 6; i++) q[i] = i + 1;
q.swap2(); foreach (x in q) print(x + " "); print("\n");
q.swap4(); foreach (x in q) print(x + " "); print("\n");
local r = blob(2); r[0] = 1; r[1] = 2; r.swap4(); foreach (x in r) print(x + " "); print("\n");
local w = blob(1); w.writen(0x01020304, 'i'); print(w.len() + " " + w[0] + "\n");
