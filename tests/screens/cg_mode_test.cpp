// The gallery: pages of thumbnails for seen entries and placeholders for the
// others, paging with the arrows, the tabs that follow the flags, and the
// viewer's walk over the pictures of the seen entries.
#include <gtest/gtest.h>

#include "mode_fixture.h"
#include "render/layer.h"
#include "render/sprite_layer.h"
#include "screens/cg_mode.h"
#include "script/system_values.h"

namespace {

using namespace plat;

// Centres of gallery places in design pixels.
constexpr int32_t kNextX = 1267, kPrevX = 933, kArrowY = 980;
int32_t ItemX(int32_t i) {
    return 420 + 348 * (i % 4) + 166;
}
int32_t ItemY(int32_t i) {
    return 57 + 212 * (i / 4) + 98;
}
constexpr int32_t kTabCenterX = 170;
int32_t TabY(int32_t t) {
    return 252 + 197 * t + 90;
}

const char* kTable = R"({
    "ev000": {"flag": 3000, "img": [["", "ev000"], ["ev000", "ev000_b"]]},
    "ev001": {"flag": 3001, "img": [["", "ev001"]]},
    "ev002": {"flag": 3002, "img": [["", "ev002"]]},
    "ev003": {"flag": 3003, "img": [["", "ev003"], ["", "ev003_b"]]}
})";

class CGModeTest : public ModeScreenTest {
protected:
    void SetUp() override {
        h.AddData("CGFLAG.JSON", kTable);
        Begin();
    }
};

TEST_F(CGModeTest, PagesShowSeenEntriesAndPlaceholders) {
    Flag(kFlagCGSeen + 0) = 1;
    Flag(kFlagCGSeen + 16 + 1) = 1;  // page 1, position 1
    Opened<CCGMode> screen;
    screen.Create();
    std::vector<uint32_t> first;
    int32_t statesOnPageOne[2] = {};
    OnceOpen(screen, [&](uint32_t t) {
        first = h.Frame();
        ClickDesign(kNextX, kArrowY, t + 100);
        h.At(t + 400, [&] {
            statesOnPageOne[0] = screen.ItemState(0);
            statesOnPageOne[1] = screen.ItemState(1);
        });
        // Seven more pages to the last, and once more there: nothing happens.
        for (int i = 0; i < 8; ++i) ClickDesign(kNextX, kArrowY, t + 500 + 300 * i);
        // A locked entry only waits for the release; the screen stays.
        ClickDesign(ItemX(0), ItemY(0), t + 3200);
        Key(VK_ESCAPE, t + 3700);
    });
    EXPECT_EQ(h.Run(screen).integer, -1);

    ASSERT_FALSE(first.empty());
    // Entry 0 shows its thumbnail inside its frame; entry 1 the placeholder.
    EXPECT_EQ(h.Pixel(first, ItemX(0), ItemY(0)), kThumbColour);
    EXPECT_NE(h.Pixel(first, ItemX(1), ItemY(1)), kThumbColour);
    EXPECT_NE(h.Pixel(first, ItemX(1), ItemY(1)), kBackgroundColour);
    EXPECT_EQ(statesOnPageOne[0], 0);
    EXPECT_EQ(statesOnPageOne[1], 1);
    // The last page holds entry 128 alone; the other places have no entry.
    EXPECT_EQ(screen.Page(), 8);
    EXPECT_EQ(screen.ItemState(0), 0);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(screen.ItemState(i), -1) << i;
}

// The hidden twins the gallery is built in hold no memory once it is shown,
// and the gallery is built whole again in them when the viewer closes: the
// same picture as at its opening.
TEST_F(CGModeTest, TheMaskLayersAreLetGoOnceShownAndFilledWholeAgain) {
    Flag(kFlagCGSeen + 0) = 1;
    auto blank = [](const CSpriteLayer* sprite) {
        ILayer* layer = sprite != nullptr ? const_cast<CSpriteLayer*>(sprite)->GetLayer() : nullptr;
        if (layer == nullptr || layer->GetBits() == nullptr) return false;
        for (int32_t y = 0; y < layer->GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(layer->GetPixelPtr(0, y));
            for (int32_t x = 0; x < layer->GetWidth(); ++x)
                if (row[x] != 0) return false;
        }
        return true;
    };
    Opened<CCGMode> screen;
    screen.Create();
    std::vector<uint32_t> first, again;
    bool blankAtOpening[2] = {}, blankAfterViewer[2] = {};
    OnceOpen(screen, [&](uint32_t t) {
        first = h.Frame();
        for (int k = 0; k < 2; ++k) blankAtOpening[k] = blank(CModeBase::Mask(k));
        ClickDesign(ItemX(0), ItemY(0), t + 100);
        Key(VK_ESCAPE, t + 700);
        h.At(t + 800, [&] { MoveDesign(5, 5, h.now); });
        h.At(t + 2500, [&] {
            again = h.Frame();
            for (int k = 0; k < 2; ++k) blankAfterViewer[k] = blank(CModeBase::Mask(k));
        });
        Key(VK_ESCAPE, t + 2700);
    });
    EXPECT_EQ(h.Run(screen).integer, -1);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(again.empty());
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(blankAtOpening[k]) << k;
        EXPECT_TRUE(blankAfterViewer[k]) << k;
    }
    EXPECT_EQ(h.Pixel(again, ItemX(0), ItemY(0)), kThumbColour);
    EXPECT_TRUE(first == again);
}

// The gallery keeps no copy of its background until a page changes: it is
// read into the picture as the gallery opens, and a page change reads it
// to draw the grid anew. A page there and back shows the opening picture.
TEST_F(CGModeTest, APageThereAndBackShowsTheOpeningPicture) {
    Flag(kFlagCGSeen + 0) = 1;
    Flag(kFlagCGSeen + 16 + 1) = 1;
    Opened<CCGMode> screen;
    screen.Create();
    std::vector<uint32_t> first, next, back;
    OnceOpen(screen, [&](uint32_t t) {
        first = h.Frame();
        ClickDesign(kNextX, kArrowY, t + 100);
        h.At(t + 400, [&] {
            MoveDesign(5, 5, h.now);
            next = h.Frame();
        });
        ClickDesign(kPrevX, kArrowY, t + 500);
        h.At(t + 800, [&] { MoveDesign(5, 5, h.now); });
        h.At(t + 1000, [&] { back = h.Frame(); });
        Key(VK_ESCAPE, t + 1100);
    });
    EXPECT_EQ(h.Run(screen).integer, -1);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(next.empty());
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(h.Pixel(first, ItemX(0), ItemY(0)), kThumbColour);
    // Page 1: entry 16 locked where entry 0's thumbnail was, entry 17 seen.
    EXPECT_NE(h.Pixel(next, ItemX(0), ItemY(0)), kThumbColour);
    EXPECT_EQ(h.Pixel(next, ItemX(1), ItemY(1)), kThumbColour);
    // Between the places the background shows.
    EXPECT_EQ(h.Pixel(next, ItemX(0) + 172, ItemY(0)), kBackgroundColour);
    EXPECT_TRUE(first == back);
}

TEST_F(CGModeTest, TabsFollowTheFlags) {
    struct Case {
        const char* name;
        bool sceneOpen;
        int32_t tab;
        int32_t result;  // -2: the tab did nothing (left by Escape)
    } cases[] = {
        {"scene tab while scene replay is closed", false, 1, -2},
        {"scene tab once it is open", true, 1, 1},
        {"music tab", false, 2, 2},
        {"own tab", true, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flag(kFlagSceneReplayOpen) = c.sceneOpen;
        Opened<CCGMode> screen;
        screen.Create();
        OnceOpen(screen, [&](uint32_t t) {
            ClickDesign(kTabCenterX, TabY(c.tab), t + 100);
            Key(VK_ESCAPE, t + 600);
        });
        const int32_t result = h.Run(screen).integer;
        EXPECT_EQ(result, c.result == -2 ? -1 : c.result);
        Settle();
    }
}

// The viewer steps on at the right key or a left click, back at
// the left key or Backspace; at either end nothing changes and the viewer
// stays. Escape or a right click leaves it with the entry shown last.
TEST_F(CGModeTest, TheViewerWalksOverTheSeenEntries) {
    Flag(kFlagCGSeen + 0) = 1;
    Flag(kFlagCGSeen + 2) = 1;
    CCGFlagTable table;
    ASSERT_TRUE(table.Parse(kTable));
    // In a case's steps: a left click (the case then leaves by a right click).
    constexpr uint8_t kLeftClick = 0;
    struct Case {
        const char* name;
        int32_t start;
        std::vector<uint8_t> keys;
        int32_t entry, variant;
    } cases[] = {
        {"on through both variants of 0 to entry 2, which ends it",
         0,
         {VK_RIGHT, VK_RIGHT, VK_RIGHT},
         2,
         0},
        {"back to the last variant of 0, then its first", 2, {VK_LEFT, VK_LEFT, VK_BACK}, 0, 0},
        {"back from entry 2 skips entry 1, not seen", 2, {VK_LEFT}, 0, 1},
        {"an entry past the table's end steps back into it", 7, {VK_RIGHT, VK_LEFT}, 2, 0},
        {"a click: the entry's second picture", 0, {kLeftClick}, 0, 1},
        {"two clicks: on to the next seen entry", 0, {kLeftClick, kLeftClick}, 2, 0},
        {"clicks past the last seen picture change nothing", 2, {kLeftClick, kLeftClick}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCGView viewer;
        uint32_t t = h.now + 100;
        bool clicked = false;
        for (uint8_t vk : c.keys) {
            if (vk == kLeftClick)
                ClickDesign(960, 540, t);
            else
                Key(vk, t);
            clicked = clicked || vk == kLeftClick;
            t += 300;
        }
        bool openAfterSteps = false;
        h.At(t, [&] { openAfterSteps = viewer.running != 0; });
        if (clicked)
            h.Click(480, 270, t + 100, 3);
        else
            Key(VK_ESCAPE, t + 100);
        const SCRIPT_VALUE result = viewer.RunAt(c.start, table);
        EXPECT_TRUE(openAfterSteps);
        EXPECT_EQ(result.integer, c.entry);
        EXPECT_EQ(viewer.Entry(), c.entry);
        EXPECT_EQ(viewer.Variant(), c.variant);
        Settle();
    }
}

TEST_F(CGModeTest, ASeenEntryTheTableDoesNotDescribeOpensNothing) {
    // Entry 5 is seen but the table has four entries: no viewer opens.
    Flag(kFlagCGSeen + 5) = 1;
    Opened<CCGMode> screen;
    screen.Create();
    OnceOpen(screen, [&](uint32_t t) {
        ClickDesign(ItemX(5), ItemY(5), t + 100);
        Key(VK_ESCAPE, t + 600);
    });
    EXPECT_EQ(h.Run(screen).integer, -1);
    EXPECT_EQ(screen.Page(), 0);
}

}  // namespace
