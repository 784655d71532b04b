// The screen manager's confirmations through the system screens: the exit
// and back-to-title requests show the dialog and follow its answer. The
// choice window run by the script through the system screens.
#include <gtest/gtest.h>

#include <functional>

#include "core/config.h"
#include "screens/load_dialog.h"
#include "screens/save_dialog.h"
#include "screens/system_screens.h"
#include "script/document_code.h"
#include "script/flag.h"
#include "tests/tools/dialog_sheet.h"
#include "tests/tools/saveload_sheet.h"
#include "tests/ui/choice_fixture.h"
#include "tests/ui/screen_harness.h"
#include "ui/message_window.h"
#include "ui/normal_select.h"

namespace {

// Window pixels of the buttons' centres (the design screen at half size).
constexpr int kYesX = 404, kNoX = 555, kButtonY = 281;

class Confirmations : public ::testing::Test {
protected:
    void SetUp() override {
        h.AddLayer("DIALOG_P.AKB",
                   BuildDialogSheet(ParseDialogSheetSource("yes はい\nno いいえ\n")));
        h.Start();
        manager = CScreenManager::GetInstance();
        manager->SetScreens(&screens);
    }
    void TearDown() override { manager->SetScreens(nullptr); }

    // The code the request threw, or -1 when it returned.
    int64_t Outcome(const std::function<void()>& request) {
        h.limit = h.now + 3000;
        try {
            request();
        } catch (tagDOCUMENT_CODE code) {
            return code;
        }
        return -1;
    }

    ScreenHarness h;
    CSystemScreens screens;
    CScreenManager* manager = nullptr;
};

TEST_F(Confirmations, TheExitAndTitleRequestsFollowTheDialog) {
    struct Case {
        const char* name;
        bool exit;
        bool switchedOff;
        int clickX;  // 0: no click (the dialog must not be shown)
        int64_t outcome;
    };
    const Case cases[] = {
        {"exit, no", true, false, kNoX, -1},
        {"exit, yes", true, false, kYesX, kDocEndProgram},
        {"exit switched off: yes without asking", true, true, 0, kDocEndProgram},
        {"title, no", false, false, kNoX, -1},
        {"title switched off", false, true, 0, kDocBackToTitle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t number = c.exit ? 1 : 0;
        SetConfigDialogEnable(number, c.switchedOff ? 0 : 1);
        if (c.clickX != 0) h.Click(c.clickX, kButtonY, h.now + 300, 1, 100);
        const uint32_t start = h.now;
        const int64_t outcome = Outcome([&] {
            if (c.exit) {
                manager->ConfirmExit();
            } else {
                manager->ConfirmReturnToTitle(0, 0);
            }
        });
        EXPECT_EQ(outcome, c.outcome);
        // Without a dialog the answer comes at once.
        if (c.clickX == 0) {
            EXPECT_LT(h.now - start, 100u);
        }
        EXPECT_LT(h.now, h.limit);
    }
}

TEST(ConfirmationSheet, WithoutItsPictureSheetTheDialogCannotBeMade) {
    ScreenHarness h;
    h.Start();
    CSystemScreens screens;
    int32_t answer = 5;
    EXPECT_EQ(screens.RunConfirmation(1, 200, &answer), -1);
    EXPECT_EQ(answer, 5);
}

// The system screens with the settings screen standing in: it records the
// frame's pixel on the first plate while it runs.
class ChoiceScreens : public CSystemScreens {
public:
    int32_t RunScreen(int32_t page) override {
        pages.push_back(page);
        seenUnder = h->Pixel(h->Frame(), 445, 269) & 0xFFFFFF;
        return -1;
    }
    ScreenHarness* h = nullptr;
    std::vector<int32_t> pages;
    uint32_t seenUnder = 0;
};

TEST(ChoiceScreen, TheScriptGetsTheValuePlusOneAndSettingsHideThePlates) {
    ChoiceScreens screens;  // outlives the document
    ScreenHarness h;
    screens.h = &h;
    h.AddLayer("MESSAGE_P.AKB", PlateSheet());
    h.AddLayer("SAVELOAD_P.AKB", BuildSaveLoadSheet());
    h.AddLayer("SAVELOAD_BG.AKB", BuildSaveLoadBackground());
    h.Start(ChoiceScript({{4, 9}}) + "push 2\nlib 1\nstore sys 10\nend\n");
    CScreenManager* manager = CScreenManager::GetInstance();
    manager->SetScreens(&screens);
    screens.CreateScreens();
    // The window goes before the document does.
    struct Release {
        ChoiceScreens& screens;
        ~Release() { screens.ReleaseScreens(); }
    } release{screens};
    h.limit = 30000;
    // Once the first plate is on screen: the settings request, then a click
    // on the second plate, with a look at the first plate in between.
    uint32_t seenAfter = 0;
    std::function<void()> whenIn = [&] {
        if ((h.Pixel(h.Frame(), 445, 269) & 0xFFFFFF) != kPlateColour[0])
            return h.At(h.now + 20, whenIn);
        h.At(h.now + 100, [&] { *h.doc->RequestWord() |= CScreenManager::kRequestSettings; });
        h.At(h.now + 500, [&] { seenAfter = h.Pixel(h.Frame(), 445, 269) & 0xFFFFFF; });
        h.MouseMove(480, 200, h.now + 600);
        h.Click(480, 200, h.now + 650);
    };
    h.At(20, whenIn);
    h.RunScript();
    EXPECT_EQ(SystemInt(h.doc->variables, 10), 10);
    EXPECT_EQ(screens.pages, std::vector<int32_t>{0});
    for (uint32_t c : kPlateColour) EXPECT_NE(screens.seenUnder, c);
    EXPECT_EQ(seenAfter, kPlateColour[0]);
}

// The story's page (spoken, with a name) before the choice, then the choice
// script: its choice and the next page (told, without a name). The choice
// script records nothing and sets no recording bit of its own: after a load
// it runs from its top with the flags the save holds.
const char kPageBeforeChoice[] =
    "push 64\npush 20480\npush 16\npush 4096\npush 0\nlib 14\n"
    "read sys 55\npush 132\nbor\nstore sys 55\n"  // saving allowed, backlog recorded
    "push 8\npush 0\nlib 22\npush 8\npush 0\nlib 24\n"
    "push 0\npush -1\npush 280\npush 1920\npush 8\npush 0\nlib 19\n"
    "push 0\npush 10\npush 460\npush 1920\npush 7\npush 0\nlib 19\n"
    "push 36\nstore sys 30\npush 48\nstore sys 31\npush 0\nstore sys 32\n"
    "push 16777215\nstore sys 33\npush 32\nstore sys 34\npush 32\nstore sys 35\n"
    "push 32\npush 32\npush 0\nlib 10\n"
    "push 0\nlib 2\npush 1\nlib 2\npush 1\npush 2\nlib 2\n"
    "push 2\nlib 22\nutext \"まえのページ\"\npush \"真琴\"\npush 7\nlib 29\npush 3\nlib 22\n"
    "push 1\npush 0\npush 3\nlib 2\n"
    "push \"CHOICE.MES\"\npush 0\nlib 21\n";
const char kChoiceThenPage[] =
    "push 7\nstore sys 53\npush 2\nstore sys 29\n"
    "push 0\npush 0\nlib 1\n"
    "push 0\nchoice after0\ntext \"選択肢一\"\nend\nafter0:\n"
    "push 1\nchoice after1\ntext \"選択肢二\"\nend\nafter1:\n"
    "push 2\nlib 1\nstore sys 10\n"
    "utext \"つぎのページ\"\npush 3\nlib 22\n"
    "push 2\npush 0\npush 3\nlib 2\n"
    "push 77\nstore sys 12\nend\n";

// Near-white pixels of the message window's name plate and text (the window
// at its default top, 760): the page's white glyphs.
int WindowInk(const std::vector<uint32_t>& frame) {
    int ink = 0;
    for (int y = 760 + 80; y < 760 + 250; ++y)
        for (int x = 200; x < 1720; ++x) {
            const uint32_t p = frame[static_cast<size_t>(y) * 1920 + x];
            ink += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
        }
    return ink;
}

// The auto save before a choice keeps the game's backlog recording bit: the
// slot holds it as it was before the choice, and after loading the slot (from
// inside the choice, as the load screen does) the page after the choice opens
// its own backlog entry, which the message window shows, not the page before.
// The loaded game is shown alone: under its choice the window holds neither
// the page that was shown when the load came nor its name, and the backlog
// holds none of that play's pages. The bar's quick load follows the saves on
// disk: a quick save made after the auto save stays loadable.
TEST(ChoiceScreen, TheAutoSaveKeepsTheRecordingBitForThePageAfterALoad) {
    CSystemScreens screens;  // outlives the document
    ScreenHarness h;
    h.AddLayer("MESSAGE_P.AKB", PlateSheet());
    h.AddLayer("SAVELOAD_P.AKB", BuildSaveLoadSheet());
    h.AddLayer("SAVELOAD_BG.AKB", BuildSaveLoadBackground());
    h.AddScript("CHOICE.MES", kChoiceThenPage);
    h.settings.Set("/Config/AutoSave/Enable", 1);
    h.Start(kPageBeforeChoice);
    h.doc->saveFolder = h.dir.Path();
    CScreenManager* manager = CScreenManager::GetInstance();
    manager->SetScreens(&screens);
    screens.CreateScreens();
    struct Release {
        CSystemScreens& screens;
        ~Release() { screens.ReleaseScreens(); }
    } release{screens};
    h.limit = 40000;

    // Every 300 ms: a click in the message window's text ends a page; the
    // first time the choice is shown its auto save is looked at and loaded,
    // the second time its second plate is clicked; the page after it is
    // looked at while it waits.
    int loads = 0;
    bool picked = false;
    uint32_t savedFlags = 0;
    int inkBeforeLoad = -1, inkAfterLoad = -1;
    int32_t quickLoadState = -1;
    std::string pageShown, entryText, entryName;
    int32_t entries = -1;
    std::function<void()> drive = [&] {
        h.At(h.now + 300, drive);
        const std::vector<ISelect*>& active = manager->GetActiveScreens();
        ISelect* top = active.empty() ? nullptr : active.back();
        if (auto* choice = dynamic_cast<CNormalSelect*>(top)) {
            // Not before the plates are in and the auto save is written.
            if (choice->GetState() == 0 ||
                h.doc->variables.byteFlags[CNormalSelect::kFlagAutoSaving] != 0)
                return;
            if (loads == 0) {
                FLAG_OBJECT slot;
                ASSERT_TRUE(LoadFlagFile(CStringUTF8(h.dir.File("FLAG101")), slot));
                savedFlags = slot.SystemFlags();
                inkBeforeLoad = WindowInk(h.Frame());
                ASSERT_TRUE(screens.SaveScreen()->QuickSave());
                ++loads;
                screens.LoadScreen()->LoadSlot(101, false);
                ADD_FAILURE() << "the auto save was not loaded";
            } else if (!picked) {
                inkAfterLoad = WindowInk(h.Frame());
                quickLoadState = choice->GetButtonState(3, 0);
                picked = true;
                h.MouseMove(480, 200, h.now + 10);
                h.Click(480, 200, h.now + 60);
            }
            return;
        }
        if (auto* window = dynamic_cast<CMesWnd*>(top); window != nullptr && picked) {
            pageShown = window->page.text.Str();
            LOG_ENTRY* newest = h.doc->Manager().log.NewestRecorded();
            entryText = newest != nullptr ? newest->text.Str() : "";
            entryName = newest != nullptr ? newest->name.Str() : "";
            entries = h.doc->Manager().log.CountUsed();
        }
        h.MouseMove(150, 460, h.now + 10);
        h.Click(150, 460, h.now + 60);
    };
    h.At(300, drive);
    h.RunScript();
    EXPECT_EQ(SystemInt(h.doc->variables, 12), 77) << "the page after the choice never ended";
    EXPECT_EQ(loads, 1);
    EXPECT_NE(savedFlags & kSysFlagRecord, 0u);
    EXPECT_EQ(SystemInt(h.doc->variables, 10), 2);
    EXPECT_GT(inkBeforeLoad, 0) << "the page before the choice was not under it";
    EXPECT_EQ(inkAfterLoad, 0) << "the page of the play left behind stayed in the window";
    EXPECT_EQ(quickLoadState, 0) << "the quick save made after the auto save cannot be loaded";
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(entryText, "つぎのページ");
    EXPECT_EQ(entryName, "");
    EXPECT_EQ(pageShown, "つぎのページ");
}

}  // namespace
