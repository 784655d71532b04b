// A small device context over a software layer: what the engine draws
// through one is picture stretching. StretchBlt in HALFTONE mode is an
// area-weighted box filter: every destination pixel is the average of the
// source area it covers, weighted by how much of each source pixel lies in
// it; the other modes pick the nearest source pixel.
#pragma once
#include <cstdint>

class ILayer;

enum : int32_t { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
constexpr uint32_t SRCCOPY = 0x00CC0020;

class CDeviceContext {
public:
    explicit CDeviceContext(ILayer* surface) : surface_(surface) {}
    ILayer* GetSurface() const { return surface_; }
    int32_t GetStretchMode() const { return stretchMode_; }
    void SetStretchMode(int32_t mode) { stretchMode_ = mode; }

private:
    ILayer* surface_;
    int32_t stretchMode_ = BLACKONWHITE;
};
using HDC = CDeviceContext*;

// Sets the stretch mode; returns the previous one, or 0 for a bad context or
// mode.
int32_t SetStretchBltMode(HDC dc, int32_t mode);
int32_t GetStretchBltMode(HDC dc);

// Copies the source rectangle (sx, sy, sw, sh) into the destination rectangle
// (x, y, w, h), scaling it. Only SRCCOPY is supported and only positive
// sizes (no mirroring); false otherwise. All four bytes of each pixel are
// carried. Destination pixels outside the destination surface are not
// written; source positions outside the source surface read its nearest
// edge pixel.
bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh, uint32_t rop);
