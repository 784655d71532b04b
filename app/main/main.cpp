#include <cstdio>
#include <cstring>

#include "app/version.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", kProgramName, kProgramVersion);
        return 0;
    }
    std::printf(
        "%s %s: the core library (strings, files, archives, JSON) is built; the window,\n"
        "the script interpreter and the sample game are not yet part of this build.\n",
        kProgramName, kProgramVersion);
    return 0;
}
