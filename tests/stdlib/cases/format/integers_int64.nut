// format of integers past 32 bits
print(format("%x %d %o %X", -1, -9223372036854775807 - 1, 1 << 40, 0x123456789ab) + "\n");
print(format("%u", -1) + "\n");
