// The message window's button bar on the real document with its parts
// picture: the button states, what the buttons do, the help balloon's place,
// the keyboard focus, the slide of the row, the scene skip's scratch slot and
// the page-voice helpers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/task.h"
#include "render/sprite.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/sprite_layer_map.h"
#include "script/document_code.h"
#include "script/flag.h"
#include "tests/ui/recording_channel.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/message_boxes.h"
#include "tests/ui/screen_harness.h"
#include "ui/mes_button.h"

namespace {

// Runs the real bar logic with the window's drawing hooks doing nothing, so no message window has
// to exist. Show and Hide only count their calls, which lets a test see that the settings button
// hid the window and showed it again. Close goes straight to ISelect::Close and skips whatever
// CMesButton adds to it.
class TestBar : public CMesButton {
public:
    void Close() override { ISelect::Close(); }
    void ApplyWindowColor() override {}
    void RefreshWindow() override {}
    void SetPartState(int32_t) override {}
    void Show() override { ++shown; }
    void Hide() override { ++hidden; }
    using CMesButton::PointerInDesign;

    // The tests reset these counters themselves before each DoButton case, because one bar serves
    // every case of a test.
    int shown = 0;
    int hidden = 0;
};

// The system screens as far as the bar reaches them: the quick save sets
// the flag a real one sets, the quick load restarts, confirmations answer
// yes.
class FakeScreens : public ISystemScreens {
public:
    // Records each page asked for and returns -1 without running any screen.
    int32_t RunScreen(int32_t page) override {
        pages.push_back(page);
        return -1;
    }
    void RefreshMessageWindow() override {}
    uint32_t HideWindows() override { return 0; }
    void ShowWindows(uint32_t) override {}
    // Writes 0 into the answer when there is one and reports 1; no dialog is shown.
    int32_t RunConfirmation(uint32_t, int32_t, int32_t* answer) override {
        if (answer != nullptr) *answer = 0;
        return 1;
    }
    // Counts every call, including failed ones, so a test can check that a save was attempted. On
    // success it sets byte flag 4009, the flag that the button-state cases show turns quick load
    // from state 3 to 0.
    bool QuickSave() override {
        ++saves;
        if (!saveWorks) return false;
        CVelmorDoc::GetInstance()->variables.byteFlags[4009] = 1;
        return true;
    }
    bool saveWorks = true;
    // Throws kDocRestore straight through DoButton. The quick-load test expects that throw to
    // reach it as a tagDOCUMENT_CODE.
    void QuickLoad() override {
        ++loads;
        throw kDocRestore;
    }
    std::vector<int32_t> pages;
    int saves = 0, loads = 0;
};

// Each test gets a started document with the bar's parts picture, sized flag stores and a bar
// whose parts are loaded. Reset puts every mode back off, because many tests loop over cases on
// the same bar.
class ButtonBar : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before Start so that LoadParts below can find the sheet.
        h.AddLayer("MESSAGE_P.AKB", FixtureSheet("MESSAGE_P.AKB"));
        h.AddScript("MAIN.MES", "end\n");  // where the way back to the title goes
        h.Start();
        // 5000 byte flags cover every index the tests touch: 3000 for the scene-skip marker and
        // 4007 to 4009 for the save and skip states.
        h.doc->variables.byteFlags.assign(5000, 0);
        h.doc->variables.wordFlags.assign(16, 0);
        h.doc->variables.flagBuffer.assign(21000, 0);
        h.doc->variables.values.assign(100, SCRIPT_VALUE());
        // Points saves into the test's temporary folder, so the scene-skip test can read back
        // exactly what was written there.
        h.doc->saveFolder = h.dir.Path();
        // One read-mark byte for the current message. SkippingReadPage sets it to 0x80 to mark the
        // page as read.
        h.doc->Manager().readText.assign(1, 0);
        bar = std::make_unique<TestBar>();
        // LoadParts reports success as 1. Without the parts, none of the button sprites or hot
        // spots used below exist.
        ASSERT_EQ(bar->LoadParts(), 1);
        Reset();
    }
    // The screens pointer is cleared because each FakeScreens is a local of its test and would
    // otherwise outlive it. The voice channels are dropped because PageVoiceHelpers hands
    // RecordingChannels to the document.
    void TearDown() override {
        bar.reset();
        Reset();
        CScreenManager::GetInstance()->SetScreens(nullptr);
        h.doc->sound.voice.clear();
    }
    // Every mode off, nothing saved or logged, saving allowed.
    void Reset() {
        FLAG_OBJECT& v = h.doc->variables;
        // Clears the save-present flags (4007 to 4009) and the scene-skip marker, so no case
        // inherits a save from an earlier one.
        std::fill(v.byteFlags.begin(), v.byteFlags.end(), 0);
        // With this bit set, saving is allowed. One case clears it to see the save button drawn as
        // disabled (3).
        v.SetSystemFlagBits(kSysFlagTitleAllowed);
        v.ClearSystemFlagBits(kSysFlagSkipKeysIgnored);
        // Extra input 1 is what the tests call fast-forward. It is static view state, so it has to
        // be zeroed between cases.
        GetViewObject()->SetExtraInput(0);
        // These are statics shared by every message window and survive from one case to the next
        // unless zeroed here.
        IMesWnd::skipMode = 0;
        IMesWnd::currentMessage = 0;
        h.doc->Manager().readText.assign(1, 0);
        h.doc->Manager().log.entries.clear();
        for (const char* key : {"/Config/AutoRead", "/Config/OneMes", "/Config/Voice/Loop",
                                "/Config/MesWnd/IsMove", "/Config/SceneSkip"})
            h.settings.Set(key, 0);
        // Help stays enabled by default; only one balloon case switches it off.
        h.settings.Set("/Config/MesHelp/Enable", 1);
    }

public:
    // One logged entry is enough to turn the backlog button (8) from disabled (3) to usable (0).
    void LogText() {
        auto entry = std::make_unique<LOG_ENTRY>();
        entry->replay = {1, 0};
        h.doc->Manager().log.entries.push_back(std::move(entry));
    }

    ScreenHarness h;
    std::unique_ptr<TestBar> bar;
};

using CaseSetup = std::function<void(ScreenHarness&, ButtonBar&)>;
// Fast-forward alone. The cases show that it disables saving, auto mode and voice loop, and draws
// skip-all as on.
void FastForward(ScreenHarness&, ButtonBar&) {
    GetViewObject()->SetExtraInput(1);
}
// Skip mode on a page marked as read. Skip mode on an unread page disables nothing, so the read
// mark is what matters.
void SkippingReadPage(ScreenHarness& h, ButtonBar&) {
    IMesWnd::skipMode = 1;
    h.doc->Manager().readText[0] = 0x80;
}

// States as the cases use them: 0 usable, 2 drawn on, 3 disabled. The second argument of
// GetButtonState lifts the fast-forward and skipping blocks from save and settings, but not from
// voice loop or quick save under byte flag 4007.
TEST_F(ButtonBar, ButtonStatesFollowTheModesAndTheSaves) {
    struct Case {
        const char* name;
        CaseSetup setup;
        int32_t id, ignore, state;
    };
    // Captures the flag number by value, so each case's setup sets its own flag later, when it
    // runs.
    auto byteFlag = [](uint32_t n) {
        return [n](ScreenHarness& s, ButtonBar&) { s.doc->variables.byteFlags[n] = 1; };
    };
    auto setting = [](const char* key) {
        return [key](ScreenHarness& s, ButtonBar&) { s.settings.Set(key, 1); };
    };
    const Case cases[] = {
        {"quick load without a quick save", nullptr, 3, 0, 3},
        {"quick load with one", byteFlag(4009), 3, 0, 0},
        {"load without a save", nullptr, 2, 0, 3},
        {"load with one", byteFlag(4008), 2, 0, 0},
        {"save while saving is not allowed",
         [](ScreenHarness& s, ButtonBar&) {
             s.doc->variables.ClearSystemFlagBits(kSysFlagTitleAllowed);
         },
         0, 0, 3},
        {"quick save while skipping is forced", byteFlag(4007), 1, 1, 3},
        {"fast-forward disables saving", FastForward, 0, 0, 3},
        {"unless the caller ignores it", FastForward, 0, 1, 0},
        {"fast-forward draws skip-all on", FastForward, 6, 0, 2},
        {"the hide button never changes", FastForward, 12, 0, 0},
        {"fast-forward disables auto", FastForward, 4, 0, 3},
        {"a fast-forward word read as absent leaves auto on",
         [](ScreenHarness& s, ButtonBar&) {
             GetViewObject()->SetExtraInput(1);
             s.doc->variables.SetSystemFlagBits(kSysFlagSkipKeysIgnored);
             s.settings.Set("/Config/AutoRead", 1);
         },
         4, 0, 2},
        {"fast-forward disables voice loop even when ignored", FastForward, 5, 1, 3},
        {"voice loop on", setting("/Config/Voice/Loop"), 5, 0, 2},
        {"skip read on", setting("/Config/OneMes"), 7, 0, 2},
        {"skipping a read page disables skip-all", SkippingReadPage, 6, 1, 3},
        {"skipping disables settings", SkippingReadPage, 9, 0, 3},
        {"unless ignored", SkippingReadPage, 9, 1, 0},
        {"skip mode on an unread page disables nothing",
         [](ScreenHarness&, ButtonBar&) { IMesWnd::skipMode = 1; }, 9, 0, 0},
        {"the backlog without text", nullptr, 8, 0, 3},
        {"the backlog with text", [](ScreenHarness&, ButtonBar& t) { t.LogText(); }, 8, 0, 0},
        {"the window area", nullptr, CMesButton::kWindowArea, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset comes first, so each case's state is its own setup on top of all modes off; a null
        // setup tests that baseline.
        Reset();
        if (c.setup) c.setup(h, *this);
        EXPECT_EQ(bar->GetButtonState(c.id, c.ignore), c.state);
    }
}

// DoButton takes the id by reference and rewrites it: -2 when the press advances the page, 100
// when the button is disabled, and otherwise the id itself, including ids outside the bar.
TEST_F(ButtonBar, ButtonsSwitchModesAndTellWhetherThePageAdvances) {
    struct Case {
        const char* name;
        CaseSetup setup;
        int32_t id, out;
        std::function<void(ScreenHarness&, TestBar&)> check;
    };
    const Case cases[] = {
        {"a disabled button reports 100", nullptr, 3, 100, nullptr},
        {"the backlog button without text is disabled", nullptr, 8, 100, nullptr},
        {"auto mode on advances the page", nullptr, 4, -2,
         [](ScreenHarness&, TestBar& b) {
             // Switching auto on also copies the mode into the bar's own autoModeCopy.
             EXPECT_TRUE(GetConfigAutoRead());
             EXPECT_EQ(b.autoModeCopy, 1);
         }},
        {"auto mode off advances too",
         [](ScreenHarness& s, ButtonBar&) { s.settings.Set("/Config/AutoRead", 1); }, 4, -2,
         [](ScreenHarness&, TestBar&) { EXPECT_FALSE(GetConfigAutoRead()); }},
        {"voice loop on switches auto off",
         [](ScreenHarness& s, ButtonBar& t) {
             s.settings.Set("/Config/AutoRead", 1);
             // The bar is shown first, because a hidden bar ignores voice loop, as a later case
             // shows.
             t.bar->ShowButtons(nullptr, 0);
         },
         5, 5,
         [](ScreenHarness&, TestBar&) {
             EXPECT_TRUE(GetConfigVoiceLoop());
             EXPECT_FALSE(GetConfigAutoRead());
         }},
        {"skip-all on advances the page", nullptr, 6, -2,
         [](ScreenHarness&, TestBar&) { EXPECT_EQ(GetViewObject()->GetExtraInput(0), 1u); }},
        {"skip-all off reports 6", FastForward, 6, 6,
         [](ScreenHarness&, TestBar&) { EXPECT_EQ(GetViewObject()->GetExtraInput(0), 0u); }},
        {"skip read on advances the page", nullptr, 7, -2,
         [](ScreenHarness&, TestBar&) {
             EXPECT_TRUE(GetConfigOneMes());
             EXPECT_EQ(IMesWnd::skipMode, 1);
         }},
        {"skip read off",
         [](ScreenHarness& s, ButtonBar&) {
             s.settings.Set("/Config/OneMes", 1);
             IMesWnd::skipMode = 1;
         },
         7, 7,
         [](ScreenHarness&, TestBar&) {
             EXPECT_FALSE(GetConfigOneMes());
             EXPECT_EQ(IMesWnd::skipMode, 0);
         }},
        {"lock toggles the window lock", nullptr, 13, 13,
         [](ScreenHarness&, TestBar&) { EXPECT_TRUE(GetConfigMesWndIsMove()); }},
        {"the hide button of a hidden bar does nothing",
         [](ScreenHarness&, ButtonBar& t) { t.bar->HideButtons(nullptr, 0); }, 12, 12, nullptr},
        {"voice loop of a hidden bar does nothing",
         [](ScreenHarness&, ButtonBar& t) { t.bar->HideButtons(nullptr, 0); }, 5, 5,
         [](ScreenHarness&, TestBar&) { EXPECT_FALSE(GetConfigVoiceLoop()); }},
        {"settings hide the window and show it again", nullptr, 9, 9,
         [](ScreenHarness&, TestBar& b) {
             EXPECT_EQ(b.hidden, 1);
             EXPECT_EQ(b.shown, 1);
         }},
        {"ids outside the buttons do nothing", nullptr, 300, 300, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // The bar is shared by all cases, so the Show and Hide counts are cleared for each press.
        bar->hidden = bar->shown = 0;
        if (c.setup) c.setup(h, *this);
        int32_t id = c.id;
        bar->DoButton(id, 0);
        EXPECT_EQ(id, c.out);
        if (c.check) c.check(h, *bar);
    }
}

TEST_F(ButtonBar, QuickSaveEnablesQuickLoadWhichRestarts) {
    FakeScreens screens;
    CScreenManager::GetInstance()->SetScreens(&screens);
    int32_t id = CMesButton::kButtonQuickLoad;
    // Before any quick save, flag 4009 is clear, so the id comes back as kButtonDisabled and
    // QuickLoad is never called.
    bar->DoButton(id, 0);
    EXPECT_EQ(id, CMesButton::kButtonDisabled);
    EXPECT_EQ(screens.loads, 0);

    id = CMesButton::kButtonQuickSave;
    // FakeScreens::QuickSave sets flag 4009, which is all that quick load needs to become usable.
    bar->DoButton(id, 0);
    EXPECT_EQ(screens.saves, 1);
    EXPECT_EQ(bar->GetButtonState(CMesButton::kButtonQuickLoad, 0), CMesButton::kStateNormal);

    id = CMesButton::kButtonQuickLoad;
    // The restart comes back as the document code thrown by QuickLoad, not as a rewritten id.
    EXPECT_THROW(bar->DoButton(id, 0), tagDOCUMENT_CODE);
    EXPECT_EQ(screens.loads, 1);
}

// The quick save's help ("クイックセーブします") reads as the save done: after a
// save that wrote nothing (and said so) it stays away while the pointer
// stays on the button; after one that worked it comes back as ever.
TEST_F(ButtonBar, AFailedQuickSaveShowsNoHelpWhileThePointerStaysOnIt) {
    FakeScreens screens;
    CScreenManager::GetInstance()->SetScreens(&screens);
    // The help text is set in the text layer (object 8 here).
    auto text = std::make_shared<CSpriteLayer>();
    text->Create(0, 0, 1920, 1080, -1);
    h.doc->SpriteLayers().Register(8, text);
    SetSystemInt(h.doc->variables, 53, 8);
    // The bar must be shown for hovering and its help balloon to work.
    bar->ShowButtons(nullptr, 0);
    CSprite* balloon = CMesButton::GetBalloonPart();
    ASSERT_NE(balloon, nullptr);
    // The quick-save button's centre (368, 1040) in the half-size window.
    auto pointAt = [this](int32_t x, int32_t y) {
        // PumpOnce lets the moved pointer reach the view before TrackHover reads it.
        h.MouseMove(x, y, h.now);
        h.PumpOnce();
    };
    // The saved pass runs first, so the failed pass starts from a bar whose balloon behaved
    // normally.
    for (bool works : {true, false}) {
        SCOPED_TRACE(works ? "saved" : "failed");
        screens.saveWorks = works;
        pointAt(184, 520);
        // With -1 as the previous hover, TrackHover returns the button under the pointer and shows
        // its help.
        int32_t hovered = bar->TrackHover(-1, 0);
        ASSERT_EQ(hovered, CMesButton::kButtonQuickSave);
        EXPECT_TRUE(balloon->IsVisible());
        int32_t id = hovered;
        bar->DoButton(id, 0);
        // Pressing the button hides the balloon in both passes; only the next hover pass tells the
        // two outcomes apart.
        EXPECT_FALSE(balloon->IsVisible());
        // The window's next pass, as after every button.
        hovered = bar->TrackHover(-1, 0);
        EXPECT_EQ(hovered, CMesButton::kButtonQuickSave);
        // After a failed save, the balloon stays hidden for as long as the pointer stays on the
        // button, even when TrackHover is called with the button as the previous hover.
        EXPECT_EQ(balloon->IsVisible(), works);
        hovered = bar->TrackHover(hovered, 0);
        EXPECT_EQ(balloon->IsVisible(), works);
        // Off the button and back: its help as ever.
        pointAt(20, 20);
        hovered = bar->TrackHover(hovered, 0);
        pointAt(184, 520);
        hovered = bar->TrackHover(hovered, 0);
        EXPECT_TRUE(balloon->IsVisible());
        // Hides the balloon (-1 hides it, as the hidden cases show), so each pass starts without
        // help on screen.
        bar->ShowButtonHelp(-1, 1);
    }
    // One save attempt per pass, counted whether it worked or not.
    EXPECT_EQ(screens.saves, 2);
}

// Back to title throws kDocBackToTitle and ends the bar with result 1 and advance code -1. Exit
// throws kDocEndProgram and leaves the bar running.
TEST_F(ButtonBar, BackToTitleEndsTheWindowExitPassesThrough) {
    struct Case {
        int32_t id;
        tagDOCUMENT_CODE code;
        int32_t running;
    };
    const Case cases[] = {{CMesButton::kButtonTitle, kDocBackToTitle, 0},
                          {CMesButton::kButtonExit, kDocEndProgram, 1}};
    FakeScreens screens;
    CScreenManager::GetInstance()->SetScreens(&screens);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Running and result are set again for each case, so the title case's changes cannot pass
        // unseen into the exit case.
        bar->running = 1;
        bar->result = SCRIPT_VALUE();
        int32_t id = c.id;
        bool thrown = false;
        try {
            bar->DoButton(id, 0);
        } catch (tagDOCUMENT_CODE code) {
            thrown = code == c.code;
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(bar->running, c.running);
        if (c.running == 0) {
            EXPECT_EQ(bar->result.integer, 1);
            EXPECT_EQ(bar->advanceCode, -1);
        }
    }
}

// Worked example for save: six wide characters give a text width of 156. The balloon is 156 + 60 =
// 216 wide, so x = 240 - 108 = 132. Its height is 26 + 60 = 86, so y = 1016 - 86 = 930.
TEST_F(ButtonBar, TheHelpBalloonStandsOverItsButton) {
    // The help text is set in the text layer (object 8 here) first.
    auto text = std::make_shared<CSpriteLayer>();
    text->Create(0, 0, 1920, 1080, -1);
    h.doc->SpriteLayers().Register(8, text);
    SetSystemInt(h.doc->variables, 53, 8);
    bar->ShowButtons(nullptr, 0);
    struct Case {
        int32_t id;
        int32_t x, y;
    };
    // One line of n wide characters is 26n wide and 26 high; the balloon is
    // centred over the button with its bottom on the button's top.
    const Case cases[] = {
        {CMesButton::kButtonSave, 176 + 64 - (6 * 26 + 60) / 2, 1016 - 26 - 60},
        {CMesButton::kButtonExit, 1584 + 64 - (9 * 26 + 60) / 2 - 30, 1016 - 26 - 60},
        // Two lines; the hide button's spot follows the window top (760).
        {CMesButton::kButtonHide, 1843 - 11 * 26 + 30, 760 + 34 - 52 - 60},
        {CMesButton::kButtonLock, 96 - 30, 1011 - 52 - 60},
    };
    CSprite* balloon = CMesButton::GetBalloonPart();
    ASSERT_NE(balloon, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Each call moves the one shared balloon; nothing is hidden between cases.
        bar->ShowButtonHelp(c.id, 1);
        EXPECT_TRUE(balloon->IsVisible());
        EXPECT_EQ(balloon->GetPosition().x, c.x);
        EXPECT_EQ(balloon->GetPosition().y, c.y);
    }
    // The text shows inside the balloon over the save button: white ink in
    // its 156 x 26 text box, none in the balloon's margin above it.
    bar->ShowButtonHelp(CMesButton::kButtonSave, 1);
    std::vector<uint32_t> frame = h.Frame();
    auto ink = [&](int32_t x0, int32_t y0, int32_t w, int32_t hh) {
        int n = 0;
        for (int32_t y = y0; y < y0 + hh; ++y)
            for (int32_t x = x0; x < x0 + w; ++x)
                if ((h.Pixel(frame, x, y) & 0xFF) > 0xC0) ++n;
        return n;
    };
    const POINT at = balloon->GetPosition();
    // The text box starts 30 in from the balloon's corner, which is why the margin band 8 to 28
    // down must stay free of ink.
    EXPECT_GT(ink(at.x + 30, at.y + 30, 156, 26), 100);
    EXPECT_EQ(ink(at.x + 30, at.y + 8, 156, 20), 0);
    // A choice sets its labels in rows of a short layer of its own: the help
    // text still shows.
    auto rows = std::make_shared<CSpriteLayer>();
    rows->Create(0, 0, 1920, 345, -1);
    h.doc->SpriteLayers().Register(10, rows);
    SetSystemInt(h.doc->variables, 53, 10);
    bar->ShowButtonHelp(CMesButton::kButtonSave, 1);
    frame = h.Frame();
    EXPECT_GT(ink(at.x + 30, at.y + 30, 156, 26), 100);

    // Each hidden case first shows the bar and the help for button 0, so the balloon is known to
    // be visible before the setup and the call hide it.
    struct Hidden {
        const char* name;
        int32_t id;
        std::function<void()> setup;
    };
    const Hidden hidden[] = {
        {"nothing under the pointer", -1, nullptr},
        {"the window area", CMesButton::kWindowArea, nullptr},
        {"a disabled button's report", CMesButton::kButtonDisabled, nullptr},
        {"help switched off", 0, [this] { h.settings.Set("/Config/MesHelp/Enable", 0); }},
        {"the bar hidden", 0, [this] { bar->HideButtons(nullptr, 0); }},
    };
    for (const Hidden& c : hidden) {
        SCOPED_TRACE(c.name);
        h.settings.Set("/Config/MesHelp/Enable", 1);
        bar->ShowButtons(nullptr, 0);
        bar->ShowButtonHelp(0, 1);
        ASSERT_TRUE(balloon->IsVisible());
        if (c.setup) c.setup();
        bar->ShowButtonHelp(c.id, 1);
        EXPECT_FALSE(balloon->IsVisible());
    }
}

// Ids as the cases use them: 12 hide, 13 lock, 0 save, 11 exit, 512 the window. The row wraps from
// lock to save and back, but stops with -1 at exit, hide and lock's left.
TEST_F(ButtonBar, KeyboardFocusWalksTheRowAndStopsAtItsEnds) {
    using Move = int32_t (CMesButton::*)(int32_t);
    struct Case {
        const char* name;
        Move move;
        int32_t from, to;
    };
    const Case cases[] = {
        {"hide from nothing", &CMesButton::FocusHideButton, -1, 12},
        {"hide from hide", &CMesButton::FocusHideButton, 12, -1},
        {"up from nothing", &CMesButton::FocusUp, -1, 12},
        {"up from hide", &CMesButton::FocusUp, 12, 11},
        {"up from the window", &CMesButton::FocusUp, 512, 11},
        {"up from a button", &CMesButton::FocusUp, 4, -1},
        {"left from the window", &CMesButton::FocusPrev, 512, 12},
        {"left of save is lock", &CMesButton::FocusPrev, 0, 13},
        {"left of lock is the end", &CMesButton::FocusPrev, 13, -1},
        {"left of load", &CMesButton::FocusPrev, 2, 1},
        {"right from nothing", &CMesButton::FocusNext, -1, 12},
        {"right of lock is save", &CMesButton::FocusNext, 13, 0},
        {"right of exit is the end", &CMesButton::FocusNext, 11, -1},
        {"right of hide is the end", &CMesButton::FocusNext, 12, -1},
        {"right of auto", &CMesButton::FocusNext, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls the focus method through the member pointer on the bar itself.
        EXPECT_EQ(((*bar).*(c.move))(c.from), c.to);
        if (c.to == -1) continue;
        // The pointer stands on the new button.
        h.Feed();
        int32_t x = 0, y = 0;
        ASSERT_TRUE(bar->PointerInDesign(x, y));
        // Finding the hot spot under the pointer proves that the focus and the pointer agree on
        // the same button.
        const HOTSPOT* spot = FindHotSpotAt(CMesButton::GetSharedHotSpots(), x, y);
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(static_cast<int32_t>(spot->id), c.to);
    }
}

TEST_F(ButtonBar, TheRowSlidesInAndOutOverTwelveFrames) {
    CAppTask tasks;
    CSprite* save = CMesButton::GetButtonPart(CMesButton::kButtonSave);
    CSprite* lock = CMesButton::GetButtonPart(CMesButton::kButtonLock);
    CSprite* hide = CMesButton::GetButtonPart(CMesButton::kButtonHide);
    // Each tick advances time by 16 ms and runs the tasks once. Six ticks land mid-slide, and
    // fourteen are past the end of the twelve frames.
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i) {
            h.now += 16;
            tasks.Run();
        }
    };
    {
        CSpriteAnime anime(&tasks, nullptr, nullptr);
        bar->ShowButtons(&anime, 0);
        anime.Start(0, 0, 0);
        tick(6);
        // Mid-slide, save sits between its start (1080) and its rest (1016) and is partly
        // transparent.
        EXPECT_GT(save->GetPosition().y, 1016);
        EXPECT_LT(save->GetPosition().y, 1080);
        EXPECT_GT(save->GetAlpha(), 0);
        EXPECT_LT(save->GetAlpha(), 255);
        EXPECT_TRUE(save->IsVisible());
        tick(8);
        EXPECT_EQ(save->GetPosition().y, 1016);
        EXPECT_EQ(lock->GetPosition().y, 1011);
        EXPECT_EQ(save->GetAlpha(), 255);
        EXPECT_FALSE(hide->IsVisible());  // the window shows it with itself
        EXPECT_FALSE(anime.IsRunning());
    }
    {
        // Hiding while fast-forward is on is left out when the caller asks.
        GetViewObject()->SetExtraInput(1);
        CSpriteAnime anime(&tasks, nullptr, nullptr);
        // The second argument asks for the skip under fast-forward, so no sprite is added to the
        // animation.
        bar->HideButtons(&anime, 1);
        EXPECT_TRUE(anime.GetSprites().empty());
        GetViewObject()->SetExtraInput(0);
    }
    {
        CSpriteAnime anime(&tasks, nullptr, nullptr);
        bar->HideButtons(&anime, 0);
        anime.Start(0, 0, 0);
        // The slide out ends at y 1080, fully transparent and hidden.
        tick(14);
        EXPECT_EQ(save->GetPosition().y, 1080);
        EXPECT_EQ(save->GetAlpha(), 0);
        EXPECT_FALSE(save->IsVisible());
    }
    // Without an animation the parts only change their visibility.
    bar->ShowButtons(nullptr, 0);
    EXPECT_TRUE(save->IsVisible());
    EXPECT_TRUE(hide->IsVisible());
}

// Four slots in four file forms, each with known contents. SceneSkip has to restart through its
// own scratch slot, remove that slot's files, switch scene skip and fast-forward off, and leave
// every one of these files as it was.
TEST_F(ButtonBar, SceneSkipRestartsThroughAScratchSlotLeavingTheSavesAlone) {
    // The auto saves and a quick save on disk, in both file sets.
    std::vector<std::string> saves;
    for (uint32_t slot : {101u, 121u, 200u, 201u})
        for (const char* form : {"FLAG%03u", "SaveData%03u.dat", "thm%03u", "SP_FLAG%03u"})
            saves.push_back(MakeFormattedString(form, slot).Str());
    for (const std::string& name : saves) h.dir.Write(name, "kept " + name);
    h.settings.Set("/Config/SceneSkip", 1);
    GetViewObject()->SetExtraInput(1);
    // A marker that only survives if the state is saved to the scratch slot and read back during
    // the restart.
    h.doc->variables.byteFlags[3000] = 7;

    // The restart comes back as a document code.
    EXPECT_THROW(bar->SceneSkip(), tagDOCUMENT_CODE);
    for (const std::string& name : saves) EXPECT_EQ(h.dir.Read(name), "kept " + name) << name;
    for (const char* form : {"FLAG%03u", "SaveData%03u.dat"})
        EXPECT_FALSE(plat::PathExists(
            h.dir.File(MakeFormattedString(form, CMesButton::kSceneSkipSlot).Str())));
    EXPECT_FALSE(GetConfigSceneSkip());
    EXPECT_EQ(GetViewObject()->GetExtraInput(0), 0u);
    EXPECT_EQ(h.doc->variables.byteFlags[3000], 7);  // read back from the scratch slot
}

TEST_F(ButtonBar, ASceneSkipThatCannotSaveShowsThePageInstead) {
    std::vector<std::string> messages;
    // The route lambda captures nothing, so it reaches the vector through this static pointer.
    static std::vector<std::string>* sink;
    sink = &messages;
    SetMessageBoxRoute([](uint32_t, const CStringUTF8& text) {
        sink->push_back(text.Str());
        return 0;
    });
    // A folder that does not exist, so the scratch save cannot be written.
    h.doc->saveFolder = h.dir.File("missing/");
    h.doc->variables.byteFlags[3000] = 7;
    EXPECT_NO_THROW(bar->SceneSkip());
    // The route is cleared at once, so no later message goes through a pointer to this test's
    // local vector.
    SetMessageBoxRoute(nullptr);
    EXPECT_FALSE(messages.empty());
    EXPECT_EQ(h.doc->variables.byteFlags[3000], 7);
    // After the failed save, the saving-state bit is left clear rather than stuck on.
    EXPECT_EQ(h.doc->variables.SystemFlags() & kSysFlagSavingState, 0u);
}

TEST_F(ButtonBar, PageVoiceHelpers) {
    // The document owns the channels; the raw pointers stay valid until TearDown clears the voice
    // list.
    std::vector<RecordingChannel*> channels;
    for (int i = 0; i < 2; ++i) {
        auto channel = std::make_unique<RecordingChannel>();
        channels.push_back(channel.get());
        h.doc->sound.voice.push_back(std::move(channel));
    }
    h.settings.Set("/Config/Voice/Enable", 1);
    // The page voice of another channel plays, fast-forward or not.
    GetViewObject()->SetExtraInput(1);
    channels[1]->Reserve("A0001.ogg");
    // Plays only the reserved voice of the channel given, and marks the page voice as playing.
    bar->PlayPageVoice(1);
    EXPECT_EQ(bar->pageVoiceFlag, 1);
    EXPECT_EQ(channels[1]->played, std::vector<std::string>{"A0001.ogg"});
    EXPECT_TRUE(channels[0]->played.empty());

    struct Case {
        const char* name;
        int32_t channel, force;
        bool clickEnd;
        bool firstPending, stopped;
    };
    const Case cases[] = {
        {"a click leaves the voice playing", 1, 0, false, false, false},
        {"unless stopping on a click", 1, 0, true, true, true},
        {"forced", 1, 1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from both channels playing, each with a fresh reservation and no
        // recorded volumes.
        for (RecordingChannel* ch : channels) {
            ch->Reserve("B0001.ogg");
            ch->playing = true;
            ch->stopped = false;
            ch->volumes.clear();
        }
        // With this setting on, a click stop that is not forced stops the voice, as the second
        // case shows.
        h.settings.Set("/Config/Voice/CickEnd", c.clickEnd ? 1 : 0);
        bar->StopPageVoice(c.channel, c.force);
        // Without a stop only channel 0 loses its reservation.
        EXPECT_EQ(channels[0]->HasPending(), c.firstPending);
        EXPECT_EQ(channels[1]->stopped, c.stopped);
        EXPECT_EQ(channels[1]->playing, !c.stopped);
        if (c.stopped) {
            // A stop first sets channel 1's volume to -10000.
            EXPECT_EQ(channels[1]->volumes.front(), -10000);
        }
    }
}

}  // namespace

namespace {

// A parts sheet that names itself as its base is told with the
// read-failure message that any unreadable picture gets; the window cannot
// be made without it.
TEST(ButtonBarParts, ASheetThatIsItsOwnBaseIsToldAsUnreadable) {
    ScreenHarness h;
    AkbPicture self = AkbPicture::Full(4, 4, std::vector<uint32_t>(16, 0xFF204080));
    // The sheet names its own file as its base picture.
    self.baseName = "message_p.akb";
    h.AddLayer("MESSAGE_P.AKB", self.Build());
    MessageBoxes boxes;
    // Start fails with CExecException after exactly one message box, which names the file as
    // unreadable.
    EXPECT_THROW(h.Start(), CExecException);
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{"ファイルの読み込みに失敗しました\nmessage_p.akb"});
}

}  // namespace
