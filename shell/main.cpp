// corvane: runs the script named on the command line, then the ones typed at
// the SQ>: prompt, until "quit" or "exit".
#include <sys/stat.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "host.h"
#include "natives.h"

namespace {

const SQRegFunction natives[] = {
    {"getInput", getInput, 0, nullptr},   {"pause", pausefunc, 0, nullptr},
    {"clear", clear, 0, nullptr},         {"randInt", randInt, 0, nullptr},
    {"randFloat", randFloat, 0, nullptr},
};

bool fileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) != -1;
}

// Tries the name as typed, then with ".nut", then with ".sq"; empty if none exists.
std::string resolveScript(const std::string &name) {
    if (fileExists(name)) return name;
    std::printf("\"%s\" does not exist! Checking for \"%s.nut\"...\n", name.c_str(), name.c_str());
    if (fileExists(name + ".nut")) return name + ".nut";
    std::printf("\"%s.nut\" does not exist! Checking for \"%s.sq\"...\n", name.c_str(), name.c_str());
    if (fileExists(name + ".sq")) return name + ".sq";
    return {};
}

int run(int argc, char **argv) {
    HSQUIRRELVM vm = setUpHost(natives, std::size(natives));

    bool quit = false;
    std::string name = argc >= 2 ? argv[1] : "";
    std::string path;
    while (!quit) {
        if (name == "quit" || name == "exit") {
            quit = true;
            continue;
        }
        if (!name.empty()) {
            path = resolveScript(name);
            if (!path.empty()) {
                clear(nullptr);
                runScript(vm, path.c_str());
            } else {
                std::printf("File not found!");
            }
            std::printf("\n\n");
        }
        std::printf("SQ>:");
        // End of input counts as "quit".
        if (!readLine(name, "SQ>:")) name = "quit";
        std::printf("\n");
        path.clear();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) { return runWithLargeStack(run, argc, argv); }
