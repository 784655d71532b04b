// Shared by the fuzz targets: a private folder and silent message boxes,
// set up once per process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system.h"
#include "tests/tools/temp_dir.h"

namespace fuzz {

// A temporary folder that lives as long as the process.
inline const TempDir& Folder() {
    static TempDir dir;
    return dir;
}

// Makes the folder the working folder, so that plain files written there
// shadow archive entries of the same name.
inline void WorkInFolder() {
    std::filesystem::current_path(Folder().Path());
}

// Message boxes (the reports of the code under test) are answered at once
// with OK and not printed.
inline void QuietMessageBoxes() {
    unsetenv("TAVROSEL_HEADLESS");
    plat::SetMessageBoxHandler([](const std::string&, const std::string&, uint32_t) {
        return static_cast<int>(plat::kIdOk);
    });
}

inline std::string Bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
