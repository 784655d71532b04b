// The vectorised blends give exactly the bytes of the plain ones.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "render/blend_rows.h"
#include "render/dib.h"
#include "tests/render/layer_fixtures.h"

namespace {

// Restores the processor's own level when a test ends.
struct LevelGuard {
    // Runs on every exit, including the early return of a failed ASSERT, so later tests never stay
    // on a forced level.
    ~LevelGuard() { blend::SetSimdLevel(blend::SupportedSimdLevel()); }
};

// Keeps the fast levels the processor supports, relying on the enum's numeric order rising with
// the level. With none supported, the list is empty and the tests below check nothing but the
// identity.
std::vector<blend::SimdLevel> FastLevels() {
    std::vector<blend::SimdLevel> levels;
    for (auto l : {blend::SimdLevel::kSse2, blend::SimdLevel::kAvx2})
        if (static_cast<int>(l) <= static_cast<int>(blend::SupportedSimdLevel()))
            levels.push_back(l);
    return levels;
}

// Sources with long runs of transparent and opaque pixels as well as mixed
// ones, so that every shortcut of the fast paths is taken.
void FillSource(ILayer& l, std::mt19937& rng) {
    // The mode carries across pixels and rows and changes on about one pixel in 7. Mode 0 clears
    // alpha, giving transparent runs; mode 1 sets it to 0xFF, giving opaque runs; modes 2 and 3
    // keep a random alpha.
    int mode = 0;
    for (int y = 0; y < l.GetHeight(); ++y)
        for (int x = 0; x < l.GetWidth(); ++x) {
            if (rng() % 7 == 0) mode = rng() % 4;
            uint32_t v = rng();
            if (mode == 0) v &= 0x00FFFFFF;
            if (mode == 1) v |= 0xFF000000;
            SetPx(l, x, y, MakePx(v));
        }
}

using BlendCall =
    std::function<void(ILayer& d, ILayer& s, int dx, int dy, int w, int h, int sx, int sy, int o)>;

// Wraps each blend in one signature so that a single loop can drive them all; the first three
// ignore o.
std::vector<std::pair<const char*, BlendCall>> HotBlends() {
    return {
        {"BltCopy0", [](ILayer& d, ILayer& s, int dx, int dy, int w, int h, int sx, int sy,
                        int) { d.BltCopy(dx, dy, w, h, &s, sx, sy, 0); }},
        {"BltAlpha", [](ILayer& d, ILayer& s, int dx, int dy, int w, int h, int sx, int sy,
                        int) { d.BltAlpha(dx, dy, w, h, &s, sx, sy); }},
        {"BltComposite", [](ILayer& d, ILayer& s, int dx, int dy, int w, int h, int sx, int sy,
                            int) { d.BltComposite(dx, dy, w, h, &s, sx, sy); }},
        {"BltAlphaOpacity", [](ILayer& d, ILayer& s, int dx, int dy, int w, int h, int sx, int sy,
                               int o) { d.BltAlphaOpacity(dx, dy, w, h, &s, sx, sy, o); }},
        {"BltOpacity0", [](ILayer& d, ILayer& s, int dx, int dy, int w, int h, int sx, int sy,
                           int o) { d.BltOpacity(dx, dy, w, h, &s, sx, sy, o, 0); }},
        {"BltOpacity1", [](ILayer& d, ILayer& s, int dx, int dy, int w, int h, int sx, int sy,
                           int o) { d.BltOpacity(dx, dy, w, h, &s, sx, sy, o, 1); }},
    };
}

// Widths are odd, from 1 to 59, and heights odd, from 1 to 15, so rows leave tails shorter than a
// vector. The source is up to 8 pixels wider and 2 taller, and sx and sy are drawn so that the
// source rectangle always fits inside it.
TEST(BlendSimd, FastPathsEqualThePlainPathOnRandomOddLayers) {
    LevelGuard guard;
    std::mt19937 rng(12345);
    for (auto level : FastLevels()) {
        for (int round = 0; round < 40; ++round) {
            int w = 1 + 2 * static_cast<int>(rng() % 30), h = 1 + 2 * static_cast<int>(rng() % 8);
            int sw = w + static_cast<int>(rng() % 9), sh = h + static_cast<int>(rng() % 3);
            int sx = static_cast<int>(rng() % (sw - w + 1)),
                sy = static_cast<int>(rng() % (sh - h + 1));
            int o = static_cast<int>(rng() % 256);
            CDIB src;
            src.Create(sw, sh);
            FillSource(src, rng);
            // Destinations of random pixels, and with runs of transparent
            // and opaque ones (where the composite has its short ways).
            for (int runs = 0; runs < 2; ++runs) {
                CDIB start;
                // The destination is w + 3 by h + 1 and is drawn at (1, 1). The untouched column
                // on the left, the two on the right and the row on top are compared too, which
                // catches any write outside the rectangle.
                start.Create(w + 3, h + 1);
                if (runs) {
                    FillSource(start, rng);
                } else {
                    FillRandom(start, rng);
                }
                for (auto& [name, call] : HotBlends()) {
                    SCOPED_TRACE(std::string(name) + " w=" + std::to_string(w) +
                                 " o=" + std::to_string(o) + " runs=" + std::to_string(runs));
                    CDIB plain, fast;
                    plain.Create(w + 3, h + 1);
                    fast.Create(w + 3, h + 1);
                    // Both destinations start as the same copy of start, so any difference comes
                    // from the blend alone.
                    plain.BltCopy(0, 0, w + 3, h + 1, &start, 0, 0, 1);
                    fast.BltCopy(0, 0, w + 3, h + 1, &start, 0, 0, 1);
                    // The level is global, so it is set before each call; the plain result is made
                    // first and then the fast one.
                    blend::SetSimdLevel(blend::SimdLevel::kPlain);
                    call(plain, src, 1, 1, w, h, sx, sy, o);
                    blend::SetSimdLevel(level);
                    call(fast, src, 1, 1, w, h, sx, sy, o);
                    // Compares the whole destination as (w + 3) * (h + 1) pixels of 4 bytes; the
                    // ASSERT stops the test at the first difference.
                    ASSERT_EQ(0,
                              std::memcmp(plain.GetBits(), fast.GetBits(), (w + 3) * (h + 1) * 4));
                }
            }
        }
    }
}

// Every pair of byte values through the row kernels: the division by 255 of
// the fast paths must agree with the table for all of them.
TEST(BlendSimd, EveryBytePairAgrees) {
    LevelGuard guard;
    CDIB table;  // builds the multiply table
    // Pixel s * 256 + d has source colour s with alpha d, and destination colour d with alpha s.
    // Every pairing of a colour with an alpha therefore meets both as source and as destination,
    // in one row of 65536 pixels.
    std::vector<uint8_t> src(256 * 256 * 4), dst(256 * 256 * 4);
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) {
            uint8_t* p = &src[(s * 256 + d) * 4];
            uint8_t* q = &dst[(s * 256 + d) * 4];
            p[0] = p[1] = p[2] = static_cast<uint8_t>(s);
            p[3] = static_cast<uint8_t>(d);  // every alpha against every colour
            q[0] = q[1] = q[2] = static_cast<uint8_t>(d);
            q[3] = static_cast<uint8_t>(s);
        }
    for (auto level : FastLevels()) {
        // The opacities include values just past 0 and just under 255, and both sides of half, 127
        // and 128.
        for (int o : {1, 2, 127, 128, 200, 254}) {
            // Each kernel writes its destination in place, so each needs its own copy of dst for
            // both the plain and the fast run.
            std::vector<uint8_t> a = dst, b = dst, c = dst, e = dst, f = dst, f2 = dst;
            blend::SetSimdLevel(blend::SimdLevel::kPlain);
            blend::AlphaRow(a.data(), src.data(), 65536);
            blend::CompositeRow(f.data(), src.data(), 65536);
            blend::OpacityRow(c.data(), src.data(), 65536, o, true);
            blend::AlphaOpacityRow(e.data(), src.data(), 65536, o);
            std::vector<uint8_t> c2 = dst, e2 = dst;
            blend::SetSimdLevel(level);
            blend::AlphaRow(b.data(), src.data(), 65536);
            blend::CompositeRow(f2.data(), src.data(), 65536);
            blend::OpacityRow(c2.data(), src.data(), 65536, o, true);
            blend::AlphaOpacityRow(e2.data(), src.data(), 65536, o);
            ASSERT_EQ(a, b);
            ASSERT_EQ(f, f2);
            ASSERT_EQ(c, c2) << "o=" << o;
            ASSERT_EQ(e, e2) << "o=" << o;
        }
    }
    // The identity the fast paths rest on.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // For x = a * b up to 65025, ((x + 1) * 257) >> 16 equals x / 255. For example, x =
            // 254 gives 65535 >> 16 = 0, x = 255 gives 65792 >> 16 = 1, and x = 65025 gives
            // 16711682 >> 16 = 255.
            int x = a * b;
            ASSERT_EQ(((x + 1) * 257) >> 16, a * b / 255);
        }
}

}  // namespace
