// The title screen run modally on the real document: which choices end it
// with which result, which leave by a document code, which buttons stay
// silent, the keys, the cross-fade between the menus and the picture left
// behind at the close, and the parts picture loaded ahead during a movie.
#include <gtest/gtest.h>

#include <functional>

#include "core/archive.h"
#include "core/config.h"
#include "platform/cursor.h"
#include "render/sprite_layer.h"
#include "screens/system_screens.h"
#include "screens/title.h"
#include "script/document_code.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/title_sheet.h"
#include "tests/ui/screen_harness.h"

namespace {

using namespace plat;

// Window pixels (the design screen at half size) of button n's centre.
int ButtonX() {
    return (CTitle::kButtonX + CTitle::kButtonWidth / 2) / 2;
}
int ButtonY(int n) {
    return (CTitle::kButtonY + CTitle::kButtonPitch * n + CTitle::kButtonHeight / 2) / 2;
}

// Counts the decide sounds.
class CountingTitle : public CTitle {
public:
    void PlayOkSound(int32_t) override { ++sounds; }
    int sounds = 0;
};

// System screens whose load screen and recorded slot end by a load.
class LoadingScreens : public CSystemScreens {
public:
    int32_t RunScreen(int32_t page) override {
        if (page == 3) throw kDocRestore;
        return -1;
    }
    void LoadRecordedSlot() override { throw kDocRestore; }
};

class Title : public ::testing::Test {
protected:
    void SetUp() override {
        h.AddLayer("TITLE_P.AKB", BuildTitleSheet());
        // The script's background picture, sprite 0.
        h.Start("push 0\npush 0\npush 1080\npush 1920\npush 0\npush 0\nlib 19\nend\n");
        h.RunScript();
        manager = CScreenManager::GetInstance();
        manager->SetScreens(&screens);
        h.doc->variables.byteFlags.assign(5000, 0);
    }
    void TearDown() override {
        manager->SetScreens(nullptr);
        CArchiveManager::SetUpdateArchive(nullptr);
    }

    // Runs the title; the result's integer, or the document code thrown
    // (as 1000 + code).
    int64_t RunTitle(CountingTitle& title, int32_t mode) {
        title.hotSpots = CTitle::MakeHotSpots();
        EXPECT_EQ(title.Create(), 1);
        h.limit = h.now + 8000;
        try {
            SCRIPT_VALUE v;
            h.Feed();
            title.Run(v, mode);
            return v.integer;
        } catch (tagDOCUMENT_CODE code) {
            return 1000 + code;
        }
    }
    void Flag(uint32_t n) { h.doc->variables.byteFlags[n] = 1; }

    ScreenHarness h;
    LoadingScreens screens;
    CScreenManager* manager = nullptr;
};

TEST_F(Title, ChoicesEndTheScreenWithTheirResults) {
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<uint32_t> flags;
        std::vector<int> clicks;  // buttons clicked in turn
        int64_t outcome;
        int sounds;
    };
    const std::vector<uint32_t> allExtras = {4013, 4014, 4015, 4011, 4016};
    const Case cases[] = {
        {"start", 0, {}, {0}, 1, 1},
        {"extra 1", 1, allExtras, {0}, 0x101, 1},
        {"extra 2", 1, allExtras, {1}, 0x102, 1},
        {"extra 3", 1, allExtras, {2}, 0x103, 1},
        {"extra 4", 1, allExtras, {3}, 0x104, 1},
        {"extra 5", 1, allExtras, {4}, 0x105, 1},
        {"disabled continue and load are silent", 0, {}, {1, 2, 0}, 1, 1},
        {"disabled extras are silent", 1, {4013}, {1, 2, 3, 4, 0}, 0x101, 1},
        {"the extra menu and back", 0, {}, {4, 5, 0}, 1, 3},
        {"continue leaves by the load's code", 0, {4010}, {1}, 1000 + kDocRestore, 1},
        {"load leaves by the load screen's code", 0, {4008}, {2}, 1000 + kDocRestore, 1},
        {"end, confirmed", 0, {}, {5}, 1000 + kDocEndProgram, 1},
        {"no choice: the window went", 0, {}, {}, 0, 0},
    };
    SetConfigDialogEnable(1, 0);  // the exit asks nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.doc->variables.byteFlags.assign(5000, 0);
        for (uint32_t f : c.flags) Flag(f);
        CountingTitle title;
        uint32_t t = h.now + 700;
        for (int button : c.clicks) {
            h.MouseMove(ButtonX(), ButtonY(button), t);
            h.Click(ButtonX(), ButtonY(button), t + 100, 1, 60);
            t += 1200;
        }
        EXPECT_EQ(RunTitle(title, c.mode), c.outcome);
        EXPECT_EQ(title.sounds, c.sounds);
        // Closed either way: the sprites are gone.
        EXPECT_EQ(title.Button(0), nullptr);
    }
}

// Where the pointer cannot be moved onto a button (it is outside the window,
// or the desktop does not let a program move it) the keys still choose: the
// chosen button is drawn pointed at and takes Return, until the pointer
// itself moves.
TEST_F(Title, KeysChooseWhereThePointerCannotBeMoved) {
    SetConfigDialogEnable(1, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> keys;  // then Enter
        bool pointerMoves;          // the pointer moved onto start after the keys
        int64_t outcome;
    };
    const Case cases[] = {
        {"down to settings, end and past it",
         {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN},
         false,
         1000 + kDocEndProgram},
        {"up from none to start", {VK_UP}, false, 1},
        {"the pointer moved afterwards decides", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.doc->variables.byteFlags.assign(5000, 0);
        h.MouseMove(10, 10, h.now);  // off the buttons, and it stays there
        plat::CursorHooks stays;
        stays.set = [](int, int) {};
        stays.get = [](int* x, int* y) { *x = 10, *y = 10; };
        h.At(h.now + 1, [stays] { plat::SetCursorHooks(stays); });
        CountingTitle title;
        uint32_t t = h.now + 700;
        for (uint8_t key : c.keys) {
            h.KeyDown(key, t);
            h.KeyUp(key, t + 60);
            t += 400;
        }
        int hovered = -2;
        h.At(t - 100, [&] { hovered = title.hovered; });
        if (c.pointerMoves) h.MouseMove(ButtonX(), ButtonY(0), t - 50);
        h.KeyDown(VK_RETURN, t);
        h.KeyUp(VK_RETURN, t + 60);
        EXPECT_EQ(RunTitle(title, 0), c.outcome);
        EXPECT_EQ(hovered, static_cast<int>(c.keys.size()) == 1 ? 0 : 5);
        // The harness's mouse serves the pointer again.
        h.mouse.Attach(nullptr, h.window);
    }
}

// The keys walk the buttons that can be chosen, one a press, and pass over
// the disabled ones (continue and load without a save, extras not yet
// open), which would take neither a highlight nor a decide.
TEST_F(Title, KeysMoveOneButtonWithoutWrapping) {
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<uint32_t> flags;
        std::vector<uint8_t> keys;  // then Enter
        int64_t outcome;
        int hovered;  // after the keys
    };
    SetConfigDialogEnable(1, 0);
    const Case cases[] = {
        {"up from none, up on the first stays", 0, {}, {VK_UP, VK_UP}, 1, 0},
        {"down to the last and past it",
         0,
         {4010, 4008},
         {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN},
         1000 + kDocEndProgram,
         5},
        {"left and right with a button hovered move nothing",
         0,
         {},
         {VK_RIGHT, VK_LEFT, VK_RIGHT},
         1,
         0},
        {"down passes over continue and load without a save",
         0,
         {},
         {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN},
         1000 + kDocEndProgram,
         5},
        {"up passes back over them", 0, {}, {VK_DOWN, VK_DOWN, VK_UP}, 1, 0},
        {"down stops on load with a save and no continue",
         0,
         {4008},
         {VK_DOWN, VK_DOWN},
         1000 + kDocRestore,
         2},
        {"the extra menu starts at its first open entry", 1, {4014}, {VK_DOWN}, 0x102, 1},
        {"and passes over the closed ones to the way back", 1, {4014}, {VK_DOWN, VK_DOWN}, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.doc->variables.byteFlags.assign(5000, 0);
        for (uint32_t f : c.flags) Flag(f);
        CountingTitle title;
        h.MouseMove(10, 10, h.now);  // off the buttons
        uint32_t t = h.now + 700;
        for (uint8_t key : c.keys) {
            h.KeyDown(key, t);
            h.KeyUp(key, t + 60);
            t += 400;
        }
        int hovered = -2;
        h.At(t - 100, [&] { hovered = title.hovered; });
        h.KeyDown(VK_RETURN, t);
        h.KeyUp(VK_RETURN, t + 60);
        // The way back to the main menu ends nothing: a click on start does.
        if (c.mode == 1 && c.outcome == 1) {
            h.MouseMove(ButtonX(), ButtonY(0), t + 1500);
            h.Click(ButtonX(), ButtonY(0), t + 1600, 1, 60);
        }
        EXPECT_EQ(RunTitle(title, c.mode), c.outcome);
        EXPECT_EQ(hovered, c.hovered);
    }
}

TEST_F(Title, CancelInTheExtraMenuFadesBackToTheMainMenu) {
    CountingTitle title;
    h.KeyDown(VK_ESCAPE, h.now + 700);
    h.KeyUp(VK_ESCAPE, h.now + 760);
    // Cancel in the main menu only waits for the key.
    h.KeyDown(VK_ESCAPE, h.now + 1500);
    h.KeyUp(VK_ESCAPE, h.now + 1560);
    h.Click(ButtonX(), ButtonY(0), h.now + 2500, 1, 60);
    title.hotSpots = CTitle::MakeHotSpots();
    ASSERT_EQ(title.Create(), 1);
    bool extraHiddenAtStart = false, mainShownAfter = false;
    h.At(h.now + 600, [&] {
        extraHiddenAtStart = !title.Button(0)->IsVisible() && title.Button(6)->IsVisible();
    });
    h.At(h.now + 2300, [&] {
        mainShownAfter = title.Button(0)->IsVisible() && !title.Button(6)->IsVisible() &&
                         title.menu == CTitle::kMainMenu;
    });
    SCRIPT_VALUE v;
    h.limit = h.now + 8000;
    h.Feed();
    title.Run(v, 1);
    EXPECT_EQ(v.integer, 1);
    EXPECT_TRUE(extraHiddenAtStart);
    EXPECT_TRUE(mainShownAfter);
    EXPECT_EQ(title.sounds, 2);  // the cancel in the extra menu, then start
}

TEST_F(Title, TheChosenMenuIsLeftPaintedIntoTheBackground) {
    // Extra 1 stays pressed in the picture, extra 2 is painted normal.
    struct Case {
        int button;
        int state0;  // the state button 0's place shows
    };
    for (const Case& c : {Case{0, 2}, Case{1, 0}}) {
        SCOPED_TRACE(c.button);
        for (uint32_t f : {4013u, 4014u}) Flag(f);
        CSpriteLayer* background = h.doc->FindSpriteLayer(0);
        ASSERT_NE(background, nullptr);
        background->ClearAll();
        CountingTitle title;
        h.Click(ButtonX(), ButtonY(c.button), h.now + 700, 1, 60);
        EXPECT_EQ(RunTitle(title, 1), 0x101 + c.button);
        // Inside the plate, left of its label.
        const uint32_t painted = *reinterpret_cast<const uint32_t*>(background->GetPixelPtr(
                                     CTitle::kButtonX + 30, CTitle::kButtonY + 40)) &
                                 0xFFFFFF;
        EXPECT_EQ(painted, TitleSheetColours::kPlate[c.state0] & 0xFFFFFF);
    }
}

// While the settings or the load screen covers the title its sheet is let
// go; back on the title it is opened again: the buttons are drawn from it
// as before, and the close paints them into the background.
TEST_F(Title, TheSheetIsLetGoWhileASystemScreenCoversTheTitle) {
    struct Watching : CSystemScreens {
        int32_t RunScreen(int32_t page) override {
            pages.push_back(page);
            sheetWhileShown.push_back(title != nullptr && title->Sheet() != nullptr);
            return -1;
        }
        const CTitle* title = nullptr;
        std::vector<int32_t> pages;
        std::vector<bool> sheetWhileShown;
    } watching;
    manager->SetScreens(&watching);
    Flag(4008);
    CSpriteLayer* background = h.doc->FindSpriteLayer(0);
    ASSERT_NE(background, nullptr);
    background->ClearAll();
    CountingTitle title;
    watching.title = &title;
    uint32_t t = h.now + 700;
    for (int button : {3, 2, 0}) {
        h.MouseMove(ButtonX(), ButtonY(button), t);
        h.Click(ButtonX(), ButtonY(button), t + 100, 1, 60);
        t += 1200;
    }
    EXPECT_EQ(RunTitle(title, 0), 1);
    EXPECT_EQ(watching.pages, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(watching.sheetWhileShown, (std::vector<bool>{false, false}));
    for (int button : {0, 2, 3}) {
        SCOPED_TRACE(button);
        const uint32_t painted =
            *reinterpret_cast<const uint32_t*>(background->GetPixelPtr(
                CTitle::kButtonX + 30, CTitle::kButtonY + CTitle::kButtonPitch * button + 40)) &
            0xFFFFFF;
        EXPECT_EQ(painted, TitleSheetColours::kPlate[CTitle::kNormal] & 0xFFFFFF);
    }
}

// A movie wait has the title's parts loaded meanwhile, and the next title
// takes them. Here the pictures change after the wait (an update archive with
// a plain sheet): only that title still leaves the first sheet's
// plates behind; the title after it reads its parts again.
TEST_F(Title, TheTitleAfterAMovieWaitTakesThePartsLoadedMeanwhile) {
    ASSERT_NE(h.doc->MoviePlayer(), nullptr);
    h.doc->MoviePlayer()->WaitBegins();
    constexpr uint32_t kPlain = 0xFF2A6F3C;
    ArchiveWriter update;
    update.Add(
        "TITLE_P.AKB",
        AkbPicture::Full(
            TitleSheetLayout::kWidth, TitleSheetLayout::kHeight,
            std::vector<uint32_t>(
                static_cast<size_t>(TitleSheetLayout::kWidth) * TitleSheetLayout::kHeight, kPlain))
            .Build());
    ASSERT_TRUE(update.Save(h.dir.File("plain.arc")));
    CArchiveFile plain;
    plain.OpenArchive(CStringUTF8(h.dir.File("plain.arc")), false, true);
    CArchiveManager::SetUpdateArchive(&plain);
    CSpriteLayer* background = h.doc->FindSpriteLayer(0);
    ASSERT_NE(background, nullptr);
    for (uint32_t want : {TitleSheetColours::kPlate[CTitle::kNormal], kPlain}) {
        background->ClearAll();
        h.Click(ButtonX(), ButtonY(0), h.now + 700, 1, 60);
        h.limit = h.now + 8000;
        h.Feed();
        SCRIPT_VALUE result;
        ASSERT_TRUE(screens.RunTitle(0, result));
        EXPECT_EQ(result.integer, 1);
        const uint32_t painted = *reinterpret_cast<const uint32_t*>(background->GetPixelPtr(
                                     CTitle::kButtonX + 30, CTitle::kButtonY + 40)) &
                                 0xFFFFFF;
        EXPECT_EQ(painted, want & 0xFFFFFF);
    }
}

TEST(TitleFunction, TheScriptGetsTheTitlesResult) {
    // Function 17 of library 29 in start mode 0; the result lands in system
    // value 10. Without its picture sheet the title still runs (empty
    // buttons).
    ScreenHarness h;
    h.Start("push 0\npush 17\nlib 29\nstore sys 10\nend\n");
    CSystemScreens screens;
    CScreenManager::GetInstance()->SetScreens(&screens);
    h.Click(ButtonX(), ButtonY(0), 700, 1, 60);
    h.limit = 8000;
    h.RunScript();
    EXPECT_EQ(h.doc->variables.systemValues[10].integer, 1);
    CScreenManager::GetInstance()->SetScreens(nullptr);
}

}  // namespace
