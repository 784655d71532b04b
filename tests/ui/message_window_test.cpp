// The message window run modally on the real document over a page that the
// interpreter drew: the reveal and its timing, completing the page, the
// prompt, auto mode, the skip modes, the page voice, dragging the window and
// the right-click actions. The clock is the harness's: 1 ms a pump pass.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/screen_manager.h"
#include "core/config.h"
#include "media/wave_manager.h"
#include "script/document_code.h"
#include "script/lib/func_onemes.h"
#include "script/log_buffer.h"
#include "script/script_manager.h"
#include "tests/ui/recording_channel.h"
#include "tests/ui/screen_harness.h"
#include "ui/message_window.h"

namespace {

// The window as the tests watch it: when each character was revealed.
class WatchedWindow : public CMesWnd {
public:
    void Update() override {
        const int32_t before = charIndex;
        CMesWnd::Update();
        if (charIndex != before && charIndex > 0) reveals.push_back(plat::TimeGetTime());
        if (onUpdate) onUpdate();
    }
    // Milliseconds between successive reveals.
    std::vector<uint32_t> Gaps() const {
        std::vector<uint32_t> gaps;
        for (size_t i = 1; i < reveals.size(); ++i) gaps.push_back(reveals[i] - reveals[i - 1]);
        return gaps;
    }
    std::vector<uint32_t> reveals;
    std::function<void()> onUpdate;
};

// The screens the manager runs: records the pages asked for.
class RecordingScreens : public ISystemScreens {
public:
    int32_t RunScreen(int32_t page) override {
        pages.push_back(page);
        return -1;
    }
    void RefreshMessageWindow() override {}
    uint32_t HideWindows() override { return 0; }
    void ShowWindows(uint32_t) override {}
    int32_t RunConfirmation(uint32_t, int32_t, int32_t* answer) override {
        if (answer != nullptr) *answer = 0;
        return 1;
    }
    std::vector<int32_t> pages;
};

// Window pixels (half the design screen): a point on the window on no
// button, and one above the window.
constexpr int32_t kOnWindowX = 480, kOnWindowY = 440;
constexpr int32_t kAboveX = 480, kAboveY = 100;
// Where the text of a fresh page lies on the design screen with the window
// at its default top (760): 36-pixel cells from 220, 120 into the window.
constexpr int32_t kCellLeft = 220, kCellTop = 760 + 120, kCell = 36, kLine = 48;

class MessageWindow : public ::testing::Test {
protected:
    // Draws one page the way a game script does: the text layer (object 8),
    // the style, the window's text box, the text, the speaker, the end of
    // the message.
    void StartWithPage(const std::string& text, const std::string& speaker = "",
                       const std::string& before = "") {
        std::string script =
            before +
            "read sys 55\npush 128\nbor\nstore sys 55\n"  // record the backlog
            "push 8\npush 0\nlib 22\n"                    // eight entries
            "push 0\npush -1\npush 280\npush 1920\npush 8\npush 0\nlib 19\n"
            "push 36\nstore sys 30\npush 48\nstore sys 31\npush 32\nstore sys 34\npush 32\n"
            "store sys 35\n"
            "push 16777215\nstore sys 33\npush 0\nstore sys 32\n"
            "push 32\npush 32\npush 0\nlib 10\n"
            "push 1\nlib 2\n";
        script += "utext \"" + text + "\"\n";
        if (!speaker.empty()) script += "push \"" + speaker + "\"\npush 7\nlib 29\n";
        script += "push 3\nlib 22\nend\n";
        h.step = 1;
        h.Start(script);
        h.RunScript();
        h.doc->Manager().readText.assign(1, 0);  // eight messages, none read
        h.doc->variables.byteFlags.resize(5000);
        IMesWnd::skipMode = 0;
        CMesWnd::pageHasVoice = 0;
        ASSERT_EQ(w.LoadParts(), 1);
        w.RefreshButtons(0);
    }
    void TearDown() override {
        IMesWnd::skipMode = 0;
        GetViewObject()->SetExtraInput(0);
        if (h.doc != nullptr) h.doc->sound.voice.clear();
        CScreenManager::GetInstance()->SetScreens(nullptr);
    }
    // Shows the window and runs one page (in page mode `mode`: 1 continues
    // the next page where this one ends); the clock when it returned.
    uint32_t RunPage(uint32_t limitAfter = 5000, int32_t mode = 0) {
        w.Show();
        start = h.now;
        h.limit = start + limitAfter;
        h.Feed();
        SCRIPT_VALUE out;
        w.RunModal(out, mode, 0);
        return h.now;
    }
    // Runs a script of the archive as a load does: the running scripts
    // replaced by it, from its start.
    void RunScriptFile(const char* name) {
        h.doc->StartScript(h.doc->OpenScriptArchive(name));
        h.RunScript();
    }
    // Bright pixels in a cell of a frame: the white text.
    int Ink(const std::vector<uint32_t>& frame, int x, int y, int width, int height) {
        int n = 0;
        for (int j = y; j < y + height; ++j)
            for (int i = x; i < x + width; ++i) {
                const uint32_t p = h.Pixel(frame, i, j);
                n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
            }
        return n;
    }
    int CellInk(const std::vector<uint32_t>& frame, int column) {
        return Ink(frame, kCellLeft + column * kCell, kCellTop, kCell, kLine);
    }

    ScreenHarness h;
    WatchedWindow w;
    uint32_t start = 0;
};

TEST_F(MessageWindow, CharactersComeAtTheIntervalWithAPauseAfterPunctuation) {
    struct Case {
        const char* name;
        int speed, pauseOn;
        std::vector<uint32_t> gaps;
    };
    // "あいう。えおか": the last character comes with the one before it, when
    // the page is completed.
    const Case cases[] = {
        {"default speed: 29 ms, not 30", 80, 1, {29, 29, 29, 329, 29}},
        {"no pause after punctuation", 80, 0, {29, 29, 29, 29, 29}},
        {"slowest: 150 ms", 0, 1, {150, 150, 150, 450, 150}},
        {"fastest: the page at once", 100, 1, {}},
    };
    StartWithPage("あいう。えおか");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.settings.Set("/Config/MesWnd/Speed", c.speed);
        h.settings.Set("/Config/MesWnd/KutoutenWait", c.pauseOn);
        w.reveals.clear();
        h.Click(kAboveX, kAboveY, h.now + 1500);
        RunPage();
        EXPECT_EQ(w.Gaps(), c.gaps);
        EXPECT_EQ(w.displaying, 0);
        EXPECT_EQ(w.running, 0);
        // The page ends on the click, not before.
        EXPECT_GE(h.now, start + 1500);
    }
}

TEST_F(MessageWindow, AClickCompletesThePageThenThePromptWaitsForTheNext) {
    StartWithPage("あいうえおかきくけこ", "真琴");
    std::vector<uint32_t> midway, completed;
    int promptMidway = -1;
    h.At(100, [&] { midway = h.Frame(); });
    h.Click(kOnWindowX, kOnWindowY, 150);
    h.At(600, [&] {
        completed = h.Frame();
        promptMidway = w.promptRunning;
    });
    h.Click(kAboveX, kAboveY, 1500);
    const uint32_t end = RunPage();
    ASSERT_FALSE(midway.empty());
    ASSERT_FALSE(completed.empty());
    // Midway the first characters are there and the last ones not yet.
    EXPECT_GT(CellInk(midway, 0), 20);
    EXPECT_EQ(CellInk(midway, 9), 0);
    // The click shows the rest and starts the prompt; the page stays.
    for (int column = 0; column < 10; ++column) EXPECT_GT(CellInk(completed, column), 20) << column;
    EXPECT_EQ(promptMidway, 1);
    EXPECT_GE(end, 1500u);
    // The name plate: the speaker's name above the text.
    EXPECT_GT(Ink(completed, 220, 760 + 80, 120, 40), 20);
    // The page was read; the prompt is gone with the window's page.
    EXPECT_EQ(CFuncOneMes(*h.doc).IsRead(0), 1);
    EXPECT_EQ(w.promptRunning, 0);
}

// An English page half revealed: the characters revealed show whole, the
// tails of g, y, p, q and j drawn under their line included, as they show
// once the page is completed; the characters still to come show nothing.
TEST_F(MessageWindow, AHalfRevealedEnglishPageShowsTheTailsOfItsCharacters) {
    h.settings.Set("/Config/Language", 0);
    StartWithPage("gypqjgypqj");
    constexpr int32_t kHalf = kCell / 2, kRevealed = 5;
    std::vector<uint32_t> midway, completed;
    w.onUpdate = [&] {
        if (midway.empty() && w.charIndex == kRevealed) midway = h.Frame();
    };
    h.At(1000, [&] { completed = h.Frame(); });
    h.Click(kAboveX, kAboveY, 1500);
    RunPage();
    ASSERT_FALSE(midway.empty());
    ASSERT_FALSE(completed.empty());
    // The rows under the line's band, below the characters revealed and
    // below those to come.
    const int32_t under = kCellTop + kLine;
    const int32_t revealedLeft = kCellLeft, comingLeft = kCellLeft + kRevealed * kHalf;
    const int tails = Ink(completed, revealedLeft, under, kRevealed * kHalf, 16);
    EXPECT_GT(tails, 20);
    EXPECT_EQ(Ink(midway, revealedLeft, under, kRevealed * kHalf, 16), tails);
    EXPECT_GT(Ink(completed, comingLeft, under, kRevealed * kHalf, 16), 20);
    EXPECT_EQ(Ink(midway, comingLeft, kCellTop, kRevealed * kHalf, kLine + 16), 0);
}

// An English name on the plate with g, y, p, q and j draws under the plate's
// line, into the band of the page's first line. Midway through the page the
// band shows what the name drew there as the completed page does, and the
// rest of it as the same page without a name does.
TEST_F(MessageWindow, AnEnglishNameShowsItsTailsWhileThePageIsRevealed) {
    h.settings.Set("/Config/Language", 0);
    const char* const kText = "gypqjgypqj";
    constexpr int32_t kRevealed = 3;
    // Runs the page: the frame with three characters revealed, and the
    // completed one.
    auto run = [&](std::vector<uint32_t>& midway, std::vector<uint32_t>& completed) {
        w.onUpdate = [&] {
            if (midway.empty() && w.charIndex == kRevealed) midway = h.Frame();
        };
        h.At(h.now + 1000, [&] { completed = h.Frame(); });
        h.Click(kAboveX, kAboveY, h.now + 1500);
        RunPage();
        w.onUpdate = nullptr;
        ASSERT_FALSE(midway.empty());
        ASSERT_FALSE(completed.empty());
    };
    // The same page without a name, drawn as a load draws its page.
    h.AddScript("PLAIN.MES", std::string("read sys 55\npush 128\nbor\nstore sys 55\n"
                                         "push 220\nstore sys 50\npush 120\nstore sys 51\n"
                                         "utext \"") +
                                 kText + "\"\npush 3\nlib 22\nend\n");
    std::vector<uint32_t> named, namedDone, plain, plainDone;
    StartWithPage(kText, "Gypsy Jay");
    run(named, namedDone);
    h.doc->Manager().log.Forget();
    w.ForgetPage();
    RunScriptFile("PLAIN.MES");
    run(plain, plainDone);

    // The first line's band with the rows its tails reach, under the name
    // and the line's characters.
    int byName = 0;
    for (int y = kCellTop; y < kCellTop + kLine + 16; ++y)
        for (int x = kCellLeft; x < kCellLeft + 400; ++x) {
            const bool drawnByName = h.Pixel(namedDone, x, y) != h.Pixel(plainDone, x, y);
            byName += drawnByName;
            ASSERT_EQ(h.Pixel(named, x, y), h.Pixel(drawnByName ? namedDone : plain, x, y))
                << x << ", " << y;
        }
    EXPECT_GT(byName, 20);
}

// A narration page shows the window's panel where a spoken page's name goes:
// no plate waits there empty. Along the name's line the frame looks as it
// does further right, where nothing is ever drawn.
TEST_F(MessageWindow, ANarrationPageShowsNoEmptyNamePlate) {
    StartWithPage("あいう");
    std::vector<uint32_t> frame;
    h.At(300, [&] { frame = h.Frame(); });
    h.Click(kAboveX, kAboveY, 400);
    h.Click(kAboveX, kAboveY, 600);
    RunPage();
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(Ink(frame, 220, 760 + 80, 400, 40), 0);
    for (int y = 760 + 72; y < 760 + 120; y += 4)
        for (int x = 200; x < 700; x += 50)
            EXPECT_EQ(h.Pixel(frame, x, y), h.Pixel(frame, 1300, y)) << x << ", " << y;
}

// A pass that takes longer than a click (a busy main thread) gets the
// press and the release together: the click is still taken, midway through
// the reveal (the page completes) and at the prompt (the page ends).
TEST_F(MessageWindow, AClickPressedAndReleasedInOnePassIsTaken) {
    StartWithPage("あいうえおかきくけこ");
    int32_t displayingAfterClick = -1;
    h.Click(kAboveX, kAboveY, 100, 1, 0);
    h.At(140, [&] { displayingAfterClick = w.displaying; });
    h.Click(kAboveX, kAboveY, 1500, 1, 0);
    const uint32_t end = RunPage();
    EXPECT_EQ(displayingAfterClick, 0);  // completed by the first click
    EXPECT_EQ(w.running, 0);
    EXPECT_GE(end, 1500u);
    EXPECT_LT(end, 1600u);  // ended by the second
}

// Return pressed twice between two passes of the window's loop (a busy main
// thread): each press is taken, the first completing the page and the
// second ending it.
TEST_F(MessageWindow, TwoKeyPressesBetweenTwoPassesCompleteThePageThenEndIt) {
    StartWithPage("あいうえおかきくけこ");
    for (int i = 0; i < 2; ++i) {
        h.KeyDown(plat::VK_RETURN, 100);
        h.KeyUp(plat::VK_RETURN, 100);
    }
    const uint32_t end = RunPage();
    EXPECT_EQ(w.running, 0);
    EXPECT_LT(end, 300u);
}

// A click on a bar button followed by a move away, all taken late in one
// pass: the button under the click acts (auto mode goes on), not the page
// under the pointer's later place.
TEST_F(MessageWindow, AClickTakenLateActsWhereItWasMade) {
    StartWithPage("あいう");
    constexpr int32_t kAutoX = 376, kAutoY = 520;  // the auto button, window pixels
    h.MouseMove(kAutoX, kAutoY, 900);
    h.MouseButton(kAutoX, kAutoY, 1000, true);
    h.MouseButton(kAutoX, kAutoY, 1000, false);
    h.MouseMove(kAboveX, kAboveY, 1000);
    RunPage();
    EXPECT_TRUE(GetConfigAutoRead());
    EXPECT_EQ(w.running, 0);
}

TEST_F(MessageWindow, AutoModeWaitsByThePageLength) {
    struct Formula {
        int32_t count;
        float speed;
        uint32_t wait;
    };
    const Formula formulas[] = {
        {11, 1.0f, 0}, {11, 0.0f, 1750}, {1, 0.5f, 500}, {2, 0.5f, 500}, {3, 0.5f, 625},
    };
    for (const Formula& f : formulas) EXPECT_EQ(CMesWnd::AutoWait(f.count, f.speed), f.wait);

    StartWithPage("あいう");
    struct Case {
        int speed;
        uint32_t after;  // from the page's opening to its end
    };
    for (const Case& c : {Case{50, 625}, Case{100, 29}}) {
        SCOPED_TRACE(c.speed);
        h.settings.Set("/Config/AutoRead", 1);
        h.settings.Set("/Config/AutoMesSpeed", c.speed);
        w.reveals.clear();
        const uint32_t end = RunPage();
        ASSERT_FALSE(w.reveals.empty());
        // The deadline counts from the first character.
        const uint32_t opened = w.reveals.front();
        EXPECT_GE(end - opened, c.after);
        EXPECT_LT(end - opened, c.after + 40);
    }
    h.settings.Set("/Config/AutoRead", 0);
}

// The loop's idle wait blocks until input or for about a frame: a page at
// rest passes about once a frame instead of every millisecond, while the
// reveal, a click and auto mode keep the times they have with the loop
// passing every millisecond.
TEST_F(MessageWindow, TheIdleWaitKeepsTheTimesWhileThePageRests) {
    StartWithPage("あいう。えおか");
    struct Run {
        std::vector<uint32_t> gaps;
        uint32_t ended = 0;  // from the page's first character
        uint32_t passes = 0;
    };
    // The reveal (29 ms a character, 300 ms more after 。), then the page
    // rests until a click 1.5 s after it opened, or auto mode ends it.
    auto run = [&](bool blocking, bool autoMode) {
        h.blockingWaits = blocking;
        h.settings.Set("/Config/AutoRead", autoMode ? 1 : 0);
        h.settings.Set("/Config/AutoMesSpeed", 0);
        if (!autoMode) h.Click(kAboveX, kAboveY, h.now + 1500);
        w.reveals.clear();
        const uint32_t passes = h.passes;
        const uint32_t end = RunPage();
        h.now += 100;
        EXPECT_FALSE(w.reveals.empty());
        return Run{w.Gaps(), end - (w.reveals.empty() ? 0 : w.reveals.front()), h.passes - passes};
    };
    for (bool autoMode : {false, true}) {
        SCOPED_TRACE(autoMode ? "auto mode" : "click");
        const Run polling = run(false, autoMode);
        const Run blocking = run(true, autoMode);
        EXPECT_EQ(blocking.gaps, polling.gaps);
        EXPECT_EQ(blocking.gaps, (std::vector<uint32_t>{29, 29, 29, 329, 29}));
        EXPECT_GE(blocking.ended, polling.ended);
        EXPECT_LE(blocking.ended, polling.ended + 1) << "ended on time";
        // About a pass a frame (16 ms) while the page rests, against one a
        // millisecond.
        EXPECT_GT(polling.passes, 1000u);
        EXPECT_LT(blocking.passes, polling.passes / 8);
    }
    h.settings.Set("/Config/AutoRead", 0);
}

// A texture sprite of the script's (library 19, kind 1) lies under the
// window when its priority is below the window's parts and over it when it
// is above them: the window's parts are texture sprites too, drawn by
// priority among the script's.
TEST_F(MessageWindow, AScriptsTextureSpriteStaysAtItsPlaceAmongTheWindowsParts) {
    // Sprite 20: a red texture sprite over the whole screen, shown.
    StartWithPage("あいうえお", "",
                  "push 1\npush 10\npush 1080\npush 1920\npush 20\npush 0\nlib 19\n"
                  "push 1\npush -65536\npush 20\npush 1080\npush 1920\npush 0\npush 0\n"
                  "push 6\nlib 19\npush 20\npush 10\nlib 19\n");
    CSpriteLayer* red = h.doc->SpriteLayers().Find(20);
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(red->GetKind(), kLayerTexture);
    struct Case {
        int32_t priority;
        bool textShows;
    };
    for (const Case& c : {Case{10, true}, Case{39, false}, Case{50, false}}) {
        SCOPED_TRACE(c.priority);
        {
            CLockGuard render(RenderLock);
            red->SetPriority(c.priority);
        }
        std::vector<uint32_t> frame;
        h.At(h.now + 600, [&] { frame = h.Frame(); });
        h.Click(kAboveX, kAboveY, h.now + 800);
        h.settings.Set("/Config/MesWnd/Speed", 100);
        RunPage();
        ASSERT_FALSE(frame.empty());
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(CellInk(frame, column) > 20, c.textShows) << column;
        // The window's frame tints the red under it; over it the red is whole.
        const uint32_t below = h.Pixel(frame, 1500, 760 + 150) & 0xFFFFFF;
        EXPECT_EQ(below == 0xFF0000u, !c.textShows) << std::hex << below;
        h.now += 100;
    }
}

TEST_F(MessageWindow, SkipReadPassesReadPagesAndSkipAllEveryPage) {
    struct Case {
        const char* name;
        int oneMes, allSkip;
        bool read, fastForward, skipped;
    };
    const Case cases[] = {
        {"skip read over a read page", 1, 0, true, false, true},
        {"skip read stops at an unread page", 1, 0, false, false, false},
        {"skip read with every page skippable", 1, 1, false, false, true},
        {"skip read and unread", 0, 0, false, true, true},
        {"no skip mode", 0, 0, true, false, false},
    };
    StartWithPage("あいうえお");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.settings.Set("/Config/OneMes", c.oneMes);
        h.settings.Set("/Config/AllSkip", c.allSkip);
        h.doc->Manager().readText[0] = c.read ? 0x80 : 0;
        GetViewObject()->SetExtraInput(c.fastForward ? 1 : 0);
        if (!c.skipped) h.Click(kAboveX, kAboveY, h.now + 1000);
        const uint32_t end = RunPage(1500);
        EXPECT_EQ(end - start < 900, c.skipped);
        // A skipped page is shown whole, never half.
        EXPECT_EQ(w.displaying, 0);
        GetViewObject()->SetExtraInput(0);
        h.now += 100;
    }
    h.settings.Set("/Config/OneMes", 0);
}

// Which mode a cancel (right click, Escape) and a left click end on a page.
// A cancel ends skip read where it passes the page, and auto mode; on a page
// that skip read stops at (unread) it does its usual action (here: hide the
// window) and skip read stays. Skip all stays on a cancel and ends on a
// left click, as auto mode does.
TEST_F(MessageWindow, WhatACancelAndAClickEndOnAPage) {
    enum Input { kRight, kEscape, kLeft };
    struct Case {
        const char* name;
        int oneMes;
        bool read;
        uint32_t skipAll;
        int autoRead;
        Input input;
        int oneMesAfter;
        uint32_t skipAllAfter;
        int autoAfter;
        bool shown;
    };
    const Case cases[] = {
        {"skip read passing, right click", 1, true, 0, 0, kRight, 0, 0, 0, true},
        {"skip read passing, Escape", 1, true, 0, 0, kEscape, 0, 0, 0, true},
        {"skip read at an unread page, right click", 1, false, 0, 0, kRight, 1, 0, 0, false},
        {"skip read passing, left click", 1, true, 0, 0, kLeft, 1, 0, 0, true},
        {"skip all, right click", 0, false, 1, 0, kRight, 0, 1, 0, true},
        {"skip all, Escape", 0, false, 1, 0, kEscape, 0, 1, 0, true},
        {"skip all, left click", 0, false, 1, 0, kLeft, 0, 0, 0, true},
        {"auto, right click", 0, false, 0, 1, kRight, 0, 0, 0, true},
        {"auto, left click", 0, false, 0, 1, kLeft, 0, 0, 0, true},
        {"skip read passing and auto, right click", 1, true, 0, 1, kRight, 0, 0, 1, true},
    };
    StartWithPage("あいう");
    h.settings.Set("/Config/System", 0);
    h.settings.Set("/Config/AutoMesSpeed", 0);  // no auto advance within the case
    h.settings.Set("/Config/OneMesSpeed", 0);   // skip read ends a page after 500 ms
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.settings.Set("/Config/OneMes", c.oneMes);
        h.settings.Set("/Config/AutoRead", c.autoRead);
        h.doc->Manager().readText[0] = c.read ? 0x80 : 0;
        GetViewObject()->SetExtraInput(c.skipAll);
        // Skip all ends the page in its first pass: the input comes in the
        // pump pass before it. Other pages first wait for the inputs held
        // at their opening to be let go.
        const uint32_t at = c.skipAll != 0 ? h.now : h.now + 100;
        if (c.input == kEscape) {
            h.KeyDown(plat::VK_ESCAPE, at);
            h.KeyUp(plat::VK_ESCAPE, at + 50);
        } else {
            h.Click(kAboveX, kAboveY, at, c.input == kRight ? 3 : 1, 0);
        }
        RunPage(400);
        EXPECT_EQ(GetConfigOneMes() ? 1 : 0, c.oneMesAfter);
        EXPECT_EQ(GetViewObject()->GetExtraInput(0), c.skipAllAfter);
        EXPECT_EQ(GetConfigAutoRead() ? 1 : 0, c.autoAfter);
        EXPECT_EQ(w.GetState() != 0, c.shown);
        GetViewObject()->SetExtraInput(0);
        h.now += 1100;  // the click is forgotten
        h.Feed();
        h.mouse.ClearClicks();
    }
    h.settings.Set("/Config/OneMes", 0);
    h.settings.Set("/Config/AutoRead", 0);
}

TEST_F(MessageWindow, ThePageVoiceWaitsLoopsAndStopsOnTheClick) {
    StartWithPage("あいう");
    struct Case {
        const char* name;
        int autoRead, loop, clickEnd;
        uint32_t silentAt;  // the voice ends then (0: never)
        size_t plays;
        bool stopped;
        uint32_t endsAfter;    // the page ends at or after this, from the start
        uint32_t mutedAt = 0;  // the player mutes its speaker then (0: never)
        bool voiceWait = false;
    };
    const Case cases[] = {
        // Without the voice wait the page turns when its voice ends; with
        // it, after the voice and the auto wait (625 ms for three
        // characters). Either way the page is revealed a character at a
        // time.
        {"auto mode waits for the voice", 1, 0, 0, 1500, 1, false, 1500},
        {"auto mode with the voice wait", 1, 0, 0, 300, 1, false, 625, 0, true},
        {"the voice loop plays it again", 0, 1, 0, 300, 2, false, 2000},
        {"a click stops it", 0, 0, 1, 0, 1, true, 2000},
        {"a click leaves it playing", 0, 0, 0, 0, 1, false, 2000},
        {"muting its speaker stops it", 0, 0, 0, 0, 1, true, 2000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.doc->sound.voice.clear();
        auto channel = std::make_unique<RecordingChannel>();
        RecordingChannel* ch = channel.get();
        h.doc->sound.voice.push_back(std::move(channel));
        ch->Reserve("A0001.ogg");
        h.settings.Set("/Config/AutoRead", c.autoRead);
        h.settings.Set("/Config/Voice/Loop", c.loop);
        h.settings.Set("/Config/Voice/CickEnd", c.clickEnd);
        const uint32_t base = h.now;
        h.settings.Set("/Config/CharVoice/00/Enable", 1);
        h.settings.Set("/Config/AutoVoiceWait", c.voiceWait ? 1 : 0);
        w.reveals.clear();
        // The page drawn afresh: the last page's end cleared the text layer.
        SetSystemInt(h.doc->variables, kSysPenX, kCellLeft);
        SetSystemInt(h.doc->variables, kSysPenY, 120);
        h.doc->DrawTextAtPen("あいう", false);
        // The screen when the first character has come.
        std::vector<uint32_t> first;
        w.onUpdate = [&] {
            if (first.empty() && !w.reveals.empty()) first = h.Frame();
        };
        if (c.silentAt != 0) h.At(base + c.silentAt, [ch] { ch->playing = false; });
        if (c.mutedAt != 0)
            h.At(base + c.mutedAt, [this] { h.settings.Set("/Config/CharVoice/00/Enable", 0); });
        if (c.autoRead == 0) h.Click(kAboveX, kAboveY, base + 2000);
        RunPage();
        EXPECT_EQ(ch->played.size(), c.plays);
        EXPECT_EQ(ch->stopped, c.stopped);
        w.onUpdate = nullptr;
        if (c.autoRead != 0) {
            EXPECT_EQ(w.Gaps(), std::vector<uint32_t>{29});
            ASSERT_FALSE(first.empty());
            EXPECT_GT(CellInk(first, 0), 0);
            EXPECT_EQ(CellInk(first, 2), 0);
        }
        // Stopped while the page still shows.
        if (c.stopped && c.mutedAt != 0) {
            EXPECT_LT(ch->stoppedAt, base + c.mutedAt + 100);
        }
        EXPECT_GE(h.now, base + c.endsAfter);
        EXPECT_LT(h.now, base + c.endsAfter + 200);
    }
    h.settings.Set("/Config/AutoRead", 0);
    h.settings.Set("/Config/AutoVoiceWait", 0);
    h.settings.Set("/Config/CharVoice/00/Enable", 1);
}

TEST_F(MessageWindow, DraggingKeepsTheWindowTopWithinItsRangeAndStoresIt) {
    StartWithPage("あいう");
    h.settings.Set("/Config/MesWnd/IsMove", 0);
    struct Case {
        int32_t toY;  // window pixels; the press is at 440
        int32_t top;
    };
    // Window pixels are half the design's: 100 up moves the top 200 up.
    for (const Case& c : {Case{340, 560}, Case{0, 10}, Case{539, 760}}) {
        SCOPED_TRACE(c.toY);
        h.settings.Set("/Config/MesWnd/PosY", 760);
        const uint32_t base = h.now;
        h.MouseMove(kOnWindowX, kOnWindowY, base + 200);
        h.MouseButton(kOnWindowX, kOnWindowY, base + 210, true);
        h.MouseMove(kOnWindowX, (kOnWindowY + c.toY) / 2, base + 260);
        h.MouseMove(kOnWindowX, c.toY, base + 300);
        h.MouseButton(kOnWindowX, c.toY, base + 350, false);
        h.limit = base + 1500;
        h.Feed();
        SCRIPT_VALUE out;
        w.Show();
        w.RunModal(out, 0, 0);
        EXPECT_EQ(GetConfigMesWndPosY(), c.top);
        EXPECT_EQ(w.windowTop, c.top);
        // Moving is not a click: the page stayed until the time ran out.
        EXPECT_GE(h.now, base + 1500);
        const HOTSPOT* area = nullptr;
        for (const HOTSPOT& s : CMesButton::GetSharedHotSpots())
            if (s.id == CMesButton::kWindowArea) area = &s;
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->area.top, c.top);
        // Back to the default top for the next case.
        for (HOTSPOT& s : CMesButton::GetSharedHotSpots())
            if (s.id == CMesButton::kWindowArea || s.id == CMesButton::kButtonHide) {
                s.area.top += 760 - c.top;
                s.area.bottom += 760 - c.top;
            }
        h.now += 100;
    }
}

// A click on a bar button while the page is still being revealed completes
// the page, as a click anywhere on the screen does, and the button does not
// act; the next click on it takes it.
TEST_F(MessageWindow, AButtonClickedDuringTheRevealCompletesThePageFirst) {
    StartWithPage("あいうえおかきくけこ");
    RecordingScreens screens;
    CScreenManager::GetInstance()->SetScreens(&screens);
    h.settings.Set("/Config/MesWnd/Speed", 0);  // 150 ms a character
    h.settings.Set("/Config/AutoRead", 0);
    h.doc->variables.byteFlags[4008] = 1;  // a save exists: ロード is enabled
    constexpr int32_t kBarY = 520;         // the bar's buttons, window pixels
    const struct {
        const char* name;
        int32_t x;
        int32_t page;  // the screen the button runs
    } cases[] = {{"ロード", 248, 3}, {"ログ", 632, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screens.pages.clear();
        w.Show();
        const uint32_t t = h.now;
        int32_t displayingAfterFirst = -1;
        std::vector<int32_t> pagesAfterFirst;
        h.Click(c.x, kBarY, t + 300);
        h.At(t + 500, [&] {
            displayingAfterFirst = w.displaying;
            pagesAfterFirst = screens.pages;
        });
        h.Click(c.x, kBarY, t + 800);
        h.Click(kAboveX, kAboveY, t + 2500);
        RunPage(4000);
        EXPECT_EQ(displayingAfterFirst, 0);
        EXPECT_TRUE(pagesAfterFirst.empty());
        EXPECT_EQ(screens.pages, std::vector<int32_t>{c.page});
        EXPECT_EQ(w.running, 0);
        h.now += 1100;  // the clicks are forgotten
        h.Feed();
        h.mouse.ClearClicks();
    }
}

// A load replaces the game while a page is being revealed: the window
// forgets the page as its refresh does. The loaded page, drawn by a script
// that does not refresh the window (its system values put the pen at the
// text box's corner), is revealed from its first character there, over
// nothing of the page left behind.
class MessageWindowLoad : public MessageWindow {
protected:
    void SetUp() override {
        // A page that goes on where the first ended, and the loaded page. The
        // window's run leaves backlog recording off when a load passes through
        // it; the loaded game has it as its store was saved.
        h.AddScript("NEXT.MES", "utext \"さしすせそなにぬねのはひふへほ\"\npush 3\nlib 22\nend\n");
        h.AddScript("LOADED.MES",
                    "read sys 55\npush 128\nbor\nstore sys 55\n"  // recording, as saved
                    "push 220\nstore sys 50\npush 120\nstore sys 51\n"
                    "utext \"たちつ\"\npush 3\nlib 22\nend\n");
        StartWithPage("あいうえおかきくけこ");
        h.settings.Set("/Config/MesWnd/Speed", 0);  // 150 ms a character
    }
    // The page on show is loaded over at 400 ms, its third character shown;
    // then the loaded page runs. Checked: the loaded page's first character
    // alone shows 75 ms into it, its three characters 150 ms apart, and
    // nothing of the page left behind once it is whole.
    void LoadOverTheRevealedPageAndCheck() {
        w.Show();
        h.At(h.now + 400, [] { throw kDocRestore; });
        bool thrown = false;
        try {
            RunPage();
        } catch (tagDOCUMENT_CODE code) {
            thrown = code == kDocRestore;
        }
        ASSERT_TRUE(thrown);
        // What a load does to the window's side, then the loaded page.
        h.doc->Manager().log.Forget();
        w.ForgetPage();
        RunScriptFile("LOADED.MES");
        w.reveals.clear();
        w.Show();
        std::vector<uint32_t> first, whole;
        h.At(h.now + 75, [&] { first = h.Frame(); });
        h.At(h.now + 1000, [&] { whole = h.Frame(); });
        h.Click(kAboveX, kAboveY, h.now + 1500);
        RunPage();
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(whole.empty());
        EXPECT_GT(CellInk(first, 0), 20);
        EXPECT_EQ(CellInk(first, 1), 0);
        EXPECT_EQ(w.Gaps(), std::vector<uint32_t>{150});
        for (int column = 0; column < 3; ++column) EXPECT_GT(CellInk(whole, column), 20) << column;
        for (int column = 3; column < 26; ++column) EXPECT_EQ(CellInk(whole, column), 0) << column;
    }
};

TEST_F(MessageWindowLoad, ALoadWhileThePageIsHalfRevealed) {
    LoadOverTheRevealedPageAndCheck();
}

TEST_F(MessageWindowLoad, ALoadWhileAContinuingPageIsHalfRevealed) {
    // The first page ends continuing (a click completes it, the next ends
    // it): the next page's text goes on where it ended, and so does its
    // reveal.
    h.Click(kAboveX, kAboveY, h.now + 100);
    h.Click(kAboveX, kAboveY, h.now + 300);
    RunPage(5000, 1);
    ASSERT_EQ(w.running, 0);
    ASSERT_NE(w.originX, CMesWnd::kTextLeft);
    RunScriptFile("NEXT.MES");
    LoadOverTheRevealedPageAndCheck();
}

TEST_F(MessageWindow, RightClickActions) {
    StartWithPage("あいう");
    RecordingScreens screens;
    CScreenManager::GetInstance()->SetScreens(&screens);
    struct Case {
        const char* name;
        int system, autoRead, loadFlag;
        std::vector<int32_t> pages;
        bool shown, skipOn, autoOn, ended;
    };
    const Case cases[] = {
        {"0 hides the window", 0, 0, 0, {}, false, false, false, false},
        {"1 opens the settings", 1, 0, 0, {0}, true, false, false, false},
        {"2 switches skip read on", 2, 0, 0, {}, true, true, false, true},
        {"3 switches auto mode on", 3, 0, 0, {}, true, false, true, false},
        {"4 opens the load screen", 4, 0, 1, {3}, true, false, false, false},
        {"4 without a save opens the settings", 4, 0, 0, {0}, true, false, false, false},
        {"5 opens the save screen", 5, 0, 0, {2}, true, false, false, false},
        {"in auto mode it only ends auto mode", 1, 1, 0, {}, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screens.pages.clear();
        h.settings.Set("/Config/System", c.system);
        h.settings.Set("/Config/AutoRead", c.autoRead);
        h.settings.Set("/Config/OneMes", 0);
        h.settings.Set("/Config/AutoMesSpeed", 0);  // no advance within the case
        h.doc->variables.byteFlags[4008] = static_cast<uint8_t>(c.loadFlag);
        h.Click(kAboveX, kAboveY, h.now + 300, 3);
        const uint32_t end = RunPage(700);
        EXPECT_EQ(screens.pages, c.pages);
        EXPECT_EQ(w.GetState() != 0, c.shown);
        EXPECT_EQ(GetConfigOneMes(), c.skipOn);
        EXPECT_EQ(GetConfigAutoRead(), c.autoOn);
        EXPECT_EQ(end < start + 700, c.ended);
        h.now += 1100;  // the click is forgotten
        h.Feed();
        h.mouse.ClearClicks();
    }
}

// A click on a page still being written out with auto mode on completes the
// page and auto mode stays: the page then turns by itself.
TEST_F(MessageWindow, AClickOnAPageBeingWrittenInAutoModeCompletesItAndAutoModeStays) {
    StartWithPage("あいうえおかきくけこ");
    h.settings.Set("/Config/AutoRead", 1);
    h.settings.Set("/Config/AutoMesSpeed", 0);  // ten characters: 1500 ms after the opening
    h.settings.Set("/Config/MesWnd/Speed", 0);  // 150 ms a character
    const uint32_t opened = h.now;
    int32_t displaying = -1;
    bool autoOn = false;
    h.Click(kAboveX, kAboveY, opened + 300);
    h.At(opened + 400, [&] {
        displaying = w.displaying;
        autoOn = GetConfigAutoRead();
    });
    const uint32_t end = RunPage(5000);
    EXPECT_EQ(displaying, 0);
    EXPECT_TRUE(autoOn);
    EXPECT_TRUE(GetConfigAutoRead());
    EXPECT_GE(end, opened + 1500);
    EXPECT_LT(end, opened + 2000);
    h.settings.Set("/Config/AutoRead", 0);
}

// A cancel made while skip read passes read pages at its default speed (a
// page a pass) ends the mode on the page where it comes: that page stays,
// shown whole, and waits. A right click held or only clicked, Escape or
// Delete held or tapped (down and up in one pump pass), at any time within
// the run of pages: a key tapped in a pass that no loop of the window reads
// (the page's opening runs script) is taken as the click is.
TEST_F(MessageWindow, ACancelWhileSkipReadPassesPagesEndsItOnThePageItComesTo) {
    enum Input { kRightHeld, kRightClick, kEscape, kDelete };
    struct Case {
        const char* name;
        Input input;
        uint32_t at;
        uint32_t hold = 30;  // keys
    };
    const Case cases[] = {
        {"right click held", kRightHeld, 20},
        {"right click held", kRightHeld, 21},
        {"right click", kRightClick, 20},
        {"right click", kRightClick, 21},
        {"right click", kRightClick, 22},
        {"Escape", kEscape, 20},
        {"Escape", kEscape, 21},
        {"Delete", kDelete, 20},
        {"Delete", kDelete, 21},
        {"Escape tapped", kEscape, 20, 0},
        {"Escape tapped", kEscape, 21, 0},
        {"Escape tapped", kEscape, 22, 0},
        {"Escape tapped", kEscape, 23, 0},
        {"Delete tapped", kDelete, 21, 0},
        {"Delete tapped", kDelete, 22, 0},
    };
    // A passed page takes four pump passes of 1 ms (two of them the page's
    // opening): the offsets 20 to 23 put the input in each of them.
    StartWithPage("あいう");
    h.step = 1;
    h.settings.Set("/Config/System", 0);
    h.settings.Set("/Config/AutoMesSpeed", 0);
    h.doc->Manager().readText[0] = 0x80;
    w.Show();  // its fade-in takes input of its own
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.at));
        h.settings.Set("/Config/OneMes", 1);
        const uint32_t base = h.now, at = base + c.at;
        switch (c.input) {
            case kRightHeld:
                h.Click(kAboveX, kAboveY, at, 3, 80);
                break;
            case kRightClick:
                h.Click(kAboveX, kAboveY, at, 3, 0);
                break;
            case kEscape:
            case kDelete: {
                const uint8_t vk = c.input == kEscape ? plat::VK_ESCAPE : plat::VK_DELETE;
                h.KeyDown(vk, at);
                h.KeyUp(vk, at + c.hold);
                break;
            }
        }
        // Pages until one stays for the run's bound; none that opened after
        // the cancel came is passed.
        int pages = 0, passedAfter = 0;
        bool stayed = false;
        while (pages < 100 && !stayed) {
            ++pages;
            const uint32_t openedAt = h.now;
            stayed = RunPage(300) >= openedAt + 300;
            if (!stayed && openedAt > at) ++passedAfter;
        }
        EXPECT_TRUE(stayed);
        EXPECT_EQ(passedAfter, 0);
        EXPECT_FALSE(GetConfigOneMes());
        EXPECT_EQ(IMesWnd::skipMode, 0);
        EXPECT_EQ(w.displaying, 0);
        EXPECT_NE(w.GetState(), 0);  // no right-click action (hiding) with it
        h.now += 1100;
        h.Feed();
        h.mouse.ClearClicks();
    }
    h.settings.Set("/Config/OneMes", 0);
}

// With auto mode on, a click held over several passes (as a player's is)
// only ends auto mode, on a bar button as on the page: the button under it
// is not taken by a later pass of the same press (the auto button would
// switch auto mode back on, the skip read button switch skip read on), nor
// does the page turn.
TEST_F(MessageWindow, AClickThatEndsAutoModeIsTakenOnce) {
    // Window pixels: the auto and skip read buttons.
    constexpr int32_t kAutoX = 376, kSkipReadX = 568, kBarY = 520;
    struct Case {
        const char* name;
        int32_t x, y;
    };
    const Case cases[] = {
        {"its button", kAutoX, kBarY},
        {"the skip read button", kSkipReadX, kBarY},
        {"the page", kAboveX, kAboveY},
    };
    StartWithPage("あいう");
    h.settings.Set("/Config/AutoMesSpeed", 0);  // no auto advance within the case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.settings.Set("/Config/AutoRead", 1);
        h.settings.Set("/Config/OneMes", 0);
        h.MouseMove(c.x, c.y, h.now + 300);
        h.Click(c.x, c.y, h.now + 300, 1, 80);
        const uint32_t end = RunPage(700);
        EXPECT_FALSE(GetConfigAutoRead());
        EXPECT_FALSE(GetConfigOneMes());
        EXPECT_GE(end, start + 700);  // the page stays
        h.now += 1100;                // the click is forgotten
        h.Feed();
        h.mouse.ClearClicks();
    }
    h.settings.Set("/Config/AutoRead", 0);
    h.settings.Set("/Config/OneMes", 0);
}

}  // namespace
