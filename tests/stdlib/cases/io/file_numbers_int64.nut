// readn/writen 'l': as wide as the integers (8 bytes here)
local f = file("file_numbers_int64.tmp", "wb+");
f.writen(-7, 'l');
f.writen(0x123456789a, 'l');
print(f.len() + "\n");
f.seek(0);
print(f.readn('l') + " " + f.readn('l') + " " + f.eos() + "\n");
f.close();
remove("file_numbers_int64.tmp");
