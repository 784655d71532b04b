/*
 * Turns an AkbPicture into .akb bytes. Header writes the magic, size, flags, background and stored
 * rectangle, plus the 32-byte base name for difference pictures. RawStream delta-codes the
 * rectangle's pixels and lays the rows out bottom first. Build appends the LZSS-coded stream to
 * the header. Multi-byte header fields are little-endian.
 */
#include "tests/tools/akb_writer.h"

#include <cstring>

#include "tests/tools/lzss_encoder.h"

namespace {

void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

AkbPicture AkbPicture::Full(uint16_t w, uint16_t h, std::vector<uint32_t> pixels) {
    AkbPicture p;
    p.width = w;
    p.height = h;
    p.right = w;
    p.bottom = h;
    p.pixels = std::move(pixels);
    return p;
}

// Bit 30 marks three-byte pixels and carries the shared alpha in the low byte. Bit 31 asks for the
// background fill.
uint32_t AkbPicture::Flags() const {
    uint32_t flags = 0;
    if (threeBytes) flags |= 0x40000000u | alpha;
    if (fillBackground) flags |= 0x80000000u;
    return flags;
}

std::string AkbPicture::Header() const {
    std::string out = baseName.empty() ? "AKB " : "AKB+";
    PutU16(out, width);
    PutU16(out, height);
    PutU32(out, Flags());
    PutU32(out, background);
    PutU32(out, static_cast<uint32_t>(left));
    PutU32(out, static_cast<uint32_t>(top));
    PutU32(out, static_cast<uint32_t>(right));
    PutU32(out, static_cast<uint32_t>(bottom));
    if (!baseName.empty()) {
        // The name is cut to 32 bytes and zero-padded, so a 32-byte name fills the field with no
        // terminator.
        std::string field = baseName.substr(0, 32);
        field.resize(32, '\0');
        out += field;
    }
    return out;
}

std::string AkbPicture::RawStream() const {
    const int w = right - left, h = bottom - top;
    // An empty or inverted rectangle gives an empty stream, which Build still passes to
    // LzssEncode.
    if (w <= 0 || h <= 0) return {};
    const size_t bpp = threeBytes ? 3 : 4;
    // Pixels missing from the list (a malformed rectangle on purpose) are 0.
    auto byteAt = [&](int x, int y, size_t c) {
        // Rows are w pixels wide, the rectangle's width and not the picture's. Channel c is byte c
        // of 0xAARRGGBB, so 0 is blue and 3 is alpha; with three bytes a pixel, the alpha byte is
        // never read.
        size_t i = static_cast<size_t>(y) * w + x;
        return static_cast<uint8_t>(i < pixels.size() ? pixels[i] >> (8 * c) : 0);
    };
    // Delta code the rectangle (top row first, as it is restored).
    std::vector<uint8_t> coded(static_cast<size_t>(w) * h * bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (size_t c = 0; c < bpp; ++c) {
                uint8_t v = byteAt(x, y, c);
                uint8_t ref = 0;
                // Pixel (0,0) is coded against 0, so its bytes are stored as they are.
                if (y > 0)
                    ref = byteAt(x, y - 1, c);
                else if (x > 0)
                    ref = byteAt(x - 1, y, c);
                // The subtraction wraps mod 256: a byte of 0x10 under 0x20 codes as 0xF0.
                coded[(static_cast<size_t>(y) * w + x) * bpp + c] = static_cast<uint8_t>(v - ref);
            }
    // Stored from the bottom row up.
    std::string out;
    out.reserve(coded.size());
    for (int y = h - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(&coded[static_cast<size_t>(y) * w * bpp]),
                   static_cast<size_t>(w) * bpp);
    return out;
}

std::string AkbPicture::Build() const {
    return Header() + LzssEncode(RawStream());
}
