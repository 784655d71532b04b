// Draws the screen tests' picture sheets (tests/tools/fixture_sheets.h) into
// a folder, once per build.
//
//   make_test_sheets <output folder>
#include <cstdio>
#include <exception>

#include "tests/tools/fixture_sheets.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    try {
        if (WriteFixtureSheets(argv[1])) return 0;
        std::fprintf(stderr, "make_test_sheets: cannot write the sheets into %s\n", argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_test_sheets: %s\n", e.what());
    }
    return 1;
}
