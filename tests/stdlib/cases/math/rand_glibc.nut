// the C library's generator (glibc's numbers)
srand(1);
print(rand() + " " + rand() + " " + RAND_MAX + "\n");
srand(1.5);
print(rand() + "\n");
