// readn/writen of every type, seeks, reads past the end, readblob/writeblob
local b = blob(4);
b.writen(0x41424344, 'i');
print(b.len() + " " + b.tell() + " " + b.eos() + "\n");
b.writen(1.5, 'd'); b.writen(-2, 'c'); b.writen(65535, 'w'); b.writen(-3, 's'); b.writen(2.5, 'f'); b.writen(200, 'b');
b.writen(-1, 'w'); b.writen(70000, 's'); b.writen(300, 'c');
print(b.len() + " " + b.tell() + "\n");
b.seek(0);
foreach (t in ['i', 'd', 'c', 'w', 's', 'f', 'b', 'w', 's', 'c']) print(b.readn(t) + " ");
print("\n" + b.eos() + "\n");
foreach (what in [@() b.readn('i'), @() b.readn('z'), @() b.writen(1, 'z'), @() b.seek(0, 'x'), @() b.readblob(0),
                  @() b.writeblob(3), @() b.readn("i")]) {
  try { print(what() + "\n"); } catch (e) print("E: " + e + "\n");
}
local s = blob(30);
foreach (args in [[100], [-1], [30], [5, 'c'], [-31, 'e'], [-30, 'e'], [-2, 'e'], [1, 'c'], [0, 'b']]) {
  local r = args.len() == 1 ? s.seek(args[0]) : s.seek(args[0], args[1]);
  print(r + "@" + s.tell() + " ");
}
print("\n");
local x = blob(3); x[0] = 1; x[1] = 2; x[2] = 3;
local d = blob(0);
print(d.writeblob(x) + " " + d.len() + " " + d.tell() + "\n");
d.seek(0);
local e = d.readblob(100);
print(typeof e + " " + e.len() + " " + e.tell() + " " + d.tell() + " " + d.eos() + "\n");
d.seek(1);
e = d.readblob(1);
print(e.len() + " " + e[0] + "\n");
print(b.flush() + "\n");
