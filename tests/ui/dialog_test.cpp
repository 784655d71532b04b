// The confirmation dialog run modally on the real document with scripted
// mouse and keys: layouts, hot spots, arrow moves, answers, the check box.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/config.h"
#include "render/create_part.h"
#include "render/sprite_layer.h"
#include "tests/tools/dialog_sheet.h"
#include "tests/ui/screen_harness.h"
#include "ui/dialog.h"

namespace {

// Window pixels (the window shows the design screen at half size) of the
// centres of the hot spots.
constexpr int kFirstX = 404, kSecondX = 555, kButtonY = 281;
constexpr int kCheckX = 515, kCheckY = 332;
constexpr int kSingleX = 480;
constexpr int kAwayX = 100, kAwayY = 100;

class Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        DialogSheetSource source = ParseDialogSheetSource(
            "row 2 ゲームを終了しますか？\nrow 9 お知らせ\nyes はい\nno いいえ\nok ＯＫ\n"
            "check 次回から表示しない\n");
        h.AddLayer("DIALOG_P.AKB", BuildDialogSheet(source));
        h.Start();
        h.limit = 5000;
    }
    uint32_t Colour(const std::vector<uint32_t>& frame, int x, int y) {
        return h.Pixel(frame, x, y) & 0xFFFFFF;
    }

    ScreenHarness h;
};

TEST_F(Dialog, LayoutsAndHotSpotsByNumber) {
    struct Case {
        int32_t number;
        bool switchedOff;
        int32_t made;
        std::vector<std::pair<uint32_t, HOTSPOT::Rect>> spots;
    };
    const Case cases[] = {
        {1,
         false,
         1,
         {{0, {662, 517, 956, 608}}, {1, {964, 517, 1258, 608}}, {256, {1010, 645, 1053, 686}}}},
        {1, true, 0, {}},
        {8,
         false,
         1,
         {{0, {662, 517, 956, 608}}, {1, {964, 517, 1258, 608}}, {256, {1010, 645, 1053, 686}}}},
        // From 9 on: one button, and the switch does not count.
        {9, true, 1, {{0, {814, 517, 1108, 608}}}},
        {12, false, 1, {{0, {814, 517, 1108, 608}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        SetConfigDialogEnable(static_cast<uint32_t>(c.number), c.switchedOff ? 0 : 1);
        CDialog dialog;
        ASSERT_EQ(dialog.Create(c.number, 200), c.made);
        ASSERT_EQ(dialog.hotSpots.size(), c.spots.size());
        for (size_t i = 0; i < c.spots.size(); ++i) {
            EXPECT_EQ(dialog.hotSpots[i].id, c.spots[i].first);
            const HOTSPOT::Rect& a = dialog.hotSpots[i].area;
            const HOTSPOT::Rect& e = c.spots[i].second;
            EXPECT_EQ(std::vector<int32_t>({a.left, a.top, a.right, a.bottom}),
                      std::vector<int32_t>({e.left, e.top, e.right, e.bottom}));
        }
    }
}

TEST_F(Dialog, AnswersByClickAndKey) {
    // Input times count from the run's start.
    using Input = std::function<void(ScreenHarness&, uint32_t)>;
    struct Case {
        const char* name;
        int32_t number;
        Input input;
        int32_t answer;
        bool answered = true;  // ended by the input, before the window goes
    };
    const Case cases[] = {
        {"click yes", 1, [](ScreenHarness& s, uint32_t t) { s.Click(kFirstX, kButtonY, t + 300); },
         0},
        {"click no", 1, [](ScreenHarness& s, uint32_t t) { s.Click(kSecondX, kButtonY, t + 300); },
         1},
        // A pass that took longer than the click gets its press and release.
        {"a click pressed and released in one pass", 1,
         [](ScreenHarness& s, uint32_t t) { s.Click(kSecondX, kButtonY, t + 300, 1, 0); }, 1},
        {"Return over no", 1,
         [](ScreenHarness& s, uint32_t t) {
             s.MouseMove(kSecondX, kButtonY, t + 100);
             s.KeyDown(plat::VK_RETURN, t + 300);
             s.KeyUp(plat::VK_RETURN, t + 350);
         },
         1},
        {"Esc over yes cancels", 1,
         [](ScreenHarness& s, uint32_t t) {
             s.MouseMove(kFirstX, kButtonY, t + 100);
             s.KeyDown(plat::VK_ESCAPE, t + 300);
             s.KeyUp(plat::VK_ESCAPE, t + 350);
         },
         -1},
        {"right click cancels", 1,
         [](ScreenHarness& s, uint32_t t) { s.Click(kFirstX, kButtonY, t + 300, 3); }, -1},
        {"a click beside the buttons does nothing", 1,
         [](ScreenHarness& s, uint32_t t) {
             s.Click(kAwayX, kAwayY, t + 200);
             s.Click(kSecondX, kButtonY, t + 600);
         },
         1},
        {"the single button", 9,
         [](ScreenHarness& s, uint32_t t) { s.Click(kSingleX, kButtonY, t + 300); }, 0},
        // The window goes while the dialog waits: no answer is no yes.
        {"the window closing under it cancels", 1, [](ScreenHarness&, uint32_t) {}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDialog dialog;
        ASSERT_EQ(dialog.Create(c.number, 200), 1);
        c.input(h, h.now);
        h.limit = h.now + 3000;
        EXPECT_EQ(h.Run(dialog).integer, c.answer);
        EXPECT_EQ(h.now < h.limit, c.answered);
    }
}

TEST_F(Dialog, ArrowsMoveThePointerOntoAHotSpot) {
    struct Case {
        const char* name;
        int32_t number;
        int x, y;  // where the pointer rests first (window pixels)
        uint8_t key;
        int32_t focus;
    };
    const Case cases[] = {
        {"right with nothing focused goes to the first button", 1, kAwayX, kAwayY, plat::VK_RIGHT,
         0},
        {"right from the first button", 1, kFirstX, kButtonY, plat::VK_RIGHT, 1},
        {"right from the check box stays", 1, kCheckX, kCheckY, plat::VK_RIGHT, 256},
        {"down from a button goes to the check box", 1, kSecondX, kButtonY, plat::VK_DOWN, 256},
        {"up from the check box goes to the second button", 1, kCheckX, kCheckY, plat::VK_UP, 1},
        {"up from a button stays", 1, kFirstX, kButtonY, plat::VK_UP, 0},
        {"left goes to the first button", 1, kCheckX, kCheckY, plat::VK_LEFT, 0},
        {"up with nothing focused", 1, kAwayX, kAwayY, plat::VK_UP, 0},
        {"one button: down", 9, kAwayX, kAwayY, plat::VK_DOWN, 0},
        {"one button: right", 9, kSingleX, kButtonY, plat::VK_RIGHT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDialog dialog;
        ASSERT_EQ(dialog.Create(c.number, 200), 1);
        const uint32_t t = h.now;
        h.MouseMove(c.x, c.y, t + 50);
        h.KeyDown(c.key, t + 200);
        h.KeyUp(c.key, t + 250);
        int32_t focus = -2;
        h.At(t + 600, [&] { focus = dialog.focus; });
        h.KeyDown(plat::VK_ESCAPE, t + 700);
        h.KeyUp(plat::VK_ESCAPE, t + 750);
        h.limit = t + 3000;
        EXPECT_EQ(h.Run(dialog).integer, -1);
        EXPECT_EQ(focus, c.focus);
    }
}

TEST_F(Dialog, TheCheckBoxSwitchesTheConfirmationOffForGood) {
    struct Case {
        const char* name;
        int clicks;
        bool enabledAfter;
    };
    const Case cases[] = {{"once", 1, false}, {"twice", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetConfigDialogEnable(1, 1);
        CDialog dialog;
        ASSERT_EQ(dialog.Create(1, 200), 1);
        const uint32_t t = h.now;
        for (int i = 0; i < c.clicks; ++i) h.Click(kCheckX, kCheckY, t + 200 + 300 * i);
        std::vector<uint32_t> frame;
        h.At(t + 900, [&] { frame = h.Frame(); });
        h.KeyDown(plat::VK_ESCAPE, t + 1000);
        h.KeyUp(plat::VK_ESCAPE, t + 1050);
        h.limit = t + 3000;
        // The dialog stays open after the clicks: only Esc ends it.
        EXPECT_EQ(h.Run(dialog).integer, -1);
        EXPECT_EQ(GetConfigDialogEnable(1), c.enabledAfter);
        ASSERT_FALSE(frame.empty());
        // The box's centre shows the mark while the dialog is switched off.
        const bool marked = Colour(frame, 1031, 665) == (DialogSheetColours::kCheckOn & 0xFFFFFF);
        EXPECT_EQ(marked, !c.enabledAfter);
    }
    // Switched off, the confirmation is not built.
    SetConfigDialogEnable(1, 0);
    CDialog off;
    EXPECT_EQ(off.Create(1, 200), 0);
}

TEST_F(Dialog, TheButtonUnderThePointerIsHighlighted) {
    // A white picture under the dialog.
    std::unique_ptr<CSprite> under(CreatePart(0, 0, 1920, 1080, 10, 0, 0));
    ASSERT_NE(dynamic_cast<CSpriteLayer*>(under.get()), nullptr);
    dynamic_cast<CSpriteLayer*>(under.get())->FillRect(0, 0, 1920, 1080, 0xFFFFFFFFu, 1);
    dynamic_cast<CSpriteLayer*>(under.get())->SetVisibleFlag(1);
    CDialog dialog;
    ASSERT_EQ(dialog.Create(1, 200), 1);
    std::vector<uint32_t> frame;
    const uint32_t t = h.now;
    h.MouseMove(kSecondX, kButtonY, t + 100);
    h.At(t + 400, [&] { frame = h.Frame(); });
    h.KeyDown(plat::VK_ESCAPE, t + 500);
    h.KeyUp(plat::VK_ESCAPE, t + 550);
    h.limit = t + 3000;
    h.Run(dialog);
    ASSERT_FALSE(frame.empty());
    // Inside each button's border, left of its label; the frame's inside.
    EXPECT_EQ(Colour(frame, 662 + 12, 517 + 12), DialogSheetColours::kButton[0] & 0xFFFFFF);
    EXPECT_EQ(Colour(frame, 964 + 12, 517 + 12), DialogSheetColours::kButton[1] & 0xFFFFFF);
    EXPECT_EQ(Colour(frame, 552 + 10, 369 + 10), DialogSheetColours::kFrame & 0xFFFFFF);
    // The dim part darkens the picture around the box by half, and the
    // dialog is gone once it has ended.
    EXPECT_NEAR(static_cast<int>(Colour(frame, 100, 100) & 0xFF), 0x80, 2);
    const std::vector<uint32_t> after = h.Frame();
    EXPECT_EQ(Colour(after, 552 + 10, 369 + 10), 0xFFFFFFu);
    EXPECT_EQ(Colour(after, 100, 100), 0xFFFFFFu);
    under->Release();
}

// The dialog and its dim part cover every picture below its depth, texture
// sprites as much as software ones: the window's parts, the system screens'
// pictures, a script's sprite.
TEST_F(Dialog, TheDialogCoversThePicturesBelowItsDepth) {
    struct Picture {
        int32_t priority, kind;
    };
    struct Case {
        const char* name;
        std::vector<Picture> pictures;
        int32_t depth;
    };
    const Case cases[] = {
        {"the message window's frame, text and balloon under a confirmation",
         {{36, 2}, {38, 2}, {44, 2}},
         200},
        {"the window's buttons under the quick-load confirmation", {{42, 2}}, 42},
        {"a system screen's pictures under the save and load confirmations",
         {{111, 2}, {112, 2}},
         128},
        {"a system screen's pictures under the backlog's confirmation", {{111, 2}, {112, 2}}, 112},
        {"a script's software sprite above the window", {{50, 0}}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // White pictures over the whole screen, made before the dialog.
        std::vector<std::unique_ptr<CSprite>> pictures;
        for (const Picture& p : c.pictures) {
            pictures.emplace_back(CreatePart(0, 0, 1920, 1080, p.priority, p.kind, 0));
            auto* layer = dynamic_cast<CSpriteLayer*>(pictures.back().get());
            ASSERT_NE(layer, nullptr);
            ASSERT_EQ(layer->GetKind() == kLayerTexture, p.kind == 2);
            layer->FillRect(0, 0, 1920, 1080, 0xFFFFFFFFu, 1);
            layer->SetVisibleFlag(1);
        }
        CDialog dialog;
        ASSERT_EQ(dialog.Create(1, c.depth), 1);
        std::vector<uint32_t> frame;
        const uint32_t t = h.now;
        h.At(t + 400, [&] { frame = h.Frame(); });
        h.KeyDown(plat::VK_ESCAPE, t + 500);
        h.KeyUp(plat::VK_ESCAPE, t + 550);
        h.limit = t + 3000;
        h.Run(dialog);
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(Colour(frame, 552 + 10, 369 + 10), DialogSheetColours::kFrame & 0xFFFFFF);
        EXPECT_NEAR(static_cast<int>(Colour(frame, 100, 100) & 0xFF), 0x80, 2);
        for (auto& picture : pictures) picture->Release();
    }
}

}  // namespace
