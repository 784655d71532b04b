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

// Splits like _wsplitpath into parts of buffers of `maxUnits` UTF-16 units:
// each part keeps at most maxUnits - 1 units (the buffer holds the NUL).
PathParts SplitPath(const std::u16string& path, size_t maxUnits = 260);

}  // namespace plat
