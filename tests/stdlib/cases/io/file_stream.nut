// the file class as a stream: typeof, eos at the end, readblob/writeblob, seeks, a closed file
local f = file("file_stream.tmp", "wb+");
print(typeof f + " " + (f instanceof file) + "\n");
print(f.writen(65, 'b') + " " + f.writeblob(blob(3)) + " " + f.len() + " " + f.tell() + " " + f.eos() + "\n");
print(f.seek(0) + " " + f.eos() + "\n");
print(f.readblob(2).len() + " " + f.readn('w') + " " + f.eos() + "\n");
try { f.readn('b') } catch (e) print("E: " + e + "\n");
print(f.seek(-1, 'e') + " " + f.tell() + " " + f.eos() + "\n");
print(f.seek(0, 'e') + " " + f.eos() + "\n");
print(f.seek(-100) + " " + f.tell() + " " + f.flush() + "\n");
f.close();
foreach (what in [@() f.len(), @() f.readn('b'), @() f.eos(), @() f.close()]) {
  try { print(what() + "\n"); } catch (e) print("E: " + e + "\n");
}
local g = file("file_stream.tmp", "rb");
local n = 0;
while (!g.eos()) { g.readn('c'); n++; }
print(n + " bytes\n");
g.seek(0);
local b = g.readblob(10);
print(b.len() + " " + b[0] + " " + g.eos() + "\n");
try { g.readblob(1) } catch (e) print("E: " + e + "\n");
g.close();
foreach (what in [@() file("no/such/dir/x", "r"), @() file("file_stream.tmp", "q"), @() file("file_stream.tmp"), @() file(1, 2)]) {
  try { what(); print("no error\n"); } catch (e) print("E: " + e + "\n");
}
print(typeof stdout + " " + typeof stdin + "\n");
stdout.writen(0x0a41, 'w');
remove("file_stream.tmp");
