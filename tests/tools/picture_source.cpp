#include "tests/tools/picture_source.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

SourcePicture ParsePictureSource(const std::string& source) {
    std::istringstream lines(source);
    std::string line;
    SourcePicture picture;
    uint32_t top = 0, bottom = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line.substr(0, line.find(';')));
        std::string word;
        if (!(words >> word)) continue;
        if (word == "size") {
            words >> picture.width >> picture.height;
        } else if (word == "gradient") {
            std::string a, b;
            words >> a >> b;
            top = static_cast<uint32_t>(std::stoul(a, nullptr, 0));
            bottom = static_cast<uint32_t>(std::stoul(b, nullptr, 0));
        } else {
            throw std::runtime_error("unknown picture line: " + line);
        }
    }
    if (picture.width <= 0 || picture.height <= 0 || picture.width > 4096 || picture.height > 4096)
        throw std::runtime_error("a picture needs a size");
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    const uint32_t last = static_cast<uint32_t>(picture.height > 1 ? picture.height - 1 : 1);
    for (int y = 0; y < picture.height; ++y) {
        uint32_t colour = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t from = (top >> shift) & 0xFF, to = (bottom >> shift) & 0xFF;
            const uint32_t below = static_cast<uint32_t>(y), above = last - below;
            colour |= ((from * above + to * below) / last) << shift;
        }
        std::fill_n(picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width,
                    picture.width, colour);
    }
    return picture;
}
