// Shared by the fuzz targets: a private folder and silent message boxes,
// set up once per process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system.h"
#include "tests/tools/temp_dir.h"

namespace fuzz {

// A temporary folder that lives as long as the process.
inline const TempDir& Folder() {
    static TempDir dir;
    return dir;
}

// Writes an input to a file of the folder and returns its path. The file is
// overwritten in place and then cut to the input's size: emptying it first
// (as opening it for writing does) makes the file system give its blocks
// back and write the next content out at once, which costs more than the
// input itself.
inline std::string WriteInput(const std::string& name, const std::string& bytes) {
    const std::string path = Folder().File(name);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        if (!file.is_open()) return Folder().Write(name, bytes);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::resize_file(path, bytes.size());
    return path;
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

// The original screen while the mask target runs: mask frames cover it, one
// byte a pixel. Small, so that an input costs what its bytes do rather than
// a cleared frame of a full-size screen.
constexpr int kMaskScreenWidth = 40;
constexpr int kMaskScreenHeight = 20;

inline std::string Bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
