/*
 * Splits a path into an optional drive (the first two units when the second is a colon), the
 * folder up to its last slash or backslash, and the name split at its last dot; each part is cut
 * to fit a buffer of maxUnits units.
 */
#include "platform/path.h"

namespace plat {
namespace {
bool IsSep(char16_t c) {
    return c == u'\\' || c == u'/';
}
std::u16string Cut(std::u16string s, size_t maxUnits) {
    // With maxUnits 0 the part stays whole; with 260 it keeps at most 259 units.
    if (maxUnits > 0 && s.size() > maxUnits - 1) s.resize(maxUnits - 1);
    return s;
}
}  // namespace

PathParts SplitPath(const std::u16string& path, size_t maxUnits) {
    PathParts parts;
    size_t start = 0;
    if (path.size() >= 2 && path[1] == u':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    size_t lastSep = std::u16string::npos;
    for (size_t i = start; i < path.size(); ++i) {
        if (IsSep(path[i])) lastSep = i;
    }
    size_t nameStart = start;
    if (lastSep != std::u16string::npos) {
        parts.dir = path.substr(start, lastSep + 1 - start);
        nameStart = lastSep + 1;
    }
    std::u16string name = path.substr(nameStart);
    // The last dot splits "a.tar.gz" into "a.tar" and ".gz".
    size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) {
        parts.fname = name.substr(0, dot);
        parts.ext = name.substr(dot);
    } else {
        parts.fname = name;
    }
    parts.drive = Cut(parts.drive, maxUnits);
    parts.dir = Cut(parts.dir, maxUnits);
    parts.fname = Cut(parts.fname, maxUnits);
    parts.ext = Cut(parts.ext, maxUnits);
    return parts;
}

}  // namespace plat
