// swap4 gives the swapped low 32 bits as an unsigned number
print(swap4(-1) + " " + swap4(0x12345678) + " " + swap4(0x123456789a) + " " + swap4(1) + "\n");
