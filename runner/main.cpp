// corvane-arm: runs one current script, then asks whether to run it again and
// whether to switch to a new file.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "host.h"
#include "natives.h"

namespace {

const SQRegFunction natives[] = {
    {"getInput", getInput, 0, nullptr},
    {"pause", pausefunc, 0, nullptr},
    {"clear", clear, 0, nullptr},
};

// A line from standard input, typed after prompt; the program ends quietly once input has ended.
std::string readOrExit(const char *prompt) {
    std::string line;
    if (!readLine(line, prompt)) std::exit(0);
    return line;
}

// The answer to question, which is on the screen.
bool getYN(const char *question) {
    for (;;) {
        const std::string input = readOrExit(question);
        if (input == "y" || input == "yes") return true;
        if (input == "n" || input == "no") return false;
        std::printf("\nCome again? (Y/N) ");
        question = "Come again? (Y/N) ";
    }
}

std::string askFilename() {
    std::printf("Enter filename. ");
    return readOrExit("Enter filename. ") + ".nut";
}

int run(int argc, char **argv) {
    HSQUIRRELVM vm = setUpHost(natives, std::size(natives));

    bool quit = false;
    bool newfile = true;
    std::string filename = argc >= 2 ? std::string(argv[1]) : askFilename();
    while (!quit) {
        clear(nullptr);
        runScript(vm, filename.c_str());
        std::printf("\n\nRun again? (Y/N) ");
        const bool again = getYN("Run again? (Y/N) ");
        quit = !again;
        if (again) {
            std::printf("Run new file? (Y/N) ");
            newfile = getYN("Run new file? (Y/N) ");
            if (newfile) {
                clear(nullptr);
                filename = askFilename();
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) { return runWithLargeStack(run, argc, argv); }
