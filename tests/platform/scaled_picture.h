// A frame of four flat quarters, and the check that a screenshot shows it
// scaled into a rectangle with black around it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gpu.h"

namespace quarters {

inline const uint32_t kColour[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};

inline void Draw(plat::Texture& frame) {
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            frame.Row(y)[x] = kColour[(y * 2 / frame.Height()) * 2 + x * 2 / frame.Width()];
}

inline bool Between(uint32_t v, uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = (v >> shift) & 0xFF, ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (c < std::min(ca, cb) - 1 || c > std::max(ca, cb) + 1) return false;
    }
    return true;
}

// Outside `r` the shot is black; inside, each quarter's colour is exact away
// from the borders between quarters and lies between neighbours near them
// (linear scaling).
inline void ExpectShown(const std::vector<uint32_t>& shot, int w, int h, const plat::PixelRect& r) {
    const int halfW = r.Width() / 2, halfH = r.Height() / 2;
    int bad = 0;
    for (int y = 0; y < h && bad < 5; ++y) {
        for (int x = 0; x < w && bad < 5; ++x) {
            const uint32_t px = shot[static_cast<size_t>(y) * w + x] | 0xFF000000u;
            const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            if (!in) {
                if (px != 0xFF000000u) ++bad, ADD_FAILURE() << "bar " << x << "," << y;
                continue;
            }
            const int qx = std::min((x - r.left) / halfW, 1), qy = std::min((y - r.top) / halfH, 1);
            const int ex = x - r.left - qx * halfW, ey = y - r.top - qy * halfH;
            const bool nearBorder =
                (qx == 0 ? ex >= halfW - 3 : ex < 3) || (qy == 0 ? ey >= halfH - 3 : ey < 3);
            if (!nearBorder) {
                if (px != kColour[qy * 2 + qx])
                    ++bad, ADD_FAILURE() << std::hex << px << " at " << std::dec << x << "," << y;
            } else {
                bool ok = false;
                for (uint32_t a : kColour)
                    for (uint32_t b : kColour) ok = ok || Between(px, a, b);
                if (!ok) ++bad, ADD_FAILURE() << "edge " << x << "," << y;
            }
        }
    }
}

}  // namespace quarters
