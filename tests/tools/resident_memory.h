#pragma once

#include <fstream>
#include <string>

// The memory the process holds in its pages, in KiB (-1 when it cannot be
// read): what a test of memory given back to the system measures.
inline long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
