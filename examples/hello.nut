// The smallest script: corvane runs it on a cleared screen.
print("Hello from corvane!\n");
