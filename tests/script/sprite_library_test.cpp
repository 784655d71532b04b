// The sprite library driven by scripts: sprite state and composed frames
// after each command, step animations, the redraw rule, and hostile numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "render/layer_snapshot.h"
#include "render/sprite_anime.h"
#include "script/lib/library_registry.h"
#include "screen_fixture.h"
#include "library_fixture.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/resident_memory.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kBlack = 0xFF000000;
// The screen's own alpha means nothing: frames are compared by colour.
constexpr uint32_t Rgb(uint32_t c) {
    return c & 0xFFFFFF;
}

class SpriteLibraryTest : public ::testing::Test {
protected:
    SpriteLibraryTest() { RegisterScreenLibraries(doc, host); }
    ~SpriteLibraryTest() override { host.map.Clear(); }

    // Runs library calls; each line is Call(library, sub, args in pop order).
    void Run(const std::string& calls) { doc.RunSource(calls + "end\n"); }
    std::string Sprite(int sub, std::initializer_list<int64_t> args = {}) {
        return Call(19, sub, args);
    }
    CSpriteLayer& S(int n) {
        CSpriteLayer* s = host.map.Find(n);
        EXPECT_NE(s, nullptr) << n;
        return *s;
    }
    // Background 0 (opaque red, whole screen) and sprite 1 (16 x 16 blue at
    // priority 10, hidden).
    void MakeScene() {
        Run(Sprite(0, {0, kScreenW, kScreenH, 0, 0}) + Sprite(0, {1, 16, 16, 10, 0}) +
            Sprite(6, {0, 0, kScreenW, kScreenH, 0, int32_t(kRed), 1}) +
            Sprite(6, {0, 0, 16, 16, 1, int32_t(kBlue), 1}) + Sprite(10, {0}));
    }

    // Sprite n: side x side at priority 20, shown, blue in two halves so that
    // every pixel is written (one fill of the whole layer would keep its
    // colour without pixels).
    void MakeBlueLayer(int n, int side) {
        Run(Sprite(0, {n, side, side, 20, 0}) +
            Sprite(6, {0, 0, side, side / 2, n, int32_t(kBlue), 1}) +
            Sprite(6, {0, side / 2, side, side / 2, n, int32_t(kBlue), 1}) + Sprite(10, {n}));
    }

    ComposingDevice device;
    ScreenHost host;
    LibraryDocument doc;
};

TEST_F(SpriteLibraryTest, EachCommandLeavesTheSpriteAndTheFrameAsExpected) {
    MakeScene();
    ASSERT_TRUE(doc.errors.empty()) << doc.errors[0];
    EXPECT_EQ(S(1).GetPriority(), 10);
    EXPECT_EQ(S(1).IsVisible(), 0);
    EXPECT_EQ(S(1).GetRect(), (RECT{0, 0, 16, 16}));

    struct Step {
        const char* what;
        std::string calls;
        int frames;  // frames presented by the command
        int32_t visible, priority;
        RECT rect;
        int32_t opacity;
        uint32_t at0, at30;  // screen pixels at (0, 0) and (30, 20)
    };
    const Step steps[] = {
        {"show", Sprite(10, {1}), 1, 1, 10, {0, 0, 16, 16}, 255, kBlue, kRed},
        {"show again", Sprite(10, {1}), 0, 1, 10, {0, 0, 16, 16}, 255, kBlue, kRed},
        {"move", Sprite(14, {1, 30, 20}), 1, 1, 10, {30, 20, 46, 36}, 255, kRed, kBlue},
        {"opacity 0", Sprite(15, {1, 0}), 1, 1, 10, {30, 20, 46, 36}, 0, kRed, kRed},
        {"opacity 255", Sprite(15, {1, 255}), 1, 1, 10, {30, 20, 46, 36}, 255, kRed, kBlue},
        {"below the background",
         Sprite(13, {1, -5}) + Sprite(14, {1, 30, 20}),
         1,
         1,
         -5,
         {30, 20, 46, 36},
         255,
         kRed,
         kRed},
        {"above again",
         Sprite(13, {1, 10}) + Sprite(14, {1, 30, 20}),
         1,
         1,
         10,
         {30, 20, 46, 36},
         255,
         kRed,
         kBlue},
        {"out of the list",
         Sprite(13, {1, -1}) + Sprite(14, {1, 30, 20}),
         1,
         1,
         -1,
         {30, 20, 46, 36},
         255,
         kRed,
         kRed},
        {"back in the list",
         Sprite(13, {1, 10}) + Sprite(14, {1, 30, 20}),
         1,
         1,
         10,
         {30, 20, 46, 36},
         255,
         kRed,
         kBlue},
        {"pixels of layer 1 wait",
         Sprite(6, {0, 0, 16, 16, 1, int32_t(kBlack), 1}),
         0,
         1,
         10,
         {30, 20, 46, 36},
         255,
         kRed,
         kBlue},
        {"pixels of layer 0 show at once",
         Sprite(7, {0, 0, 1, 1, 0}),
         1,
         1,
         10,
         {30, 20, 46, 36},
         255,
         0xFF7F0000,
         kBlack},
        {"hide", Sprite(11, {1}), 1, 0, 10, {30, 20, 46, 36}, 255, 0xFF7F0000, kRed},
        {"clear shows in black",
         Sprite(2, {1}),
         1,
         1,
         10,
         {30, 20, 46, 36},
         255,
         0xFF7F0000,
         kBlack},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = device.frames;
        Run(s.calls);
        EXPECT_EQ(device.frames - before, s.frames);
        EXPECT_EQ(S(1).IsVisible(), s.visible);
        EXPECT_EQ(S(1).GetPriority(), s.priority);
        EXPECT_EQ(S(1).GetRect(), s.rect);
        EXPECT_EQ(S(1).GetAlpha(), s.opacity);
        EXPECT_EQ(device.Pixel(0, 0), Rgb(s.at0));
        EXPECT_EQ(device.Pixel(30, 20), Rgb(s.at30));
    }
    Run(Sprite(12, {1}) + Sprite(11, {1}) + Sprite(12, {1}));
    ASSERT_EQ(doc.Stack().size(), 2u);
    EXPECT_EQ(doc.Stack()[0].integer, 1);
    EXPECT_EQ(doc.Stack()[1].integer, 0);
    EXPECT_TRUE(doc.errors.empty());
}

TEST_F(SpriteLibraryTest, PixelOperationsBetweenSprites) {
    MakeScene();
    // 3: copy, 5: alpha blend, 8: opacity, 9: alpha, 4/30: keyed copies, 29: composite.
    Run(Sprite(3, {2, 2, 4, 4, 0, 0, 0, 1, 1}));
    EXPECT_EQ(device.Pixel(2, 2), Rgb(kBlue));
    EXPECT_EQ(device.Pixel(6, 6), Rgb(kRed));
    Run(Sprite(9, {0, 0, 16, 16, 1, 0}) + Sprite(5, {10, 10, 4, 4, 0, 0, 0, 1}));
    EXPECT_EQ(device.Pixel(10, 10), Rgb(kRed));  // a transparent source leaves the base
    Run(Sprite(4, {20, 20, 4, 4, 0, 0, 0, 1, 0xFF}));
    EXPECT_EQ(device.Pixel(20, 20), Rgb(kRed));  // blue is the key
    Run(Sprite(4, {20, 20, 4, 4, 0, 0, 0, 1, 0x123456}));
    EXPECT_EQ(device.Pixel(20, 20), Rgb(kBlue));  // colour copied, alpha kept
    Run(Sprite(6, {0, 0, kScreenW, kScreenH, 0, int32_t(kRed), 1}) +
        Sprite(9, {0, 0, 16, 16, 1, 255}) + Sprite(30, {20, 20, 4, 4, 0, 0, 0, 1, 0xFF}));
    EXPECT_EQ(device.Pixel(20, 20), Rgb(kRed));  // the blue key leaves the base showing
    Run(Sprite(29, {20, 20, 4, 4, 0, 0, 0, 1}));
    EXPECT_EQ(device.Pixel(20, 20), Rgb(kBlue));
    Run(Sprite(8, {40, 40, 2, 2, 0, 0, 0, 1, 0x100}));  // only the low byte: opacity 0
    EXPECT_EQ(device.Pixel(40, 40), Rgb(kRed));
    EXPECT_TRUE(doc.errors.empty());
}

// A script that clears a layer to transparent empties it as any clear does,
// and the rows it clears from edge to edge give their memory back; a clear
// that leaves part of a row keeps that part.
TEST_F(SpriteLibraryTest, ClearingALayerEmptiesItAndGivesWholeRowsBack) {
    MakeScene();
    constexpr int kSide = 2048;  // 16 MiB of pixels
    MakeBlueLayer(2, kSide);
    ASSERT_TRUE(doc.errors.empty()) << doc.errors[0];
    EXPECT_EQ(device.Pixel(0, 0), Rgb(kBlue));
    const long before = ResidentKiB();
    // Rows 0 to 7 from column 1 on, then every row from 8 on: column 0 of
    // the first eight rows stays blue. The move draws the frame.
    Run(Sprite(6, {1, 0, kSide, 8, 2, 0, 1}) + Sprite(6, {-4, 8, kSide + 8, kSide, 2, 0, 1}) +
        Sprite(14, {2, 0, 0}));
    EXPECT_EQ(device.Pixel(0, 0), Rgb(kBlue));
    EXPECT_EQ(device.Pixel(1, 0), Rgb(kRed));
    EXPECT_EQ(device.Pixel(0, 8), Rgb(kRed));
    EXPECT_EQ(device.Pixel(40, 30), Rgb(kRed));
    EXPECT_LT(ResidentKiB(), before - 12 * 1024);
    // The cleared rows read as transparent and can be drawn on again.
    ILayer* layer = S(2).GetLayer();
    uint32_t pixel;
    std::memcpy(&pixel, layer->GetPixelPtr(kSide - 1, kSide - 1), 4);
    EXPECT_EQ(pixel, 0u);
    Run(Sprite(6, {0, 0, kSide, kSide, 2, int32_t(kBlue), 1}) + Sprite(14, {2, 0, 0}));
    EXPECT_EQ(device.Pixel(40, 30), Rgb(kBlue));
    EXPECT_TRUE(doc.errors.empty());
}

// A script's clear of a layer (black over the whole of it) keeps the black
// without pixels: the memory of a layer drawn on goes back, the screen shows
// black there, and a later fill of part of it is drawn over black.
TEST_F(SpriteLibraryTest, ClearingALayerToBlackGivesItsPixelsBack) {
    MakeScene();
    constexpr int kSide = 2048;  // 16 MiB of pixels
    MakeBlueLayer(2, kSide);
    ASSERT_TRUE(doc.errors.empty()) << doc.errors[0];
    const long drawn = ResidentKiB();
    Run(Sprite(2, {2}) + Sprite(14, {2, 0, 0}));
    EXPECT_EQ(device.Pixel(40, 30), Rgb(kBlack));
    EXPECT_TRUE(S(2).GetLayer()->IsOneColour(nullptr));
    EXPECT_LT(ResidentKiB(), drawn - 12 * 1024);
    Run(Sprite(6, {40, 30, 4, 4, 2, int32_t(kBlue), 1}) + Sprite(14, {2, 0, 0}));
    EXPECT_EQ(device.Pixel(40, 30), Rgb(kBlue));
    EXPECT_EQ(device.Pixel(44, 30), Rgb(kBlack));
    EXPECT_TRUE(doc.errors.empty());
}

TEST_F(SpriteLibraryTest, AFourFrameFadeFromAScript) {
    ManualClock clock(1000);
    CAppTask tasks;
    tasks.SetFrameTarget(&device);
    host.tasks = &tasks;
    MakeScene();
    Run(Sprite(10, {1}) + Sprite(16, {1}) + Sprite(21, {1, 0, 255}) + Sprite(17, {1, 4}) +
        Sprite(25) + Sprite(26, {0, 1}) + Sprite(27, {0, 0}));
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].integer, 0);  // the first free number
    doc.Stack().clear();
    CSpriteAnime* anime = host.map.FindAnime(0);
    ASSERT_NE(anime, nullptr);
    EXPECT_TRUE(anime->IsRunning());
    EXPECT_EQ(anime->skipBits, 0u);
    EXPECT_EQ(anime->keyMask, 0u);
    for (int expected : {63, 127, 191, 255}) {
        tasks.Run();
        clock.Advance(16);
        EXPECT_EQ(S(1).GetAlpha(), expected);
        // Blue over red at the sprite's opacity.
        const uint32_t px = device.Pixel(0, 0);
        EXPECT_NEAR(int(px & 0xFF), expected, 1);
        EXPECT_NEAR(int(px >> 16 & 0xFF), 255 - expected, 1);
    }
    Run(Sprite(28, {0}) + Sprite(28, {0}));
    EXPECT_EQ(host.map.FindAnime(0), nullptr);
    EXPECT_FALSE(tasks.Contains(anime));
    EXPECT_TRUE(doc.errors.empty());
    tasks.SetFrameTarget(nullptr);
}

TEST_F(SpriteLibraryTest, PendingStepFieldsAndStartModes) {
    MakeScene();
    Run(Sprite(16, {1}) + Sprite(18, {1, 2}) + Sprite(19, {1, 3}) + Sprite(20, {1, 1, 2, 3, 4}) +
        Sprite(21, {1, 0x1FF, -1}) + Sprite(22, {1, 5, 6, 10, 20}) +
        Sprite(23, {1, 7, 8, 50, 100, 150, 200}) + Sprite(24, {1, 9, 1, 1}));
    SPRITE_ANIME_STEP* step = S(1).GetMaskRecord();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->flags, 0x1u | 0x2 | 0x4 | 0x8 | 0x100 | 0x100000 | 0x200000);
    EXPECT_EQ(step->visibleAtEnd, 0);  // 2 is not 1
    EXPECT_EQ(step->delay, 3);
    EXPECT_EQ((std::array{step->moveStartX, step->moveStartY, step->moveEndX, step->moveEndY}),
              (std::array{1, 2, 3, 4}));
    EXPECT_EQ(step->fadeStart, 0xFF);
    EXPECT_EQ(step->fadeEnd, 0xFF);
    EXPECT_EQ(step->rotateStart, 10);
    EXPECT_EQ(step->rotateCenterX, 5.0f);
    EXPECT_EQ(step->scaleStartX, 0.5f);
    EXPECT_EQ(step->scaleEndY, 2.0f);
    EXPECT_EQ(step->scaleCenterY, 8.0f);
    EXPECT_EQ(step->maskFrame, 9);
    // Frames below 1 commit a one-frame step; a second begin drops the queue.
    Run(Sprite(17, {1, -7}));
    EXPECT_EQ(S(1).GetMaskRecord(), nullptr);
    EXPECT_EQ(S(1).GetStepCount(), 1);
    Run(Sprite(16, {1}) + Sprite(17, {1, 0}) + Sprite(16, {1}) + Sprite(21, {1, 0, 9}) +
        Sprite(17, {1, 2}));
    EXPECT_EQ(S(1).GetStepCount(), 1);
    // With no task list an animation runs to its end at once; wait 5 asks
    // for the skippable bits and returns.
    Run(Sprite(25) + Sprite(26, {0, 1}) + Sprite(26, {0, 1}) + Sprite(10, {1}) +
        Sprite(27, {0, 5}));
    CSpriteAnime* anime = host.map.FindAnime(0);
    ASSERT_NE(anime, nullptr);
    EXPECT_EQ(anime->GetSprites().size(), 1u);
    EXPECT_EQ(anime->skipBits, 0x72u);
    EXPECT_EQ(anime->keyMask, 15u);
    EXPECT_EQ(S(1).GetAlpha(), 9);
    doc.Stack().clear();
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
}

TEST_F(SpriteLibraryTest, PicturesLoadIntoTheirSpriteUnlessSkipping) {
    ArchiveWriter writer;
    AkbPicture pic;
    pic.width = 16;
    pic.height = 16;
    pic.left = 2;
    pic.top = 3;
    pic.right = 6;
    pic.bottom = 5;
    pic.pixels.assign(8, 0xFF00FF00);
    writer.Add("PIC.AKB", pic.Build());
    host.OpenPictures(writer);
    MakeScene();
    Run("push 1\npush \"pic.akb\"\n" + Call(19, 1));
    EXPECT_EQ((std::array{SystemInt(doc.variables, 42), SystemInt(doc.variables, 43),
                          SystemInt(doc.variables, 44), SystemInt(doc.variables, 45)}),
              (std::array{2, 3, 6, 5}));
    Run(Sprite(10, {1}));
    EXPECT_EQ(device.Pixel(2, 3), Rgb(0xFF00FF00));
    // A missing picture is reported by the loader and leaves zeros.
    Run("push 1\npush \"none.akb\"\n" + Call(19, 1));
    EXPECT_EQ(SystemInt(doc.variables, 44), 0);
    // Skipping: loads and copies do nothing, the other operations still run.
    doc.sceneSkip = true;
    Run("push 1\npush \"pic.akb\"\n" + Call(19, 1) + Sprite(3, {0, 0, 1, 1, 1, 0, 0, 0, 1}) +
        Sprite(6, {10, 10, 1, 1, 1, int32_t(kBlack), 1}));
    EXPECT_EQ(SystemInt(doc.variables, 44), 0);
    Run(Sprite(14, {1, 0, 0}));
    EXPECT_EQ(device.Pixel(0, 0), Rgb(kBlue));
    EXPECT_EQ(device.Pixel(10, 10), Rgb(kBlack));
}

TEST_F(SpriteLibraryTest, HostileNumbersAreRefusedOrClipped) {
    MakeScene();
    const int64_t big = INT32_MAX, small = INT32_MIN;
    struct Case {
        const char* what;
        std::string calls;
        size_t errors;  // script errors it reports
    };
    const Case cases[] = {
        {"unknown sprites", Sprite(10, {7}) + Sprite(14, {-3, 1, 1}) + Sprite(16, {big}), 3},
        {"unknown source draws nothing", Sprite(3, {0, 0, 9, 9, 0, 0, 0, 99, 1}), 0},
        {"unknown destination", Sprite(5, {0, 0, 9, 9, 99, 0, 0, 1}), 1},
        {"negative and huge rectangles",
         Sprite(3, {small, small, big, big, 0, big, small, 1, 1}) +
             Sprite(6, {-10, -10, big, big, 1, 0, 1}) + Sprite(7, {big, big, big, big, 0}) +
             Sprite(9, {small, 0, -5, big, 1, 7}) +
             Sprite(29, {-8, -8, 100000, 100000, 0, -8, -8, 1}) +
             Sprite(30, {0, 0, big, small, 0, big, big, 1, 0}),
         0},
        {"far-off positions", Sprite(14, {1, big, big}) + Sprite(14, {1, small, small}), 0},
        {"opacity beyond a byte is clipped", Sprite(15, {1, 100000}) + Sprite(15, {1, -9}), 0},
        {"sizes a layer cannot have",
         Sprite(0, {5, -1, 10, 0, 0}) + Sprite(0, {6, 100000, 10, 0, 0}), 2},
        {"texture sprites without a device", Sprite(0, {8, 10, 10, 0, 1}), 1},
        {"steps without a begun step", Sprite(17, {1, 3}) + Sprite(21, {1, 0, 9}), 0},
        {"unknown animations", Sprite(26, {500, 1}) + Sprite(27, {-1, 1}) + Sprite(28, {77}), 2},
        {"unknown sub-commands pop nothing", "push 7\n" + Sprite(-1) + Sprite(31) + Sprite(10), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.errors.clear();
        Run(c.calls);
        EXPECT_EQ(doc.errors.size(), c.errors) << (doc.errors.empty() ? "" : doc.errors[0]);
        // Every argument taken, nothing left behind: the 7 that the unknown
        // sub-commands left is what sub-command 10 reports as unknown.
        EXPECT_TRUE(doc.Stack().empty());
    }
    EXPECT_EQ(S(1).GetAlpha(), 0);
    EXPECT_EQ(S(1).GetRect().left, INT32_MIN);
    EXPECT_EQ(host.map.Find(5), nullptr);
    EXPECT_EQ(host.map.Find(6), nullptr);
    // The frame is still composed from what is left.
    RedrawFrame();
    EXPECT_EQ(device.Pixel(40, 40), Rgb(kRed));
}

TEST_F(SpriteLibraryTest, AnimationNumbersRunOutAt65535) {
    for (int i = 0; i <= CSpriteLayerMap::kMaxAnimeNumber; ++i)
        ASSERT_EQ(host.map.CreateAnime(nullptr, nullptr, nullptr), i);
    Run(Sprite(25));
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].integer, -1);
    doc.Stack().clear();
    Run(Sprite(28, {300}) + Sprite(25));
    EXPECT_EQ(doc.Stack()[0].integer, 300);
    doc.Stack().clear();
}

// Registering a number again replaces the sprite. The animation that listed
// the old one, a holder that shares it, and the worker ticking it all stay
// valid (the sanitizers see any use of a deleted sprite).
TEST_F(SpriteLibraryTest, ANumberRegisteredTwiceKeepsEveryHolderValid) {
    ManualClock clock(1000);
    CAppTask tasks;
    tasks.SetFrameTarget(&device);
    host.tasks = &tasks;
    MakeScene();
    Run(Sprite(10, {1}) + Sprite(16, {1}) + Sprite(20, {1, 0, 0, 40, 0}) + Sprite(17, {1, 8}) +
        Sprite(25) + Sprite(26, {0, 1}) + Sprite(27, {0, 0}));
    tasks.Run();
    std::shared_ptr<CSpriteLayer> held = host.map.Share(1);
    CSpriteLayer* old = held.get();
    Run(Sprite(0, {1, 8, 8, 20, 0}));
    ASSERT_EQ(doc.errors.size(), 1u);
    EXPECT_NE(doc.errors[0].find("既に1番のスプライトレイヤーは登録されています。"),
              std::string::npos);
    EXPECT_NE(host.map.Find(1), old);
    EXPECT_EQ(host.map.Find(1)->GetRect(), (RECT{0, 0, 8, 8}));
    CSpriteAnime* anime = host.map.FindAnime(0);
    EXPECT_TRUE(anime->GetSprites().empty());
    auto list = device.manager.GetDisplayList();
    EXPECT_EQ(std::count(list.begin(), list.end(), old), 0);
    for (int i = 0; i < 10; ++i) {
        clock.Advance(16);
        tasks.Run();
    }
    // The shared holder still reads the old sprite; dropping it deletes it.
    EXPECT_EQ(held->GetRect().right - held->GetRect().left, 16);
    held.reset();
    Run(Sprite(28, {0}));
    tasks.SetFrameTarget(nullptr);

    // The picture steps' cached layer 2 follows the number to its new sprite.
    LAYER_SNAPSHOT& snapshot = GetLayerSnapshot();
    const LAYER_SNAPSHOT saved = snapshot;
    snapshot.layerTwoCached = false;
    Run(Sprite(0, {2, 8, 8, -1, 0}));
    CacheLayerTwo();
    EXPECT_EQ(snapshot.layerTwo, host.map.Find(2));
    Run(Sprite(0, {2, 4, 4, -1, 0}));
    EXPECT_EQ(snapshot.layerTwo, host.map.Find(2));
    EXPECT_EQ(snapshot.layerTwo->GetWidth(), 4);
    snapshot = saved;
}

TEST_F(SpriteLibraryTest, ThreadedStepCommandsAndReRegistrationWhileTheWorkerTicks) {
    CAppTask tasks;
    tasks.SetFrameTarget(&device);
    host.tasks = &tasks;
    CAppTaskWorker worker(tasks);
    worker.Start();
    MakeScene();
    std::string script = Sprite(10, {1}) + Sprite(25);
    for (int i = 0; i < 30; ++i) {
        script += Sprite(16, {1}) + Sprite(20, {1, 0, 0, 40, 30}) + Sprite(21, {1, 0, 255}) +
                  Sprite(17, {1, 50}) + Sprite(26, {0, 1}) + Sprite(27, {0, 0}) + Sprite(16, {1}) +
                  Sprite(15, {1, 128}) + Sprite(14, {1, i, i});
        if (i % 10 == 9) script += Sprite(0, {1, 16, 16, 10, 0}) + Sprite(10, {1});
        script += Sprite(28, {0}) + Sprite(25);
    }
    Run(script + Sprite(28, {0}));
    worker.Stop();
    tasks.SetFrameTarget(nullptr);
    EXPECT_EQ(doc.errors.size(), 3u) << doc.errors[0];  // the three re-registrations
    EXPECT_EQ(host.map.AnimeCount(), 0u);
    doc.Stack().clear();
}

}  // namespace
