// The screen, shake, font, mouse and movie libraries driven by scripts.
#include <gtest/gtest.h>

#include <climits>

#include "script/lib/func_screen.h"
#include "script/lib/library_registry.h"
#include "screen_fixture.h"
#include "library_fixture.h"

namespace {

class ScreenLibraryTest : public ::testing::Test {
protected:
    ScreenLibraryTest() { RegisterScreenLibraries(doc, host); }
    void Run(const std::string& calls) { doc.RunSource(calls + "end\n"); }
    int32_t PopResult() {
        EXPECT_EQ(doc.Stack().size(), 1u);
        if (doc.Stack().empty()) return INT32_MIN;
        const int32_t v = doc.Stack().back().integer;
        doc.Stack().clear();
        return v;
    }

    ComposingDevice device;
    ScreenHost host;
    LibraryDocument doc;
};

TEST_F(ScreenLibraryTest, ThreadedFadeSpriteFadesInAndOut) {
    // The steps tick on the worker while the script waits.
    CAppTask tasks;
    tasks.SetFrameTarget(&device);
    host.tasks = &tasks;
    CAppTaskWorker worker(tasks);
    worker.Start();
    // Fade in over a white fill; 4 answers while it shows.
    Run(Call(20, 4));
    EXPECT_EQ(PopResult(), 0);
    Run(Call(20, 0, {0xFFFFFF, 8}) + Call(20, 4));
    EXPECT_EQ(PopResult(), 1);
    EXPECT_EQ(host.fade.GetAlpha(), 255);
    EXPECT_EQ(device.Pixel(5, 5), 0xFFFFFFu);
    // A fade-in of a shown sprite changes nothing.
    Run(Call(20, 0, {0x000000, 8}));
    EXPECT_EQ(device.Pixel(5, 5), 0xFFFFFFu);
    // A negative frame count fades out in one frame.
    const int before = device.frames;
    Run(Call(20, 1, {-5}) + Call(20, 4));
    EXPECT_EQ(PopResult(), 0);
    EXPECT_EQ(host.fade.IsVisible(), 0);
    EXPECT_EQ(host.fade.GetAlpha(), 0);
    EXPECT_GT(device.frames, before);
    // Fading out what is hidden does nothing.
    Run(Call(20, 1, {4}) + Call(20, 3, {1, 4}));
    EXPECT_EQ(host.fade.IsVisible(), 0);
    EXPECT_TRUE(doc.errors.empty());
    worker.Stop();
    tasks.SetFrameTarget(nullptr);
}

TEST_F(ScreenLibraryTest, SceneSkipStopsEveryEffectButTheQuestion) {
    doc.sceneSkip = true;
    Run(Call(20, 0, {0xFFFFFF, 8}) + Call(20, 2, {0, 1, 8}) + Call(20, 4));
    EXPECT_EQ(PopResult(), 0);
    EXPECT_EQ(host.fade.IsVisible(), 0);
    host.fade.SetVisibleFlag(1);
    host.fade.SetAlpha(255);
    Run(Call(20, 1, {4}) + Call(20, 3, {1, 4}) + Call(20, 4));
    EXPECT_EQ(PopResult(), 1);
    Run(Call(23, 0, {0, 0}).replace(0, 7, "push \"m.mpg\"\n"));
    EXPECT_TRUE(doc.errors.empty());
}

TEST_F(ScreenLibraryTest, TheScreensFadeRunsTheFadeOutUnlessSceneSkip) {
    host.fade.SetVisibleFlag(1);
    host.fade.SetAlpha(255);
    doc.sceneSkip = true;
    CFuncScreen(doc, host).Fade(4);
    EXPECT_NE(host.fade.IsVisible(), 0);
    doc.sceneSkip = false;
    CFuncScreen(doc, host).Fade(-3);  // no task list: the steps end at once
    EXPECT_EQ(host.fade.IsVisible(), 0);
    EXPECT_EQ(host.fade.GetAlpha(), 0);
    EXPECT_TRUE(doc.errors.empty());
}

TEST_F(ScreenLibraryTest, ShakeMovesTheBaseLayerAndBack) {
    ManualClock clock(1000);
    CSpriteLayerMap& map = host.map;
    auto base = std::make_shared<CSpriteLayer>();
    base->Create(0, 0, kScreenW, kScreenH, 0);
    map.Register(0, base);
    // The 28 ms wait runs out as the clock moves on each pass of the pump.
    ScopedPump pump([&] {
        clock.Advance(10);
        return true;
    });
    const int before = device.frames;
    Run(Call(3, 1, {6, -4}));
    EXPECT_EQ(base->GetPosition(), (POINT{6, -4}));
    EXPECT_EQ(device.frames - before, 1);
    Run(Call(3, 2) + Call(3, 0) + Call(3, 9));
    EXPECT_EQ(base->GetPosition(), (POINT{0, 0}));
    EXPECT_EQ(device.frames - before, 1);
    Run(Call(3, 1, {INT32_MAX, INT32_MIN}));
    EXPECT_EQ(base->GetRect().right, INT32_MAX);
    EXPECT_TRUE(doc.errors.empty());
    // Without a base layer the shake is reported, not a crash.
    map.Clear();
    Run(Call(3, 1, {1, 1}));
    EXPECT_EQ(doc.errors.size(), 1u);
    EXPECT_TRUE(doc.Stack().empty());
}

TEST_F(ScreenLibraryTest, FontsTakeTheirSizes) {
    Run(Call(10, 0, {24, 28}));
    for (int i : {4, 0, 1, 2}) {
        EXPECT_EQ(host.fonts[i]->GetCellWidth(), 24) << i;
        EXPECT_EQ(host.fonts[i]->GetCellHeight(), 28) << i;
    }
    EXPECT_EQ(host.fonts[3]->GetCellWidth(), 0);
    Run(Call(10, 1, {20, 22}) + Call(10, 2, {1, 1}));
    EXPECT_EQ(host.fonts[3]->GetCellHeight(), 22);
    EXPECT_EQ(doc.Stack().size(), 2u);  // 2 takes nothing
    doc.Stack().clear();
    // Sizes no layer can hold are refused.
    Run(Call(10, 0, {INT32_MIN, 10}) + Call(10, 1, {10, 100000}));
    EXPECT_EQ(doc.errors.size(), 2u);
    EXPECT_EQ(host.fonts[0]->GetCellWidth(), 24);
}

TEST_F(ScreenLibraryTest, MouseInVirtualScreenCoordinates) {
    host.placement = SCREEN_PLACEMENT{100, 50, 2.0f, 2.0f};
    host.mouse.x = 100;
    host.mouse.y = 50;
    Run(Call(12, 2));
    EXPECT_EQ(SystemInt(doc.variables, 27), 0);
    EXPECT_EQ(SystemInt(doc.variables, 28), 0);
    host.mouse.x = 150;
    host.mouse.y = 40;
    Run(Call(12, 2));
    EXPECT_EQ(SystemInt(doc.variables, 27), 100);
    EXPECT_EQ(SystemInt(doc.variables, 28), -19);  // trunc(-20 + 0.5)
    Run(Call(12, 3, {201, 20}));
    EXPECT_EQ(host.mouse.x, 201);  // trunc(100.5 + 100 + 0.5)
    EXPECT_EQ(host.mouse.y, 60);
    Run(Call(12, 1) + Call(12, 5, {3}) + Call(12, 4));
    EXPECT_FALSE(host.mouse.shown);
    EXPECT_EQ(PopResult(), 3);
    // Huge coordinates and a zero scale stop at the end of the range.
    host.placement = SCREEN_PLACEMENT{0, 0, 0.0f, 1e-30f};
    Run(Call(12, 3, {5, INT32_MAX}) + Call(12, 0));
    EXPECT_EQ(host.mouse.x, INT32_MAX);
    EXPECT_EQ(host.mouse.y, INT32_MAX);
    EXPECT_TRUE(host.mouse.shown);
    EXPECT_TRUE(doc.errors.empty());
}

TEST_F(ScreenLibraryTest, MoviesAreNotAvailableYet) {
    Run(Call(23, 2));
    EXPECT_EQ(PopResult(), 0);
    Run("push 1\npush \"op.mpg\"\n" + Call(23, 0) + Call(23, 1) + Call(23, 3, {1}) + Call(23, 9));
    EXPECT_EQ(doc.errors.size(), 3u);
    EXPECT_TRUE(doc.Stack().empty());
}

}  // namespace
