// Windows-style path splitting; "\" and "/" both separate folders.
#pragma once
#include <string>

namespace plat {

struct PathParts {
    std::u16string drive;  // "C:" or empty
    std::u16string dir;    // folder part with its trailing separator
    std::u16string fname;  // name without extension
    std::u16string ext;    // extension with its dot
};

// Splits like _wsplitpath; each part is cut to `maxUnits` UTF-16 units.
PathParts SplitPath(const std::u16string& path, size_t maxUnits = 260);

}  // namespace plat
