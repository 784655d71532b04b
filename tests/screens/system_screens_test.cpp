// The screen manager's confirmations through the system screens: the exit
// and back-to-title requests show the dialog and follow its answer. The
// choice window run by the script through the system screens.
#include <gtest/gtest.h>

#include <functional>

#include "core/config.h"
#include "screens/system_screens.h"
#include "script/document_code.h"
#include "script/flag.h"
#include "tests/tools/dialog_sheet.h"
#include "tests/tools/saveload_sheet.h"
#include "tests/ui/choice_fixture.h"
#include "tests/ui/screen_harness.h"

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

}  // namespace
