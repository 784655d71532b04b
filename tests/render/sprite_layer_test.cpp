/*
 * Tests for CSpriteLayer: creating and releasing a layer sprite, its layer face, loading mask
 * frames from a frame archive, and the mask, cross-fade and scroll animation steps, each played
 * tick by tick through Player. Player installs a ManualClock and a CSpriteAnime on one CAppTask
 * list, so every Tick moves the clock by 16 ms and runs the queued steps once. Mask frames are
 * full-screen byte buffers built by MaskFrame. Each case checks pixel alpha or colour frame by
 * frame against traced numbers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "frame_archive.h"
#include "layer_fixtures.h"
#include "render/create_part.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "sprite_fixtures.h"

namespace {

// Without a settings host the original screen is 1920 x 1080.
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

// A full-size mask frame whose first two rows start with the given values.
std::string MaskFrame(std::vector<uint8_t> row0, std::vector<uint8_t> row1) {
    // The frame is zero everywhere except the leading bytes of row 0 and of row 1, which starts
    // kFrameWidth bytes in.
    std::string frame(static_cast<size_t>(kFrameWidth) * kFrameHeight, '\0');
    for (size_t x = 0; x < row0.size(); ++x) frame[x] = static_cast<char>(row0[x]);
    for (size_t x = 0; x < row1.size(); ++x) frame[kFrameWidth + x] = static_cast<char>(row1[x]);
    return frame;
}

uint8_t AlphaAt(CSpriteLayer& s, int x, int y) {
    return GetPx(*s.GetLayer(), x, y).a;
}

// Runs the sprite's queue in the background, one tick at a time.
struct Player {
    // The clock starts at 1000 and only moves through Tick, so each Tick is exactly one animation
    // frame of 16 ms.
    ManualClock clock{1000};
    CAppTask list;
    CSpriteAnime anime{&list, nullptr, nullptr};
    explicit Player(CSprite& s) {
        anime.AddSprite(&s);
        // Start with zeros queues the animation on the list without waiting for it, so the test
        // drives it only through Tick.
        anime.Start(0, 0, 0);
    }
    void Tick() {
        clock.Advance(16);
        list.Run();
    }
};

SPRITE_ANIME_STEP MaskStep(int32_t n, int32_t direction, int32_t visibleAtEnd, int32_t frame) {
    SPRITE_ANIME_STEP s;
    SpriteAnimeStep_Init(s, n);
    s.flags = kStepMask;
    s.maskDirection = direction;
    s.maskVisibleAtEnd = visibleAtEnd;
    s.maskFrame = frame;
    return s;
}

}  // namespace

// Create with priority 7 puts the sprite on the manager's display list; priority -1 leaves it off,
// as the list stays one long.
TEST(SpriteLayerTest, CreateListsTheSpriteAndReleaseTakesItOut) {
    CSpriteManager manager;
    SetDisplayDevice(&manager, nullptr);
    {
        CSpriteLayer listed, unlisted;
        EXPECT_EQ(listed.Create(10, 20, 4, 3, 7), 1);
        EXPECT_EQ(unlisted.Create(0, 0, 4, 3, -1), 1);
        EXPECT_EQ(listed.GetRect(), (RECT{10, 20, 14, 23}));
        EXPECT_EQ(listed.GetWidth(), 4);
        EXPECT_EQ(listed.GetKind(), kLayerDIB);
        EXPECT_EQ(manager.GetDisplayList(), std::vector<CSprite*>{&listed});
        listed.Release();
        EXPECT_TRUE(manager.GetDisplayList().empty());
        EXPECT_EQ(listed.GetLayer(), nullptr);
        // Created again while still in scope, so the check after the block shows the destructor
        // takes it back out.
        listed.Create(0, 0, 1, 1, 3);
    }
    // The destructor releases as well.
    EXPECT_TRUE(manager.GetDisplayList().empty());
    SetDisplayDevice(nullptr, nullptr);

    CSpriteLayer dc(kLayerDIBDC);
    dc.Create(0, 0, 2, 2, -1);
    EXPECT_EQ(dc.GetKind(), kLayerDIBDC);
    EXPECT_NE(dc.GetDC(), nullptr);
    // A negative width makes Create throw CExecException with its fixed message.
    CSpriteLayer bad;
    try {
        bad.Create(0, 0, -5, 1, -1);
        FAIL() << "no exception";
    } catch (const CExecException& e) {
        EXPECT_EQ(std::string(e.c_str()), "レイヤーオブジェクトの作成に失敗しました。");
    }
}

TEST(SpriteLayerTest, TheLayerFaceActsOnTheHeldLayer) {
    CSpriteLayer s;
    s.Create(0, 0, 3, 2, -1);
    ILayer& face = s;
    face.FillRect(1, 1, 2, 1, 0xFF102030, 1);
    EXPECT_EQ(GetPx(*s.GetLayer(), 2, 1), MakePx(0xFF102030));
    EXPECT_EQ(GetPx(*s.GetLayer(), 0, 1), Px{});
    EXPECT_EQ(face.GetBits(), s.GetLayer()->GetBits());
    EXPECT_EQ(face.GetPixelOffset(1, 1), s.GetLayer()->GetPixelOffset(1, 1));

    // An attached layer is owned and sets the rectangle.
    auto* dib = new CDIB;
    dib->Create(5, 6);
    s.AttachLayer(dib, 7, 8, 2);
    EXPECT_EQ(s.GetLayer(), dib);
    EXPECT_EQ(s.GetRect(), (RECT{7, 8, 12, 14}));
    EXPECT_EQ(s.GetDrawRect(), (RECT{7, 8, 12, 14}));
    EXPECT_EQ(s.IsLayerModified(), 1);
    // Invalidate clears the modified flag that attaching set.
    s.Invalidate(0, RECT{});
    EXPECT_EQ(s.IsLayerModified(), 0);
}

TEST(SpriteLayerTest, LoadFrameReadsEachFrameOnceAndZeroFillsShortOnes) {
    FrameArchive frames({{"05.BIN", std::string(3, '\x09')}, {"120.BIN", MaskFrame({7, 7}, {7})}});
    CSpriteLayer s;
    // Frame 120 is named "120.BIN" and frame 5 "05.BIN"; the second row of frame 120 starts with
    // 7.
    s.LoadFrame(120);
    EXPECT_EQ(s.GetFrameBuffer()[kFrameWidth], 7);
    s.LoadFrame(5);
    // Loading the frame already current reads nothing, so only two opens are counted for 120 and
    // 5.
    s.LoadFrame(5);
    EXPECT_EQ(frames.archive->opens, 2);
    EXPECT_EQ(s.GetCurrentFrame(), 5);
    ASSERT_EQ(s.GetFrameBuffer().size(), static_cast<size_t>(kFrameWidth) * kFrameHeight);
    EXPECT_EQ(s.GetFrameBuffer()[2], 9);
    EXPECT_EQ(s.GetFrameBuffer()[3], 0);
    EXPECT_EQ(s.GetFrameBuffer()[kFrameWidth], 0);
    // A missing frame gives a zero mask and is tried again next time.
    s.LoadFrame(6);
    EXPECT_EQ(s.GetCurrentFrame(), -1);
    EXPECT_EQ(s.GetFrameBuffer()[0], 0);
    s.LoadFrame(6);
    // Each try at the missing frame opens the archive again, taking the count from 2 to 4.
    EXPECT_EQ(frames.archive->opens, 4);
}

// Three opaque pixels on the layer's bottom row meet mask values 0, 255 and
// 100 (mask rows follow the layer's stored rows, bottom row first).
TEST(SpriteLayerTest, MaskTransitionsFrameByFrame) {
    FrameArchive frames({{"07.BIN", MaskFrame({0, 255, 100}, {255, 0, 0})}});
    struct Case {
        const char* name;
        int32_t direction, visibleAtEnd;
        std::vector<int> m0, m255, m100;  // alpha on frames 1 to 8
    };
    // Forwards, alpha is the frame times 64 minus the mask value, kept between 0 and 255: mask 100
    // on frame 2 gives 128 - 100 = 28, mask 255 on frame 5 gives 320 - 255 = 65. Disappearing is
    // 255 minus that. Reversed, each pixel jumps between 0 and 255 at once.
    const std::vector<Case> cases = {
        {"forwards appearing (step 64, ramp 320)",
         0,
         1,
         {64, 128, 192, 255, 255, 255, 255, 255},
         {0, 0, 0, 1, 65, 129, 193, 255},
         {0, 28, 92, 156, 220, 255, 255, 255}},
        {"forwards disappearing",
         0,
         0,
         {191, 127, 63, 0, 0, 0, 0, 0},
         {255, 255, 255, 254, 190, 126, 62, 0},
         {255, 227, 163, 99, 35, 0, 0, 0}},
        {"reversed appearing",
         1,
         1,
         {255, 255, 255, 255, 255, 255, 255, 255},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 255, 255, 255, 255, 255}},
        {"reversed disappearing clears each pixel at once",
         1,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0},
         {255, 255, 255, 255, 255, 255, 255, 255},
         {255, 255, 255, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSpriteLayer s;
        s.Create(0, 0, 3, 2, -1);
        s.FillRect(0, 0, 3, 2, 0xFFFFFFFF, 1);
        s.SetAlphaRect(0, 0, 1, 1, 77);  // restored at the end like every other pixel
        // The flag starts opposite to the end state; the step must show the sprite while it runs,
        // as the check after Player proves.
        s.SetVisibleFlag(c.visibleAtEnd == 1 ? 0 : 1);
        s.PushAnimeStep(MaskStep(9, c.direction, c.visibleAtEnd, 7));
        Player player(s);
        EXPECT_EQ(s.IsVisible(), 1);
        std::vector<int> m0, m255, m100;
        for (int frame = 1; frame <= 8; ++frame) {
            player.Tick();
            m0.push_back(AlphaAt(s, 0, 1));
            m255.push_back(AlphaAt(s, 1, 1));
            m100.push_back(AlphaAt(s, 2, 1));
        }
        EXPECT_EQ(m0, c.m0);
        EXPECT_EQ(m255, c.m255);
        EXPECT_EQ(m100, c.m100);
        // Ticks 1 to 8 show frames 1 to 8 of the 9-frame step; the ninth tick ends it and puts
        // back every saved alpha, including the 77 set before.
        player.Tick();  // the end: every saved alpha back
        EXPECT_FALSE(s.IsAnimating());
        EXPECT_EQ(AlphaAt(s, 0, 0), 77);
        EXPECT_EQ(AlphaAt(s, 1, 0), 255);
        EXPECT_EQ(AlphaAt(s, 1, 1), 255);
        EXPECT_EQ(s.IsVisible(), c.visibleAtEnd);
    }
}

// With more frames than mask levels the integer step would round to 0.
TEST(SpriteLayerTest, LongMaskTransitionsNeitherHangNorDivideByZero) {
    FrameArchive frames({{"01.BIN", MaskFrame({0, 255, 128}, {})}});
    // 514 and 600 frames forwards and 300 reversed all exceed the 256 mask levels; 1 frame is the
    // shortest step.
    for (auto [n, direction] : {std::pair{514, 0}, {600, 0}, {300, 1}, {1, 0}}) {
        SCOPED_TRACE(n);
        CSpriteLayer s;
        s.Create(0, 0, 3, 1, -1);
        s.FillRect(0, 0, 3, 1, 0xFF808080, 1);
        SPRITE_ANIME_STEP step = MaskStep(n, direction, 1, 1);
        step.flags |= kStepDelay;  // a delayed step applies its first frame on the same tick
        step.delay = 1;
        s.PushAnimeStep(step);
        Player player(s);
        int ticks = 0;
        int last0 = 0, last255 = 0;
        bool monotonic = true;
        // The tick limit keeps a step that never ends from hanging the test.
        while (s.IsAnimating() && ticks < 2 * n + 10) {
            last255 = AlphaAt(s, 1, 0);
            player.Tick();
            ++ticks;
            if (AlphaAt(s, 0, 0) < last0) monotonic = false;
            last0 = AlphaAt(s, 0, 0);
        }
        // The tick on which the delay runs out shows frames 1 and 2.
        EXPECT_EQ(ticks, std::max(n, 2));
        EXPECT_TRUE(monotonic);
        // Forwards, the last frame has revealed even the highest mask value.
        if (direction == 0 && n > 1) {
            EXPECT_EQ(last255, 255);
        }
        EXPECT_EQ(AlphaAt(s, 0, 0), 255);
        EXPECT_EQ(AlphaAt(s, 1, 0), 255);
    }
}

// The target's own pixels equal base, so the expected cross-fade is computed against base as the
// backup the step keeps.
TEST(SpriteLayerTest, CrossFadeUsesTheBackupAsItsBaseThenCopiesTheSource) {
    CSpriteLayer target, source;
    target.Create(0, 0, 2, 1, -1);
    source.Create(0, 0, 2, 1, -1);
    target.FillRect(0, 0, 2, 1, 0xFF204060, 1);
    source.FillRect(0, 0, 1, 1, 0xFFF0E0D0, 1);
    source.FillRect(1, 0, 1, 1, 0x80FF0000, 1);
    target.SetVisibleFlag(1);
    CDIB base;
    base.Create(2, 1);
    base.FillRect(0, 0, 2, 1, 0xFF204060, 1);

    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, 4);
    step.flags = kStepCrossFade;
    step.crossFadeSource = &source;
    step.crossFadeStart = 0;
    step.crossFadeEnd = 255;
    step.crossFadeRect = RECT{0, 0, 2, 1};
    target.PushAnimeStep(step);
    Player player(target);
    ASSERT_NE(target.GetBackup(), nullptr);
    // Over 4 frames the source's opacity rises from 0 toward 255: 63, 127 and 191 on the first
    // three ticks.
    for (int opacity : {63, 127, 191}) {
        SCOPED_TRACE(opacity);
        player.Tick();
        CDIB expected;
        expected.Create(2, 1);
        expected.BltCrossFade(0, 0, 2, 1, source.GetLayer(), 0, 0, opacity, &base);
        EXPECT_EQ(GetPx(*target.GetLayer(), 0, 0), GetPx(expected, 0, 0));
        EXPECT_EQ(GetPx(*target.GetLayer(), 1, 0), GetPx(expected, 1, 0));
        EXPECT_NE(GetPx(*target.GetLayer(), 0, 0), MakePx(0xFF204060));
    }
    // The last frame copies the source exactly, alpha included, and drops the backup.
    player.Tick();
    EXPECT_EQ(GetPx(*target.GetLayer(), 0, 0), MakePx(0xFFF0E0D0));
    EXPECT_EQ(GetPx(*target.GetLayer(), 1, 0), MakePx(0x80FF0000));
    EXPECT_EQ(target.GetBackup(), nullptr);
}

// A picture of which only some rows are read hands the others back: they
// read cleared (rows counted from the top of a bottom-up layer) and the
// rows around them keep their pixels, across whole pages and parts of one.
TEST(SpriteLayerTest, ReleasedRowsReadClearedAndTheOthersStay) {
    struct Case {
        int32_t top, bottom;      // asked for
        int32_t clearedFrom, to;  // cleared rows
    };
    // Rows beyond the layer are clamped: 12..100 clears 12 to 16 and -5..2 clears 0 to 2; a top
    // below the bottom (9..3) clears nothing.
    const Case cases[] = {
        {3, 9, 3, 9}, {0, 4, 0, 4}, {12, 100, 12, 16}, {-5, 2, 0, 2},
        {9, 3, 0, 0}, {7, 8, 7, 8}, {0, 16, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom);
        // 1024 pixels a row: a row is one 4 KiB page.
        std::unique_ptr<CSprite> part(CreatePart(0, 0, 1024, 16, -1, kLayerDIB, 0));
        auto* layer = dynamic_cast<ILayer*>(part.get());
        ASSERT_NE(layer, nullptr);
        // Each row y gets its own colour y + 1, so a cleared row (all zero) can't be mistaken for
        // a kept one.
        for (int y = 0; y < 16; ++y) layer->FillRect(0, y, 1024, 1, 0xFF000000u | (y + 1), 1);
        ReleasePartRows(part.get(), c.top, c.bottom);
        for (int y = 0; y < 16; ++y) {
            const bool cleared = y >= c.clearedFrom && y < c.to;
            // Reading the first, middle and last pixel of each row covers a whole page as well as
            // parts of one.
            for (int x : {0, 511, 1023})
                ASSERT_EQ(GetPx(*layer, x, y), cleared ? Px{} : MakePx(0xFF000000u | (y + 1)))
                    << "row " << y << ", x " << x;
        }
        part->Release();
    }
}

TEST(SpriteLayerTest, ScrollWrapsRowsForAnyOffset) {
    const int h = 100;
    // Offsets include multiples of the height, values beyond it in both signs, and both ends of
    // int32_t.
    for (int32_t offset : {10, -10, 0, 1, 99, 100, 110, -100, -250, 250, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(offset);
        CSpriteLayer s, scratch;
        s.Create(0, 0, 2, h, -1);
        // The scratch sprite is taller, yet the wrap uses the target's 100 rows.
        scratch.Create(0, 0, 2, h + 20, -1);  // the smaller height counts
        for (int y = 0; y < h; ++y) s.FillRect(0, y, 2, 1, 0xFF000000u | y, 1);
        s.SetVisibleFlag(1);
        SPRITE_ANIME_STEP step;
        SpriteAnimeStep_Init(step, 2);
        step.flags = kStepScroll;
        step.scrollSource = &scratch;
        step.scrollOffset = offset;
        s.PushAnimeStep(step);
        Player player(s);
        player.Tick();
        // Taken in 64 bits so INT_MIN doesn't overflow; for -250, -250 % 100 is -50, plus 100 is
        // 50, so row y shows source row (y + 50) % 100.
        const int o = static_cast<int>((static_cast<int64_t>(offset) % h + h) % h);
        for (int y = 0; y < h; ++y) {
            ASSERT_EQ(GetPx(*s.GetLayer(), 1, y).b, (y + o) % h) << "row " << y;
        }
        // The source sprite's layer holds the unshifted copy.
        EXPECT_EQ(GetPx(*scratch.GetLayer(), 0, 10).b, 10);
    }
}

TEST(SpriteLayerTest, MaskRecordIsFilledThenCommitted) {
    CSpriteLayer s;
    s.Create(0, 0, 1, 1, -1);
    s.PushAnimeStep(FadeStep(2, 0, 1));
    EXPECT_EQ(s.GetMaskRecord(), nullptr);
    // Creating the record takes the queued fade step away, leaving no steps until the record is
    // committed.
    s.CreateMaskRecord();
    EXPECT_EQ(s.GetStepCount(), 0);
    ASSERT_NE(s.GetMaskRecord(), nullptr);
    s.GetMaskRecord()->flags = kStepMask;
    s.GetMaskRecord()->maskFrame = 3;
    // Committing queues the filled record as one step and clears the pointer.
    s.CommitMaskRecord();
    EXPECT_EQ(s.GetMaskRecord(), nullptr);
    EXPECT_EQ(s.GetStepCount(), 1);
}
