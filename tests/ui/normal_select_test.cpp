// The choice window run modally on the real document with scripted mouse and
// keys: results, pages, the auto save, the continue settings, the right-click
// actions, the backlog inputs, and what a load from inside the choice leaves.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/screen_manager.h"
#include "render/layer.h"
#include "render/sprite_layer.h"
#include "core/config.h"
#include "script/document_code.h"
#include "script/log_buffer.h"
#include "script/script_manager.h"
#include "tests/ui/choice_fixture.h"
#include "tests/ui/screen_harness.h"
#include "ui/normal_select.h"

namespace {

// Window pixels (the window shows the design screen at half size). With
// three or more choices the list starts at design y 207: plates at 207, 322
// and 437, the previous-page plate at 92 and the next-page plate at 667.
constexpr int kPlateX = 480;
constexpr int kPlateY[3] = {132, 189, 247};
constexpr int kPrevY = 74, kNextY = 362;
constexpr int kAwayX = 20, kAwayY = 20;
constexpr uint32_t kFlagSaveExists = 4008;

// The system screens as the screen manager sees them: records what is run.
class FakeScreens : public ISystemScreens {
public:
    int32_t RunScreen(int32_t page) override {
        pages.push_back(page);
        recordingSeen.push_back(Recording());
        if (page == throwOnPage) throw kDocRestore;
        return -1;
    }
    void RefreshMessageWindow() override {}
    uint32_t HideWindows() override { return 0; }
    void ShowWindows(uint32_t) override {}
    int32_t RunConfirmation(uint32_t number, int32_t, int32_t* answer) override {
        confirmations.push_back(number);
        *answer = 1;  // no
        return 1;
    }
    bool AutoSave() override {
        ++autoSaves;
        recordingSeen.push_back(Recording());
        // As a real auto save: the save flag the title and the bar read.
        if (autoSaveSetsFlag) CVelmorDoc::GetInstance()->variables.byteFlags[4008] = 1;
        return true;
    }
    // The script's choice instruction runs the test's window.
    bool RunChoice(SCRIPT_VALUE& result) override {
        if (!choice) return false;
        result = choice();
        return true;
    }

    // Whether the game recorded the backlog when a screen or the auto save ran.
    static bool Recording() {
        return (CVelmorDoc::GetInstance()->variables.SystemFlags() & kSysFlagRecord) != 0;
    }

    std::vector<int32_t> pages;
    std::vector<bool> recordingSeen;
    std::vector<uint32_t> confirmations;
    int32_t throwOnPage = -100;
    int autoSaves = 0;
    bool autoSaveSetsFlag = false;
    std::function<SCRIPT_VALUE()> choice;
};

class NormalSelect : public ::testing::Test {
protected:
    // Starts the document with one choice group per list (ChoiceScript) and
    // the script lines of `more` after them, and makes the window.
    void Offer(const std::vector<std::vector<int32_t>>& lists, const std::string& more = "") {
        const std::string s = ChoiceScript(lists) + more + "end\n";
        h.AddLayer("MESSAGE_P.AKB", PlateSheet());
        h.Start(s);
        h.limit = 1000000;
        CScreenManager::GetInstance()->SetScreens(&screens);
        // Made first: the script may run it.
        select = std::make_unique<CNormalSelect>();
        ASSERT_EQ(select->LoadParts(), 1);
        h.RunScript();
        for (size_t g = 0; g < lists.size(); ++g)
            ASSERT_EQ(h.doc->Manager().choices[static_cast<int32_t>(g)].size(), lists[g].size());
    }
    void Offer(const std::vector<int32_t>& values) {
        Offer(std::vector<std::vector<int32_t>>{values});
    }
    // Runs the window on a group. The input given with the helpers below is
    // fed at times counted from the moment the plates are in (the fade-in
    // runs on the worker thread, so its length in pump passes varies).
    SCRIPT_VALUE Run(int32_t group = 0) {
        h.doc->Manager().currentChoiceGroup = group;
        h.limit = h.now + 20000;
        WhenShown();
        return h.Run(*select);
    }
    uint32_t Colour(const std::vector<uint32_t>& frame, int x, int y) {
        return h.Pixel(frame, x, y) & 0xFFFFFF;
    }
    void At(uint32_t time, std::function<void()> step) {
        pending_.push_back([this, time, step](uint32_t t0) { h.At(t0 + time, step); });
    }
    void Move(int x, int y, uint32_t time) {
        pending_.push_back([this, x, y, time](uint32_t t0) { h.MouseMove(x, y, t0 + time); });
    }
    void ClickAt(int x, int y, uint32_t time, int button = 1) {
        pending_.push_back([this, x, y, time, button](uint32_t t0) {
            h.MouseMove(x, y, t0 + time);
            h.Click(x, y, t0 + time + 50, button);
        });
    }
    void Key(uint8_t vk, uint32_t time) {
        pending_.push_back([this, vk, time](uint32_t t0) {
            h.KeyDown(vk, t0 + time);
            h.KeyUp(vk, t0 + time + 50);
        });
    }
    void Wheel(int32_t steps, uint32_t time) {
        pending_.push_back([this, steps, time](uint32_t t0) { h.Wheel(steps, t0 + time); });
    }
    void SnapAt(uint32_t time, std::vector<uint32_t>& out) {
        At(time, [this, &out] { out = h.Frame(); });
    }

    FakeScreens screens;  // outlives the document
    ScreenHarness h;
    std::unique_ptr<CNormalSelect> select;

private:
    // Checks every pass until the plates are in, then schedules the input.
    void WhenShown() {
        h.At(h.now + 10, [this] {
            if (select->GetState() == 0) return WhenShown();
            for (auto& schedule : pending_) schedule(h.now);
            pending_.clear();
        });
    }

    std::vector<std::function<void(uint32_t)>> pending_;
};

TEST_F(NormalSelect, ResultIsTheValuePlusOneOnEveryPage) {
    struct Case {
        int32_t group;
        // Clicks in window pixels, 500 ms apart (a page turn runs the labels'
        // scripts, which takes a few frames).
        std::vector<std::pair<int, int>> clicks;
        int32_t result;
    };
    const std::vector<std::vector<int32_t>> lists = {
        {0, 7}, {0, 7, 9}, {4, 5, 6}, {10, 11, 12, 13, 14}, {1, 2, 3, 4}};
    const Case cases[] = {
        {0, {{kPlateX, 160}}, 1},  // two choices: the list starts at design y 264
        {1, {{kPlateX, kPlateY[1]}}, 8},
        {2, {{kPlateX, kPlateY[2]}}, 7},
        // The fourth and fifth are reached through the next-page plate, and
        // the first page again through the previous-page plate.
        {3, {{kPlateX, kNextY}, {kPlateX, kPlateY[0]}}, 14},
        {3, {{kPlateX, kNextY}, {kPlateX, kPlateY[1]}}, 15},
        {3, {{kPlateX, kNextY}, {kPlateX, kPrevY}, {kPlateX, kPlateY[2]}}, 13},
        // A click on nothing does nothing; nor does one on a hidden page plate.
        {4, {{kAwayX, kAwayY}, {kPlateX, kPrevY}, {kPlateX, kPlateY[0]}}, 2},
    };
    Offer(lists);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        uint32_t t = 100;
        for (auto [x, y] : c.clicks) {
            ClickAt(x, y, t);
            t += 500;
        }
        EXPECT_EQ(Run(c.group).integer, c.result);
        EXPECT_EQ(select->GetState(), 0);
    }
}

TEST_F(NormalSelect, PlatesHoverAndPagePlatesOnScreen) {
    Offer({10, 11, 12, 13, 14});
    std::vector<uint32_t> first, second;
    Move(kPlateX, kPlateY[1], 100);
    SnapAt(300, first);
    ClickAt(kPlateX, kNextY, 400);
    Move(kAwayX, kAwayY, 1000);
    SnapAt(1200, second);
    ClickAt(kPlateX, kPlateY[0], 1300);
    EXPECT_EQ(Run().integer, 14);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Design pixels near each plate's left edge: 445, plate top + 5.
    struct Probe {
        const std::vector<uint32_t>* frame;
        int y;
        uint32_t colour;  // 0 for no plate
    };
    const Probe probes[] = {
        {&first, 97, 0},                 // no previous page on the first
        {&first, 212, kPlateColour[0]},  //
        {&first, 327, kPlateColour[1]},  // under the pointer
        {&first, 442, kPlateColour[0]},  //
        {&first, 672, kPlateColour[0]},  // the next-page plate
        {&second, 97, kPlateColour[0]},  // the previous-page plate
        {&second, 212, kPlateColour[0]},
        {&second, 327, kPlateColour[0]},
        {&second, 442, 0},  // two choices on the last page
        {&second, 672, 0},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.y);
        if (p.colour != 0)
            EXPECT_EQ(Colour(*p.frame, 445, p.y), p.colour);
        else
            for (uint32_t c : kPlateColour) EXPECT_NE(Colour(*p.frame, 445, p.y), c);
    }
    // The labels are drawn over the plates: some pixel of the first label's
    // row is white text.
    bool text = false;
    for (int x = 580; x < 900 && !text; ++x)
        for (int y = 212; y < 322 && !text; ++y) text = Colour(first, x, y) == 0xFFFFFF;
    EXPECT_TRUE(text);
    // Closed: no plate is left on screen.
    const std::vector<uint32_t> after = h.Frame();
    for (uint32_t c : kPlateColour) EXPECT_NE(Colour(after, 445, 212), c);
}

// A closed choice holds no pictures: its plates and labels read cleared
// (their memory given back) until the next choice draws them again.
TEST_F(NormalSelect, AClosedChoiceKeepsNoPlatesAndTheNextDrawsThemAgain) {
    Offer({{10, 11, 12}, {20, 21, 22}});
    auto blank = [this](CSpriteLayer* sprite) {
        ILayer* layer = sprite != nullptr ? sprite->GetLayer() : nullptr;
        if (layer == nullptr || layer->GetBits() == nullptr) return true;
        for (int32_t y = 0; y < layer->GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(layer->GetPixelPtr(0, y));
            for (int32_t x = 0; x < layer->GetWidth(); ++x)
                if (row[x] != 0) return false;
        }
        return true;
    };
    for (int32_t group = 0; group < 2; ++group) {
        SCOPED_TRACE(group);
        // The labels' layer, which the message window took back after the
        // first choice, as the script sets it before each.
        h.doc->variables.systemValues[53] = SCRIPT_VALUE(7);
        std::vector<uint32_t> shown;
        Move(kPlateX, kPlateY[1], 100);
        SnapAt(300, shown);
        ClickAt(kPlateX, kPlateY[2], 400);
        EXPECT_EQ(Run(group).integer, 13 + 10 * group);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(Colour(shown, 445, 212), kPlateColour[0]);
        EXPECT_EQ(Colour(shown, 445, 327), kPlateColour[1]);
        bool text = false;
        for (int x = 580; x < 900 && !text; ++x)
            for (int y = 212; y < 322 && !text; ++y) text = Colour(shown, x, y) == 0xFFFFFF;
        EXPECT_TRUE(text);
        for (int32_t slot = 0; slot < CNormalSelect::kSlotCount; ++slot) {
            EXPECT_TRUE(blank(select->SlotPlate(slot))) << slot;
            EXPECT_TRUE(blank(select->SlotLabel(slot))) << slot;
        }
    }
}

TEST_F(NormalSelect, ArrowKeysReachEveryChoice) {
    Offer({{10, 11, 12, 13, 14}, {10, 11, 12, 13, 14}});
    struct Case {
        int32_t group;
        std::vector<uint8_t> keys;
        int32_t result;
    };
    const Case cases[] = {
        {0, {plat::VK_DOWN, plat::VK_RETURN}, 11},
        {0, {plat::VK_UP, plat::VK_RETURN}, 13},  // from nothing Up goes to the last choice
        // Down past the third choice is the next page; there Down goes to the
        // first choice of the page, the fifth choice is one more.
        {1,
         {plat::VK_DOWN, plat::VK_DOWN, plat::VK_DOWN, plat::VK_DOWN, plat::VK_RETURN,
          plat::VK_DOWN, plat::VK_DOWN, plat::VK_RETURN},
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // The pointer starts away from the plates.
        Move(kAwayX, kAwayY, 0);
        uint32_t t = 100;
        for (uint8_t key : c.keys) {
            Key(key, t);
            t += 500;
        }
        EXPECT_EQ(Run(c.group).integer, c.result);
    }
}

TEST_F(NormalSelect, ArrowsGoOnToTheButtonBar) {
    Offer({1, 2});
    // Down past the last plate is the bar's hide button: it hides the
    // window, the next key only brings it back; from the bar Up returns to
    // the last plate.
    std::vector<uint32_t> hidden;
    Move(kAwayX, kAwayY, 0);
    const uint8_t down[] = {plat::VK_DOWN, plat::VK_DOWN, plat::VK_DOWN, plat::VK_RETURN};
    uint32_t t = 100;
    for (uint8_t key : down) {
        Key(key, t);
        t += 400;
    }
    SnapAt(t, hidden);
    for (uint8_t key : {plat::VK_RETURN, plat::VK_UP, plat::VK_RETURN}) {
        Key(key, t + 100);
        t += 400;
    }
    EXPECT_EQ(Run().integer, 3);
    for (uint32_t c : kPlateColour) EXPECT_NE(Colour(hidden, 445, 269), c);

    // Up past the first plate is the bar's last button (exit, asked and
    // answered no); Down from the bar is the first plate.
    Move(kAwayX, kAwayY, 0);
    t = 100;
    for (uint8_t key :
         {plat::VK_UP, plat::VK_UP, plat::VK_UP, plat::VK_RETURN, plat::VK_DOWN, plat::VK_RETURN}) {
        Key(key, t);
        t += 400;
    }
    screens.confirmations.clear();
    EXPECT_EQ(Run().integer, 2);
    EXPECT_EQ(screens.confirmations, std::vector<uint32_t>{1});
}

TEST_F(NormalSelect, AutoSaveOncePerChoiceWhenAllowed) {
    Offer({1, 2});
    struct Case {
        const char* what;
        uint8_t skipForced, running;
        int enabled;
        bool systemBit;
        int saves;
    };
    const Case cases[] = {
        {"allowed", 0, 0, 1, true, 1},
        {"skipping forced", 1, 0, 1, true, 0},
        {"already running", 0, 1, 1, true, 0},
        {"switched off", 0, 0, 0, true, 0},
        {"not allowed by the script", 0, 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FLAG_OBJECT& v = h.doc->variables;
        v.byteFlags[CNormalSelect::kFlagSkipForced] = c.skipForced;
        v.byteFlags[CNormalSelect::kFlagAutoSaving] = c.running;
        h.settings.Set("/Config/AutoSave/Enable", c.enabled);
        if (c.systemBit)
            v.SetSystemFlagBits(kSysFlagTitleAllowed);
        else
            v.ClearSystemFlagBits(kSysFlagTitleAllowed);
        screens.autoSaves = 0;
        ClickAt(kPlateX, 160, 100);
        EXPECT_EQ(Run().integer, 2);
        EXPECT_EQ(screens.autoSaves, c.saves);
        EXPECT_EQ(v.byteFlags[CNormalSelect::kFlagAutoSaving], 0);
    }
}

// The bar under the plates follows the saves: the auto save before the
// choice, the game's first save, opens its load button at once (it stayed
// disabled until the window was hidden and shown again).
TEST_F(NormalSelect, TheBarsLoadButtonOpensOnTheAutoSave) {
    Offer({1, 2});
    FLAG_OBJECT& v = h.doc->variables;
    v.SetSystemFlagBits(kSysFlagTitleAllowed);
    h.settings.Set("/Config/AutoSave/Enable", 1);
    v.byteFlags[kFlagSaveExists] = 0;
    screens.autoSaveSetsFlag = true;
    // The bar as the story's pages left it, with no save yet.
    select->ShowButtons(nullptr, 0);
    std::vector<uint32_t> before = h.Frame(), shown;
    Move(kAwayX, kAwayY, 0);
    SnapAt(100, shown);
    ClickAt(kPlateX, 160, 200);
    EXPECT_EQ(Run().integer, 2);
    EXPECT_EQ(screens.autoSaves, 1);
    // The load button's middle (design 496, 1040).
    EXPECT_EQ(Colour(before, 496, 1040), kLoadButtonColour[3]);
    EXPECT_EQ(Colour(shown, 496, 1040), kLoadButtonColour[0]);
}

// At a choice a cancel (right click, Escape, Delete) runs the right-click
// action whatever mode is on (here: hide the plates and the window); skip
// read, skip all and auto mode stay on past the choice, as the
// continue-after-a-choice settings (on here) keep them.
TEST_F(NormalSelect, ACancelAtTheChoiceKeepsTheModesAndRunsTheRightClickAction) {
    Offer({1, 2});
    h.settings.Set("/Config/System", 0);
    h.settings.Set("/Config/SkipContinue/Enable", 1);
    h.settings.Set("/Config/AutoContinue/Enable", 1);
    struct Case {
        const char* what;
        int oneMes, skipAll, autoRead;
        std::function<void(uint32_t)> cancel;
    };
    const Case cases[] = {
        {"auto, right click", 0, 0, 1, [&](uint32_t t) { ClickAt(kPlateX, 160, t, 3); }},
        {"auto, Escape", 0, 0, 1, [&](uint32_t t) { Key(plat::VK_ESCAPE, t); }},
        {"skip read, Delete", 1, 0, 0, [&](uint32_t t) { Key(plat::VK_DELETE, t); }},
        {"skip read, right click", 1, 0, 0, [&](uint32_t t) { ClickAt(kPlateX, 160, t, 3); }},
        {"skip all, right click", 0, 1, 0, [&](uint32_t t) { ClickAt(kPlateX, 160, t, 3); }},
        {"all three, Escape", 1, 1, 1, [&](uint32_t t) { Key(plat::VK_ESCAPE, t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetConfigOneMes(c.oneMes);
        SetConfigAutoRead(c.autoRead);
        GetViewObject()->SetExtraInput(static_cast<uint32_t>(c.skipAll));
        int32_t stateAfter = -1;
        bool skipAfter = false, autoAfter = false;
        uint32_t skipAllAfter = 0;
        c.cancel(100);
        At(500, [&] {
            stateAfter = select->GetState();
            skipAfter = GetConfigOneMes();
            autoAfter = GetConfigAutoRead();
            skipAllAfter = GetViewObject()->GetExtraInput(0);
        });
        ClickAt(kPlateX, 160, 600);  // brings the plates back
        ClickAt(kPlateX, 160, 1000);
        EXPECT_EQ(Run().integer, 2);
        EXPECT_EQ(stateAfter, 0);
        EXPECT_EQ(skipAfter, c.oneMes == 1);
        EXPECT_EQ(autoAfter, c.autoRead == 1);
        EXPECT_EQ(skipAllAfter, static_cast<uint32_t>(c.skipAll));
        EXPECT_TRUE(screens.pages.empty());
        GetViewObject()->SetExtraInput(0);
    }
    SetConfigOneMes(0);
    SetConfigAutoRead(0);
}

// The choice leaves the game's backlog recording bit as it is while it waits
// (only the labels' runs go unrecorded): the auto save before it and a save
// screen opened over it see the bit, and so store it, as the game had it.
TEST_F(NormalSelect, SavesAtTheChoiceSeeTheGamesRecordingBit) {
    Offer({1, 2});
    FLAG_OBJECT& v = h.doc->variables;
    v.SetSystemFlagBits(kSysFlagTitleAllowed);
    h.settings.Set("/Config/AutoSave/Enable", 1);
    h.settings.Set("/Config/System", 5);  // a right click opens the save screen
    h.doc->Manager().log.Append(8);
    for (bool recording : {true, false}) {
        SCOPED_TRACE(recording);
        if (recording)
            v.SetSystemFlagBits(kSysFlagRecord);
        else
            v.ClearSystemFlagBits(kSysFlagRecord);
        screens.pages.clear();
        screens.recordingSeen.clear();
        ClickAt(kPlateX, 160, 100, 3);
        ClickAt(kPlateX, 160, 400);
        EXPECT_EQ(Run().integer, 2);
        EXPECT_EQ(screens.pages, std::vector<int32_t>{2});
        EXPECT_EQ(screens.recordingSeen, (std::vector<bool>{recording, recording}));
        EXPECT_EQ((v.SystemFlags() & kSysFlagRecord) != 0, recording);
        EXPECT_EQ(h.doc->Manager().log.CountUsed(), 0);
    }
}

// A label's script that ends by an error (a broken archive entry, no memory)
// gives the game its recording bit back, whichever way the label runs
// (drawn or measured); only a document code leaves the bit to the game that
// it brings. The label calls library 5 (no library of the game's), which
// throws what the case says.
TEST_F(NormalSelect, ALabelThatThrowsGivesTheRecordingBitBack) {
    Offer(std::vector<std::vector<int32_t>>{},
          "push 0\npush 0\nlib 1\npush 1\nchoice after\nlib 5\n"
          "text \"選択肢\"\nend\nafter:\n");
    struct Case {
        const char* name;
        std::function<void()> fail;  // empty: the label runs to its end
        bool restored;
    };
    const Case cases[] = {
        {"runs to its end", nullptr, true},
        {"no memory", [] { throw std::bad_alloc(); }, true},
        {"a broken archive entry",
         [] { throw CString("ファイルの読み込みに失敗しました\nchoice.akb"); }, true},
        {"a load served inside it", [] { throw kDocRestore; }, false},
    };
    const std::function<void()>* fail = nullptr;
    bool recordingInside = true;
    h.doc->Manager().RegisterLibrary(5, [&](CScript&) {
        recordingInside = FakeScreens::Recording();
        if (fail != nullptr && *fail) (*fail)();
    });
    const std::vector<CHOICE_ENTRY>& entries = h.doc->Manager().choices[0];
    ASSERT_EQ(entries.size(), 1u);
    const std::vector<uint8_t> label(entries[0].Label(),
                                     entries[0].Label() + entries[0].LabelSize());
    const std::function<void(CNormalSelect&)> runs[] = {
        [&label](CNormalSelect& s) { s.CallScript(label); },
        [&label](CNormalSelect& s) { s.CallScriptResult(label); },
    };
    FLAG_OBJECT& v = h.doc->variables;
    for (const Case& c : cases)
        for (size_t r = 0; r < std::size(runs); ++r) {
            SCOPED_TRACE(std::string(c.name) + (r == 0 ? ", drawn" : ", measured"));
            v.SetSystemFlagBits(kSysFlagRecord);
            fail = &c.fail;
            recordingInside = true;
            bool thrown = false;
            try {
                runs[r](*select);
            } catch (...) {
                thrown = true;
            }
            EXPECT_EQ(thrown, static_cast<bool>(c.fail));
            EXPECT_FALSE(recordingInside);
            EXPECT_EQ((v.SystemFlags() & kSysFlagRecord) != 0, c.restored);
        }
}

TEST_F(NormalSelect, ContinueSettingsSwitchSkipAndAutoOff) {
    Offer({1, 2});
    for (int skipContinue : {0, 1})
        for (int autoContinue : {0, 1}) {
            SCOPED_TRACE(skipContinue * 10 + autoContinue);
            h.settings.Set("/Config/SkipContinue/Enable", skipContinue);
            h.settings.Set("/Config/AutoContinue/Enable", autoContinue);
            SetConfigOneMes(1);
            SetConfigAutoRead(1);
            GetViewObject()->SetExtraInput(1);  // skip all
            bool skipDuring = false, autoDuring = false;
            uint32_t skipAllDuring = 0;
            At(100, [&] {
                skipDuring = GetConfigOneMes();
                autoDuring = GetConfigAutoRead();
                skipAllDuring = GetViewObject()->GetExtraInput(0);
                GetViewObject()->SetExtraInput(0);  // off for the next case
            });
            ClickAt(kPlateX, 160, 200);
            Run();
            EXPECT_EQ(skipDuring, skipContinue == 1);
            EXPECT_EQ(skipAllDuring, static_cast<uint32_t>(skipContinue));
            EXPECT_EQ(autoDuring, autoContinue == 1);
            EXPECT_EQ(IMesWnd::skipMode, skipContinue);
        }
}

TEST_F(NormalSelect, SkippingNeverPicksForThePlayer) {
    // Skip mode on and the fast-forward input held, with the pointer resting
    // on the first plate: the choice waits for the click on the second.
    Offer({1, 2});
    h.settings.Set("/Config/SkipContinue/Enable", 1);
    SetConfigOneMes(1);
    Move(kPlateX, 160, 0);
    At(100, [this] { GetViewObject()->SetExtraInput(1); });
    At(600, [this] { GetViewObject()->SetExtraInput(0); });
    ClickAt(kPlateX, 200, 700);
    EXPECT_EQ(Run().integer, 3);
}

TEST_F(NormalSelect, RightClickActions) {
    Offer({1, 2});
    struct Case {
        const char* what;
        int system;
        uint8_t saveExists, skipForced;
        std::vector<int32_t> pages;  // the system screens run
        std::vector<uint32_t> confirmations;
        int oneMes, autoRead;  // after the run, from 0 and 0
    };
    const Case cases[] = {
        {"settings", 1, 0, 0, {0}, {}, 0, 0},
        {"skip mode", 2, 0, 0, {}, {}, 1, 0},
        {"auto mode", 3, 0, 0, {}, {}, 0, 1},
        {"load", 4, 1, 0, {3}, {}, 0, 0},
        {"load without a save", 4, 0, 0, {0}, {}, 0, 0},
        {"save", 5, 0, 0, {2}, {}, 0, 0},
        // Skipping forced: the return to the scene-replay selection is asked.
        {"skipping forced", 3, 0, 1, {}, {2}, 0, 0},
    };
    h.settings.Set("/Config/SkipContinue/Enable", 1);
    h.settings.Set("/Config/AutoContinue/Enable", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.settings.Set("/Config/System", c.system);
        h.doc->variables.byteFlags[kFlagSaveExists] = c.saveExists;
        h.doc->variables.byteFlags[CNormalSelect::kFlagSkipForced] = c.skipForced;
        SetConfigOneMes(0);
        SetConfigAutoRead(0);
        screens.pages.clear();
        screens.confirmations.clear();
        ClickAt(kPlateX, 160, 100, 3);
        ClickAt(kPlateX, 160, 400);
        EXPECT_EQ(Run().integer, 2);
        EXPECT_EQ(screens.pages, c.pages);
        EXPECT_EQ(screens.confirmations, c.confirmations);
        EXPECT_EQ(GetConfigOneMes() ? 1 : 0, c.oneMes);
        EXPECT_EQ(GetConfigAutoRead() ? 1 : 0, c.autoRead);
    }
}

TEST_F(NormalSelect, RightClickHidesThePlatesUntilTheNextInput) {
    Offer({1, 2});
    h.settings.Set("/Config/System", 0);
    std::vector<uint32_t> hidden, back;
    int32_t stateHidden = -1;
    ClickAt(kPlateX, 160, 100, 3);
    SnapAt(300, hidden);
    At(300, [&] { stateHidden = select->GetState(); });
    ClickAt(kPlateX, 160, 400);  // only brings the plates back
    SnapAt(700, back);
    ClickAt(kPlateX, 160, 800);
    EXPECT_EQ(Run().integer, 2);
    EXPECT_EQ(stateHidden, 0);
    for (uint32_t c : kPlateColour) EXPECT_NE(Colour(hidden, 445, 269), c);
    EXPECT_EQ(Colour(back, 445, 269), kPlateColour[1]);
}

TEST_F(NormalSelect, BacklogKeyAndWheelOpenTheBacklog) {
    Offer({1, 2});
    struct Case {
        const char* what;
        bool entry;
        std::function<void(uint32_t)> input;
        std::vector<int32_t> pages;
        size_t freeSlots = 0;  // unused entries of the ring before the page
    };
    const Case cases[] = {
        {"backspace", true, [&](uint32_t t) { Key(plat::VK_BACK, t); }, {4}},
        {"wheel up", true, [&](uint32_t t) { Wheel(1, t); }, {4}},
        {"wheel down", true, [&](uint32_t t) { Wheel(-1, t); }, {}},
        {"empty backlog", false, [&](uint32_t t) { Wheel(1, t); }, {}},
        {"a ring holding no page", false, [&](uint32_t t) { Key(plat::VK_BACK, t); }, {}, 8},
        {"a ring holding one page", true, [&](uint32_t t) { Wheel(1, t); }, {4}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<LOG_ENTRY>>& entries = h.doc->Manager().log.entries;
        entries.clear();
        for (size_t i = 0; i < c.freeSlots; ++i) entries.push_back(std::make_unique<LOG_ENTRY>());
        if (c.entry) {
            entries.push_back(std::make_unique<LOG_ENTRY>());
            entries.back()->replay = {0x81, 0x9C, 0};
        }
        screens.pages.clear();
        c.input(100);
        ClickAt(kPlateX, 160, 400);
        EXPECT_EQ(Run().integer, 2);
        EXPECT_EQ(screens.pages, c.pages);
    }
}

TEST_F(NormalSelect, ALoadFromInsideTheChoiceLeavesNoPlates) {
    Offer({1, 2});
    h.settings.Set("/Config/System", 4);
    h.doc->variables.byteFlags[kFlagSaveExists] = 1;
    screens.throwOnPage = 3;  // the load screen loads a slot
    ClickAt(kPlateX, 160, 100, 3);
    bool thrown = false;
    try {
        Run();
    } catch (tagDOCUMENT_CODE code) {
        thrown = code == kDocRestore;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(select->GetState(), 0);
    EXPECT_TRUE(CScreenManager::GetInstance()->GetActiveScreens().empty());
    EXPECT_EQ(*CScreenManager::GetInstance()->GetStatus() &
                  (CScreenManager::kStatusCaptureWanted | CScreenManager::kStatusCaptured),
              0u);
    const std::vector<uint32_t> frame = h.Frame();
    for (uint32_t c : kPlateColour) EXPECT_NE(Colour(frame, 445, 269), c);
}

// A story that writes its next page straight after the choice, without a
// refresh of its own: the page lands in the message window's text box, on
// its text layer, and shows there.
TEST_F(NormalSelect, TextRightAfterAChoiceShowsInTheMessageWindow) {
    const std::string story =
        "read sys 55\npush 128\nbor\nstore sys 55\n"                      // record the backlog
        "push 8\npush 0\nlib 22\n"                                        // eight entries
        "push 0\npush -1\npush 280\npush 1920\npush 8\npush 0\nlib 19\n"  // the text layer
        "push 1\npush 2\nlib 2\n"                                         // the window shown
        "push 2\nlib 1\nstore sys 10\n"                                   // the choice
        "utext \"あいう\"\npush 3\nlib 22\n"                              // the next page
        "push 0\npush 0\npush 3\nlib 2\nstore sys 10\n";                  // shown
    screens.choice = [this] { return Run(); };
    std::vector<uint32_t> page;
    ClickAt(kPlateX, 160, 100);
    SnapAt(1500, page);
    ClickAt(kAwayX, kAwayY, 1600);
    Offer({{1, 2}}, story);
    ASSERT_FALSE(page.empty());
    FLAG_OBJECT& v = h.doc->variables;
    const int32_t refreshed[][2] = {{46, 220}, {47, 120}, {48, 1700}, {49, 248}, {53, 8}};
    for (auto [index, value] : refreshed) EXPECT_EQ(SystemInt(v, index), value) << index;
    // The labels went into no page of the backlog: the page holds its own
    // text, and recording is on again.
    ASSERT_NE(h.doc->Manager().log.NewestRecorded(), nullptr);
    EXPECT_EQ(h.doc->Manager().log.NewestRecorded()->text.Str(), "あいう");
    EXPECT_EQ(h.doc->Manager().log.CountUsed(), 1);
    EXPECT_NE(v.SystemFlags() & kSysFlagRecord, 0u);
    // The three characters in the window's first three 36-pixel cells (the
    // window's top is 760, its text starts at 220, 120), nothing after them.
    auto ink = [&](int x0, int x1) {
        int n = 0;
        for (int y = 880; y < 920; ++y)
            for (int x = x0; x < x1; ++x) n += Colour(page, x, y) == 0xFFFFFF;
        return n;
    };
    for (int cell = 0; cell < 3; ++cell)
        EXPECT_GT(ink(220 + 36 * cell, 256 + 36 * cell), 0) << cell;
    EXPECT_EQ(ink(340, 1700), 0);
}

TEST_F(NormalSelect, ALabelThatBringsItsOwnMarkerGetsNoSecond) {
    // One choice per group: the label plain, with the marker in a text run,
    // with the marker as bare text.
    std::string groups;
    const char* const labels[] = {"text \"選択肢\"", "textrun \"●選択肢\"", "text \"●選択肢\""};
    for (int g = 0; g < 3; ++g)
        groups += "push " + std::to_string(g) + "\npush 0\nlib 1\npush 5\nchoice after" +
                  std::to_string(g) + "\n" + labels[g] + "\nend\nafter" + std::to_string(g) + ":\n";
    Offer({}, groups);
    // One plate: it lies at design y 322 to 437.
    std::vector<uint32_t> rows[3];
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        // Each choice draws its labels through sprite 7 again (the last one
        // gave the message window its own layer back).
        SetSystemInt(h.doc->variables, kSysTextLayer, 7);
        Move(kAwayX, kAwayY, 0);
        SnapAt(300, rows[g]);
        ClickAt(kPlateX, 190, 400);
        EXPECT_EQ(Run(g).integer, 6);
        ASSERT_FALSE(rows[g].empty());
    }
    for (int g = 1; g < 3; ++g)
        for (int y = 322; y < 437; ++y)
            for (int x = 440; x < 1480; ++x)
                ASSERT_EQ(Colour(rows[g], x, y), Colour(rows[0], x, y))
                    << g << " " << x << "," << y;
}

TEST_F(NormalSelect, AGroupWithoutChoicesIsReportedAndGivesNothing) {
    Offer(std::vector<std::vector<int32_t>>{{}});
    const uint32_t before = h.now;
    EXPECT_EQ(Run().integer, 0);
    EXPECT_LT(h.now, before + 1000);
    EXPECT_TRUE(CScreenManager::GetInstance()->GetActiveScreens().empty());
}

}  // namespace
