// The system screens opened over a story page that waits in the message
// window: the click or key that leaves a screen is the screen's own and does
// not also end the page below it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/screen_manager.h"
#include "screens/system_screens.h"
#include "script/flag.h"
#include "tests/tools/saveload_sheet.h"
#include "tests/ui/screen_harness.h"

namespace {

// One page in the message window (with a read-text record, a backlog and
// the effect channels the screens' sounds play in); system value 12 is 77
// once it has ended.
const char kPageScript[] =
    "push 1\npush 0\npush 16\npush 16\npush 0\nlib 14\n"
    "read sys 55\npush 136\nbor\nstore sys 55\n"
    "push 8\npush 0\nlib 24\npush 8\npush 0\nlib 22\npush 3\npush 0\nlib 16\n"
    "push 0\npush -1\npush 280\npush 1920\npush 8\npush 0\nlib 19\n"
    "push 36\nstore sys 30\npush 48\nstore sys 31\npush 0\nstore sys 32\n"
    "push 16777215\nstore sys 33\npush 32\nstore sys 34\npush 32\nstore sys 35\n"
    "push 32\npush 32\npush 0\nlib 10\n"
    "push 0\nlib 2\npush 1\nlib 2\npush 1\npush 2\nlib 2\n"
    "utext \"港の灯りが瞬いている。\"\n"
    "push 3\nlib 22\n"
    "push 0\npush 0\npush 3\nlib 2\nstore sys 10\n"
    "push 77\nstore sys 12\nend\n";

// Window pixels (the design screen at half size): the settings page's leave
// button, which lies over the message window, and a point above the window.
constexpr int32_t kLeaveX = 1729 / 2, kLeaveY = 941 / 2;
constexpr int32_t kAboveX = 480, kAboveY = 100;

// The page with the settings asked for at 200 ms and left by `leave` from
// 1200 ms on; a click above the window at 2500 ms ends the page. The clock
// when the page ended.
uint32_t PageEnd(const std::function<void(ScreenHarness&)>& leave) {
    CSystemScreens screens;  // outlives the document
    ScreenHarness h;
    h.AddLayer("SETTING_P.AKB", FixtureSheet("SETTING_P.AKB"));
    h.AddLayer("SETTING_COVER.AKB", FixtureSheet("SETTING_COVER.AKB"));
    h.AddLayer("SETTING_BG.AKB", FixtureSheet("SETTING_BG.AKB"));
    h.AddLayer("SAVELOAD_P.AKB", BuildSaveLoadSheet());
    h.AddLayer("SAVELOAD_BG.AKB", BuildSaveLoadBackground());
    h.step = 5;
    h.Start(kPageScript);
    CScreenManager* manager = CScreenManager::GetInstance();
    manager->SetScreens(&screens);
    screens.CreateScreens();
    struct Release {
        CSystemScreens& screens;
        CScreenManager* manager;
        ~Release() {
            screens.ReleaseScreens();
            manager->SetScreens(nullptr);
        }
    } release{screens, manager};
    h.At(200, [&] { *h.doc->RequestWord() |= CScreenManager::kRequestSettings; });
    leave(h);
    h.MouseMove(kAboveX, kAboveY, 2400);
    h.Click(kAboveX, kAboveY, 2500, 1, 100);
    h.limit = 10000;
    h.RunScript();
    EXPECT_EQ(SystemInt(h.doc->variables, 12), 77) << "the page never ended";
    return h.now;
}

TEST(ScreensOverAPage, WhatLeavesTheSettingsDoesNotEndThePage) {
    struct Way {
        const char* name;
        std::function<void(ScreenHarness&)> leave;
    };
    const Way ways[] = {
        {"the leave button",
         [](ScreenHarness& h) {
             h.MouseMove(kLeaveX, kLeaveY, 1200);
             h.Click(kLeaveX, kLeaveY, 1300, 1, 100);
         }},
        {"an arrow key to the leave button, then Return",
         [](ScreenHarness& h) {
             h.MouseMove(kAboveX, kAboveY, 1200);
             h.KeyDown(plat::VK_DOWN, 1300);
             h.KeyUp(plat::VK_DOWN, 1400);
             h.KeyDown(plat::VK_RETURN, 1600);
             h.KeyUp(plat::VK_RETURN, 1700);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        EXPECT_GE(PageEnd(way.leave), 2500u);
    }
}

}  // namespace
