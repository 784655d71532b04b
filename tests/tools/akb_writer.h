// Writes .akb pictures for tests and the sample game.
//
// A picture is a header, for a difference picture ("AKB+") the 32-byte base
// name field, then the stored rectangle: delta-coded (the top row against
// the pixel to the left, every other row against the row above, byte by
// byte) and laid out from the bottom row up, 4 bytes a pixel (blue, green,
// red, alpha) or 3 (no alpha), then LZSS-coded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AkbPicture {
    uint16_t width = 0;
    uint16_t height = 0;
    // The stored rectangle in picture coordinates (right and bottom exclusive).
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // Pixels of the stored rectangle as 0xAARRGGBB, top row first (missing
    // ones are written as 0).
    std::vector<uint32_t> pixels;
    // Three bytes a pixel; every pixel then gets this alpha.
    bool threeBytes = false;
    uint8_t alpha = 0;
    // Fill the rest of the picture with the background colour.
    bool fillBackground = false;
    uint32_t background = 0;
    // Non-empty: a difference picture over this base ("name.akb"); pure green
    // (0x00FF00) pixels of the difference leave the base showing.
    std::string baseName;

    // A whole picture of w x h with the rectangle covering all of it.
    static AkbPicture Full(uint16_t w, uint16_t h, std::vector<uint32_t> pixels);

    uint32_t Flags() const;
    // The header (and base name field) alone.
    std::string Header() const;
    // The delta-coded pixel bytes before compression.
    std::string RawStream() const;
    // The whole file.
    std::string Build() const;
};
