// numbers written to a file and read back, every type
local f = file("file_numbers.tmp", "wb+");
local values = [[0x41424344, 'i'], [1.5, 'd'], [-2, 'c'], [65535, 'w'], [-3, 's'], [2.5, 'f'], [200, 'b']];
foreach (p in values) f.writen(p[0], p[1]);
print(f.len() + "\n");
f.seek(0);
foreach (p in values) print(f.readn(p[1]) + " ");
print("\n" + f.eos() + "\n");
local b = blob(0);
b.writen(0x31323334, 'i');
f.seek(0);
f.writeblob(b);
f.seek(0);
print(f.readn('b') + " " + f.readn('b') + "\n");
f.close();
remove("file_numbers.tmp");
