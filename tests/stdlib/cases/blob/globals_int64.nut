// swap4 gives the swapped low 32 bits as an unsigned number
print(swap4(-1) + " " + swap4(0x12345678) + " " + swap4(0x123456789a) + " " + swap4(1) + "\n");
// castf2i of a negative float: its bits as an unsigned 32-bit number
print((castf2i(-2.5) & 0xffffffff) + "\n");
