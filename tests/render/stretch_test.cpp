// The device context of a CDIBDC: halftone stretching as a box filter.
#include <gtest/gtest.h>

#include "render/device_context.h"
#include "render/dib.h"
#include "tests/render/layer_fixtures.h"

namespace {

// Every source pixel has the same value, so any average a box filter takes must return that value.
// The cases cover shrinking, enlarging, equal size, and one axis shrinking while the other grows.
TEST(StretchBlt, ConstantPicturesStayConstant) {
    struct Size {
        int sw, sh, w, h;
    };
    for (Size s :
         {Size{37, 23, 11, 7}, Size{5, 3, 17, 13}, Size{40, 20, 40, 20}, Size{7, 9, 3, 31}}) {
        CDIBDC in, out;
        in.Create(s.sw, s.sh);
        out.Create(s.w, s.h);
        in.FillRect(0, 0, s.sw, s.sh, 0x7F3C80C1, 1);
        // SetStretchBltMode returns the previous mode, so a fresh context must report
        // BLACKONWHITE.
        ASSERT_EQ(SetStretchBltMode(out.GetDC(), HALFTONE), BLACKONWHITE);
        ASSERT_TRUE(StretchBlt(out.GetDC(), 0, 0, s.w, s.h, in.GetDC(), 0, 0, s.sw, s.sh, SRCCOPY));
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) ASSERT_EQ(GetPx(out, x, y), MakePx(0x7F3C80C1));
    }
}

// 60x30 down to 6x3 is exactly 10:1 on both axes, so each output pixel covers one whole 10x10
// source block.
TEST(StretchBlt, TenToOneIsTheBlockAverage) {
    CDIBDC in, out;
    in.Create(60, 30);
    out.Create(6, 3);
    std::mt19937 rng(7);
    FillRandom(in, rng);
    SetStretchBltMode(out.GetDC(), HALFTONE);
    ASSERT_TRUE(StretchBlt(out.GetDC(), 0, 0, 6, 3, in.GetDC(), 0, 0, 60, 30, SRCCOPY));
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 6; ++bx) {
            // The sums are kept in b, g, r, a order, the same order as the fields of the expected
            // Px below.
            int sum[4] = {0, 0, 0, 0};
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) {
                    Px p = GetPx(in, bx * 10 + x, by * 10 + y);
                    sum[0] += p.b;
                    sum[1] += p.g;
                    sum[2] += p.r;
                    sum[3] += p.a;
                }
            // Adding 50 before dividing by 100 rounds to the nearest value, e.g. a sum of 1249
            // gives 12 and 1250 gives 13.
            Px want{uint8_t((sum[0] + 50) / 100), uint8_t((sum[1] + 50) / 100),
                    uint8_t((sum[2] + 50) / 100), uint8_t((sum[3] + 50) / 100)};
            EXPECT_EQ(GetPx(out, bx, by), want) << bx << "," << by;
        }
}

TEST(StretchBlt, WritesOnlyInsideTheDestination) {
    CDIBDC in, out;
    in.Create(8, 8);
    out.Create(5, 5);
    in.FillRect(0, 0, 8, 8, 0xFFFFFFFF, 1);
    SetStretchBltMode(out.GetDC(), HALFTONE);
    // Half of the destination rectangle hangs off the top-left corner, and
    // the source rectangle reaches past its surface (edge pixels repeat).
    ASSERT_TRUE(StretchBlt(out.GetDC(), -2, -2, 4, 4, in.GetDC(), 4, 4, 8, 8, SRCCOPY));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(GetPx(out, x, y), (x < 2 && y < 2) ? MakePx(0xFFFFFFFF) : Px{});
    // Nearest-pixel mode: a 2x enlargement repeats each pixel.
    CDIBDC small, big;
    small.Create(2, 1);
    big.Create(4, 2);
    SetPx(small, 0, 0, MakePx(0x11223344));
    SetPx(small, 1, 0, MakePx(0x55667788));
    SetStretchBltMode(big.GetDC(), COLORONCOLOR);
    // Doubling width and height maps destination x 0-1 to source pixel 0 and x 2-3 to pixel 1, on
    // both rows.
    ASSERT_TRUE(StretchBlt(big.GetDC(), 0, 0, 4, 2, small.GetDC(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(GetPx(big, 1, 1), MakePx(0x11223344));
    EXPECT_EQ(GetPx(big, 2, 0), MakePx(0x55667788));
    // A negative destination width is refused, and so is a raster-operation code that is not
    // accepted.
    EXPECT_FALSE(StretchBlt(big.GetDC(), 0, 0, -4, 2, small.GetDC(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_FALSE(StretchBlt(big.GetDC(), 0, 0, 4, 2, small.GetDC(), 0, 0, 2, 1, 0x00EE0086));
}

}  // namespace
