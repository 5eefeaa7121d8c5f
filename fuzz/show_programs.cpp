// Prints the program each input file stands for under corvane_fuzz_programs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "program_generator.h"

// Reads each file named on the command line as raw bytes, passes them to GenerateProgram and
// prints the result under a Squirrel comment line holding the path.
int main(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string p = GenerateProgram(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        std::printf("// %s\n%s\n", argv[i], p.c_str());
    }
    return 0;
}
