// The screen manager's confirmations through the system screens: the exit
// and back-to-title requests show the dialog and follow its answer.
#include <gtest/gtest.h>

#include <functional>

#include "core/config.h"
#include "screens/system_screens.h"
#include "script/document_code.h"
#include "tests/tools/dialog_sheet.h"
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

}  // namespace
