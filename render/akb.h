// .akb pictures: an LZSS-coded, delta-coded rectangle of a 32-bit (or
// 24-bit) picture, with an optional background colour for the area outside
// the rectangle; "AKB+" pictures store only the difference to a named base.
//
// Header (little-endian): magic "AKB " or "AKB+"; u16 width and height of the
// whole picture; u32 flags (bits 0-7 the alpha of every pixel when bit 30 is
// set, bit 30 three bytes a pixel, bit 31 fill outside the rectangle); u32
// background colour; i32 left, top, right, bottom of the stored rectangle;
// "AKB+" only: 32 bytes of base file name. Then the compressed pixels.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "render/rect.h"

class ILayer;

struct AKB_HEADER {
    char magic[4] = {0, 0, 0, 0};
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t flags = 0;
    uint32_t background = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class CAkb {
public:
    static constexpr uint32_t kHeaderSize = 32;
    static constexpr uint32_t kBaseNameSize = 32;
    static constexpr uint32_t kAlphaMask = 0xFF;
    static constexpr uint32_t kThreeBytePixels = 0x40000000;
    static constexpr uint32_t kFillBackground = 0x80000000;
    // The largest picture read: 8192 x 8192 pixels (256 MB as 32-bit
    // pixels), far above any screen. A header may declare up to 65535 x 65535.
    static constexpr uint64_t kMaxPixels = uint64_t{8192} * 8192;

    // Reads over a file image it does not own.
    CAkb(const uint8_t* data, uint32_t size);

    // Null when the data is shorter than a header.
    const AKB_HEADER* GetHeader() const { return hasHeader_ ? &header_ : nullptr; }
    bool IsPicture() const;
    bool IsDifference() const;
    // A picture whose parts all fit: a header of a known kind, a whole base
    // name field for a difference, and a stored rectangle within the
    // picture's own area.
    bool IsWellFormed() const;
    // The picture's area is at most kMaxPixels.
    bool IsWithinSizeLimit() const;
    // The base picture of a difference: the name field up to its first ".",
    // with ".akb" appended. False when the field holds no ".".
    bool GetBaseName(CStringUTF8& name) const;

    // Decodes the stored rectangle into the layer with the picture's corner
    // at (x, y): restores the deltas, sets the alpha of 24-bit pictures and
    // fills the background bands. False, with nothing written, when the
    // picture is not well formed or its stored rectangle does not lie inside
    // the layer, or when it is larger than kMaxPixels. A stream that ends
    // early leaves the rest of the rectangle as the layer held it (the deltas
    // are still restored over all of it); *cutShort, when given, then becomes
    // true.
    bool Decode(ILayer* layer, int32_t x, int32_t y, RECT* rectOut, int32_t mode,
                bool* cutShort = nullptr);

private:
    const uint8_t* data_;
    uint32_t size_;
    bool hasHeader_ = false;
    AKB_HEADER header_;
};
