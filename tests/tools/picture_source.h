// The readable form of the sample game's pictures: "size W H" and
// "gradient TOP BOTTOM" (colours 0xAARRGGBB) lines; ";" starts a comment.
// The picture is a vertical gradient, each channel running from the top row's
// value to the bottom row's in whole steps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SourcePicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row from the top
};

// Throws std::runtime_error on an unknown line or a size missing or above 4096.
SourcePicture ParsePictureSource(const std::string& source);
