// Test layers: pixel access by coordinates, and a top-down layer with a
// guarded margin around its pixels.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "render/dib.h"

// The four bytes sit in memory order b, g, r, a, so copying 4 bytes from a pixel pointer fills
// them straight from a BGRA pixel; the defaulted equality compares all four.
struct Px {
    uint8_t b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Px&) const = default;
};

// Takes the bytes lowest first, so 0x80E06020 gives b 0x20, g 0x60, r 0xE0, a 0x80; on a
// little-endian machine the Px's bytes then equal the 32-bit word.
inline Px MakePx(uint32_t argb) {
    return Px{static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
              static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)};
}

// Copies exactly 4 bytes at GetPixelPtr(x, y) with no bounds check, so x and y must lie inside the
// layer; SetPx below has the same rule.
inline Px GetPx(ILayer& l, int x, int y) {
    Px p;
    std::memcpy(&p, l.GetPixelPtr(x, y), 4);
    return p;
}
inline void SetPx(ILayer& l, int x, int y, Px p) {
    std::memcpy(l.GetPixelPtr(x, y), &p, 4);
}

// Rows stored top-down (positive pitch), inside a margin of guard bytes that
// no operation may touch.
class TopDownLayer : public ILayer {
public:
    static constexpr int kMargin = 3;
    static constexpr uint8_t kGuard = 0xA5;

    // The pitch counts kMargin guard pixels on each side, and kMargin guard rows above and below
    // the picture. The whole buffer is set to kGuard and then only the picture's bytes are zeroed.
    // For example, width 10 and height 2 give rowBytes_ 64 and a buffer of 64 * 8 = 512 bytes,
    // with 40 bytes zeroed in each of the 2 picture rows.
    void Create(int32_t width, int32_t height) override {
        SetHeader(width, height);
        rowBytes_ = (width + 2 * kMargin) * 4;
        memory_.assign(static_cast<size_t>(rowBytes_) * (height + 2 * kMargin), kGuard);
        for (int y = 0; y < height; ++y)
            std::memset(memory_.data() + Offset(0, y), 0, static_cast<size_t>(width) * 4);
    }
    void Destroy() override { memory_.clear(); }
    int32_t GetKind() override { return 2; }
    // Points at the first guard byte, not the first pixel, so callers reach pixels only by adding
    // GetPixelOffset.
    uint8_t* GetBits() override { return memory_.data(); }
    ptrdiff_t GetPixelOffset(int32_t x, int32_t y) override { return Offset(x, y); }
    ptrdiff_t GetPitch() override { return rowBytes_; }

    // True when every byte outside the picture still holds the guard value.
    bool GuardsIntact() const {
        // Marks the picture's bytes in a mask, using the same Offset as Create, and then fails on
        // any unmarked byte that no longer holds kGuard.
        std::vector<uint8_t> inside(memory_.size(), 0);
        for (int y = 0; y < GetBitmapInfoConst().biHeight; ++y)
            std::memset(inside.data() + Offset(0, y), 1,
                        static_cast<size_t>(GetBitmapInfoConst().biWidth) * 4);
        for (size_t i = 0; i < memory_.size(); ++i)
            if (!inside[i] && memory_[i] != kGuard) return false;
        return true;
    }

private:
    // GetBitmapInfo is reached through a const_cast so that the const GuardsIntact can read the
    // width and height.
    const BITMAPINFOHEADER& GetBitmapInfoConst() const {
        return *const_cast<TopDownLayer*>(this)->GetBitmapInfo();
    }
    // Shifts both coordinates by the margin; pixel (0, 0) lies at 3 * rowBytes_ + 12.
    ptrdiff_t Offset(int x, int y) const {
        return static_cast<ptrdiff_t>(y + kMargin) * rowBytes_ + 4 * (x + kMargin);
    }
    int rowBytes_ = 0;
    std::vector<uint8_t> memory_;
};

// Draws one rng value per pixel, row by row, so the same seed always gives the same pixels.
inline void FillRandom(ILayer& l, std::mt19937& rng) {
    for (int y = 0; y < l.GetHeight(); ++y)
        for (int x = 0; x < l.GetWidth(); ++x) SetPx(l, x, y, MakePx(rng()));
}
