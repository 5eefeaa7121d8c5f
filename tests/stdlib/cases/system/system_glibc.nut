// system(): the status as the C library gives it
print(system("exit 3") + " " + system("true") + "\n");
