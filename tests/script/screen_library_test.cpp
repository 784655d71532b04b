// The screen, shake, font, mouse and movie libraries driven by scripts.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/effect_wait.h"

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

// The movie library over a player that records what it is asked and plays
// for a number of pump passes.
class FakeMovie : public IScriptMovie {
public:
    CStringUTF8 Play(const CStringUTF8& name, bool loop) override {
        log.push_back("play " + name.Str() + (loop ? " loop" : ""));
        return error;
    }
    void StopAll() override { log.push_back("stop"); }
    bool IsPlaying() override { return playingPasses-- > 0; }
    void Pause(bool pause) override { log.push_back(pause ? "pause" : "resume"); }
    std::vector<std::string> log;
    CStringUTF8 error;
    int playingPasses = 0;
};

class HeldKeys : public IWaitInput {
public:
    bool IsKeyDown(uint32_t code) override { return escape && code == 0x01; }
    bool IsLeftDown() override { return false; }
    bool IsRightDown() override { return false; }
    bool GetTouchTap() override { return false; }
    bool GetTouchHold() override { return false; }
    int32_t GetWheel() override { return 0; }
    uint32_t GetExtraInput(int) override { return 0; }
    bool escape = false;
};

class MovieDocument : public LibraryDocument {
public:
    IScriptMovie* MoviePlayer() override { return withPlayer ? &movie : nullptr; }
    IWaitInput* ViewInput() override { return &keys; }
    FakeMovie movie;
    HeldKeys keys;
    bool withPlayer = true;
};

TEST(MovieLibraryTest, PlaysStopsPausesAndWaits) {
    ScreenHost host;
    MovieDocument doc;
    RegisterScreenLibraries(doc, host);
    auto run = [&](const std::string& calls) { doc.RunSource(calls + "end\n"); };
    auto play = [](const char* name, int loop) {
        return "push " + std::to_string(loop) + "\npush \"" + name + "\"\n" + Call(23, 0);
    };
    run(play("op.mpg", 1) + play("ed.mpg", 2) + Call(23, 1) + Call(23, 3, {1}) + Call(23, 3, {0}) +
        Call(23, 3, {7}) + Call(23, 9));
    EXPECT_EQ(doc.movie.log, (std::vector<std::string>{"play op.mpg loop", "play ed.mpg", "stop",
                                                       "pause", "resume", "resume"}));
    EXPECT_TRUE(doc.errors.empty());
    EXPECT_TRUE(doc.Stack().empty());

    // A movie that cannot be played is reported; nothing plays in scene skip.
    doc.movie.log.clear();
    doc.movie.error = "the entry's header is damaged";
    run(play("bad.mpg", 0));
    EXPECT_EQ(doc.ErrorsWith("bad.mpg cannot be played: the entry's header is damaged"), 1u);
    doc.sceneSkip = true;
    run(play("op.mpg", 0));
    EXPECT_EQ(doc.movie.log, std::vector<std::string>{"play bad.mpg"});
    doc.sceneSkip = false;

    // The wait: 0 at the end of the movie; the skip input ends it with 1
    // only while system flag 0x800 allows it.
    struct Case {
        int passes;
        bool escape;
        uint32_t flags;
        int32_t result;
        int passesLeft;  // the wait did not run the movie to its end
    };
    for (const Case& c : {Case{0, false, 0, 0, -1}, Case{30, false, 0, 0, -1},
                          Case{30, true, 0, 0, -1}, Case{30, true, 0x800, 1, 29}}) {
        doc.movie.playingPasses = c.passes;
        doc.keys.escape = c.escape;
        doc.variables.systemValues[55] = SCRIPT_VALUE(static_cast<int32_t>(c.flags));
        run(Call(23, 2));
        ASSERT_EQ(doc.Stack().size(), 1u);
        EXPECT_EQ(doc.Stack().back().integer, c.result) << c.passes << c.escape << c.flags;
        EXPECT_EQ(doc.movie.playingPasses, c.passesLeft);
        doc.Stack().clear();
    }

    // Without a player the wait ends at once and the rest is reported.
    doc.withPlayer = false;
    doc.errors.clear();
    run(Call(23, 2));
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack().back().integer, 0);
    EXPECT_EQ(doc.ErrorsWith("The movie player is not available"), 1u);
}

}  // namespace
