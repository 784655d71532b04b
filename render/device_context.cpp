/*
 * Stores a device context's stretch mode and implements a SRCCOPY StretchBlt between layer
 * surfaces of 4-byte pixels. StretchBlt clips the destination rectangle to its surface and locks
 * both surfaces. Each visible pixel is then filled from the source pixel under its centre, or in
 * HALFTONE mode by a weighted average of the source pixels it covers, using BoxTaps weights.
 * Source coordinates are clamped to the source surface, so a source rectangle reaching past it
 * repeats edge pixels.
 */
#include "render/device_context.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/layer.h"

int32_t SetStretchBltMode(HDC dc, int32_t mode) {
    // A null dc or a mode outside BLACKONWHITE to HALFTONE returns 0 and changes nothing;
    // otherwise the previous mode is returned.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int32_t old = dc->GetStretchMode();
    dc->SetStretchMode(mode);
    return old;
}

int32_t GetStretchBltMode(HDC dc) {
    return dc ? dc->GetStretchMode() : 0;
}

namespace {

// One source pixel's share of a destination pixel along one axis.
struct Tap {
    int32_t index;
    uint32_t weight;
};

// For each of n destination cells, the source cells of [0, m) it covers and
// their overlaps, in units where a destination cell is m long and a source
// cell n long (so every cell's weights add up to m).
std::vector<std::vector<Tap>> BoxTaps(int32_t n, int32_t m) {
    // Worked: n = 2, m = 3 gives cell 0 the taps (0, 2) and (1, 1), and cell 1 the taps (1, 1) and
    // (2, 2); each cell's weights sum to 3. Zero-length overlaps are dropped.
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(n));
    for (int64_t j = 0; j < n; ++j) {
        int64_t lo = j * m, hi = (j + 1) * m;
        for (int64_t i = lo / n; i * n < hi; ++i) {
            int64_t a = std::max(lo, i * n), b = std::min(hi, (i + 1) * n);
            if (b > a) taps[j].push_back({static_cast<int32_t>(i), static_cast<uint32_t>(b - a)});
        }
    }
    return taps;
}

inline ptrdiff_t ClampX(int32_t x, int32_t width) {
    return std::clamp(x, 0, width - 1);
}

const uint8_t* SourcePixel(ILayer* src, uint8_t* bits, int32_t x, int32_t y) {
    x = std::clamp(x, 0, src->GetWidth() - 1);
    y = std::clamp(y, 0, src->GetHeight() - 1);
    return bits + src->GetPixelOffset(x, y);
}

}  // namespace

bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
    // Any raster operation other than SRCCOPY, or an empty rectangle, returns false without
    // drawing.
    if (!dst || !src || rop != SRCCOPY || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
    ILayer* out = dst->GetSurface();
    ILayer* in = src->GetSurface();
    if (!out || !in || in->GetWidth() <= 0 || in->GetHeight() <= 0) return false;
    // Destination columns and rows that lie on the destination surface.
    int64_t x0 = std::max<int64_t>(0, -static_cast<int64_t>(x));
    // Worked: x = -3, w = 10 on a surface 5 wide gives x0 = 3, x1 = 8, i.e. surface columns 0 to
    // 4.
    int64_t x1 = std::min<int64_t>(w, static_cast<int64_t>(out->GetWidth()) - x);
    int64_t y0 = std::max<int64_t>(0, -static_cast<int64_t>(y));
    int64_t y1 = std::min<int64_t>(h, static_cast<int64_t>(out->GetHeight()) - y);
    // A rectangle wholly off the surface counts as done.
    if (x0 >= x1 || y0 >= y1) return true;

    out->Lock();
    if (in != out) in->Lock();
    uint8_t* outBits = out->GetBits();
    uint8_t* inBits = in->GetBits();
    // Without pixels on either side nothing is drawn, but true is still returned.
    if (outBits && inBits) {
        // Work on a copy of the source rows when both are the same surface.
        std::vector<uint8_t> copy;
        if (in == out) {
            size_t bytes = static_cast<size_t>(in->GetStride()) * in->GetHeight();
            // The copy starts at row 0 or the last row, whichever lies lower in memory, so a
            // bottom-up layer is copied whole and inBits keeps its offset. Without it, writing the
            // destination would change source pixels still to be read.
            uint8_t* lowest =
                inBits + std::min<ptrdiff_t>(in->GetPixelOffset(0, 0),
                                             in->GetPixelOffset(0, in->GetHeight() - 1));
            copy.assign(lowest, lowest + bytes);
            inBits = copy.data() + (inBits - lowest);
        }
        if (dst->GetStretchMode() == HALFTONE) {
            auto cols = BoxTaps(w, sw);
            auto rows = BoxTaps(h, sh);
            // A cell's column weights sum to sw and its row weights to sh, so sw * sh is each
            // pixel's full weight; adding half of it before dividing rounds to nearest.
            uint64_t total = static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh);
            int32_t inWidth = in->GetWidth();
            std::vector<uint64_t> acc(static_cast<size_t>(x1 - x0) * 4);
            for (int64_t j = y0; j < y1; ++j) {
                // acc gathers one destination row at a time, four sums per visible column.
                std::fill(acc.begin(), acc.end(), 0);
                for (const Tap& ry : rows[j]) {
                    // Pixels of a row lie 4 bytes apart in every layer.
                    const uint8_t* row = SourcePixel(in, inBits, 0, sy + ry.index);
                    for (int64_t i = x0; i < x1; ++i) {
                        uint64_t* a = &acc[static_cast<size_t>(i - x0) * 4];
                        uint64_t sum[4] = {0, 0, 0, 0};
                        for (const Tap& rx : cols[i]) {
                            const uint8_t* p = row + 4 * ClampX(sx + rx.index, inWidth);
                            for (int c = 0; c < 4; ++c) sum[c] += uint64_t{p[c]} * rx.weight;
                        }
                        for (int c = 0; c < 4; ++c) a[c] += sum[c] * ry.weight;
                    }
                }
                uint8_t* d = outBits + out->GetPixelOffset(static_cast<int32_t>(x + x0),
                                                           static_cast<int32_t>(y + j));
                for (int64_t i = x0; i < x1; ++i, d += 4) {
                    const uint64_t* a = &acc[static_cast<size_t>(i - x0) * 4];
                    for (int c = 0; c < 4; ++c)
                        d[c] = static_cast<uint8_t>((a[c] + total / 2) / total);
                }
            }
        } else {
            for (int64_t j = y0; j < y1; ++j) {
                int32_t v = sy + static_cast<int32_t>((2 * j + 1) * sh / (2 * int64_t{h}));
                uint8_t* d = outBits + out->GetPixelOffset(static_cast<int32_t>(x + x0),
                                                           static_cast<int32_t>(y + j));
                for (int64_t i = x0; i < x1; ++i, d += 4) {
                    // The source column is floor((2i + 1) * sw / 2w), the one under the cell's
                    // centre. Worked: w = 2, sw = 3 picks columns 0 and 2.
                    int32_t u = sx + static_cast<int32_t>((2 * i + 1) * sw / (2 * int64_t{w}));
                    std::memcpy(d, SourcePixel(in, inBits, u, v), 4);
                }
            }
        }
        // Marked modified only when pixels were written.
        out->SetModified(1);
    }
    if (in != out) in->Unlock();
    out->Unlock();
    return true;
}
