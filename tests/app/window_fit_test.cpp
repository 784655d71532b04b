// The main window's size and place in the desktop's work area.
#include "app/window_fit.h"

#include <gtest/gtest.h>

using plat::Rect;

namespace {

void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

}  // namespace

TEST(WindowFit, ASizeThatDoesNotFitGivesWayToTheLargestOfItsShape) {
    struct Case {
        int32_t w, h, strip;
        Rect frame, work;
        int32_t fw, fh;
    };
    const Rect none{0, 0, 0, 0};
    const Rect openbox{1, 20, 1, 5};  // left, top, right, bottom
    const Case cases[] = {
        // It fits: as asked.
        {960, 540, 20, none, {0, 0, 2048, 1536}, 960, 540},
        {960, 540, 20, openbox, {0, 0, 1280, 800}, 960, 540},
        // The settings' defaults on a 1280 x 800 screen: the width limits.
        {1920, 1080, 20, none, {0, 0, 1280, 800}, 1280, 720},
        {1920, 1080, 20, openbox, {0, 0, 1280, 800}, 1278, 718},
        // On a 1920 x 1080 screen the height limits, frame and strip taken in.
        {1920, 1080, 20, none, {0, 0, 1920, 1080}, 1884, 1060},
        {1920, 1080, 20, openbox, {0, 0, 1920, 1080}, 1840, 1035},
        // A panel takes 40 rows of the screen.
        {1920, 1080, 20, openbox, {0, 40, 1920, 1080}, 1768, 995},
        // Larger than the screen every way.
        {2560, 1440, 20, none, {0, 0, 2048, 1536}, 2048, 1152},
        // A work area with no room at all leaves the size as it is.
        {960, 540, 20, openbox, {0, 0, 2, 30}, 960, 540},
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        FitClientSize(c.w, c.h, c.strip, c.frame, c.work, &w, &h);
        EXPECT_EQ(w, c.fw) << c.w << "x" << c.h << " in " << c.work.Width() << "x"
                           << c.work.Height();
        EXPECT_EQ(h, c.fh) << c.w << "x" << c.h << " in " << c.work.Width() << "x"
                           << c.work.Height();
        // What was fitted fits, with the strip and the frame.
        if (w != c.w) {
            EXPECT_LE(w + c.frame.left + c.frame.right, c.work.Width());
            EXPECT_LE(h + c.strip + c.frame.top + c.frame.bottom, c.work.Height());
        }
    }
}

TEST(WindowFit, TheWindowIsCentredWithItsFrameInTheWorkArea) {
    const Rect none{0, 0, 0, 0};
    ExpectRect(CentreInWorkArea({0, 0, 1920, 1080}, none, 980, 560), {470, 260, 1450, 820});
    ExpectRect(CentreInWorkArea({1920, 0, 3840, 1200}, none, 1000, 600), {2380, 300, 3380, 900});
    // Larger than the area: held at its origin, never left of or above it.
    ExpectRect(CentreInWorkArea({0, 0, 1280, 720}, none, 3860, 2180), {0, 0, 3860, 2180});
    ExpectRect(CentreInWorkArea({-1280, 100, 0, 820}, none, 1300, 400), {-1280, 260, 20, 660});
    // The frame lies around the window: the window is placed inside it.
    const Rect frame{1, 20, 1, 5};
    ExpectRect(CentreInWorkArea({0, 0, 1280, 800}, frame, 1278, 738), {1, 38, 1279, 776});
    ExpectRect(CentreInWorkArea({0, 40, 1920, 1080}, frame, 1768, 1015), {76, 60, 1844, 1075});
    ExpectRect(CentreInWorkArea({0, 0, 1280, 800}, frame, 1280, 800), {1, 20, 1281, 820});
}
