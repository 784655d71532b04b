// Menu commands set request bits, toggle settings or drive the display; the
// item states follow the system flags, the lock status and the settings.
#include "app/menu_event.h"

#include <gtest/gtest.h>

#include "app/document.h"
#include "core/config.h"
#include "platform/window.h"
#include "resources/menus.h"
#include "tests/tools/fake_settings.h"

using namespace plat;

namespace {

// The fixture acts as the menu handler's host. Each override returns or records a fixture field,
// so tests set the host's state directly and read back what the handler requested.
class MenuEvent : public testing::Test, public IMenuEventHost {
protected:
    MenuId GetMenu() override { return menu; }
    uint32_t* RequestWord() override { return &requests; }
    uint32_t SystemFlags() override { return systemFlags; }
    uint32_t LockStatus() override { return lockStatus; }
    int DisplayMode() override { return mode; }
    // Counts how many times the handler closed the popup menu, so a test can check which commands
    // do that.
    void ClosePopupMenu() override { ++popupClosed; }
    // The window actions append a word to calls, so a test can check their order as one string.
    void Minimize() override { calls += "min "; }
    void EnterFullScreen() override { calls += "full "; }
    void RestoreWindow() override { calls += "restore "; }
    void EnableKeyboard() override { calls += "keys "; }
    uint32_t* WindowStatus() override { return &status; }
    bool PopupVisible() override { return popupVisible; }
    int32_t CursorY() override { return cursorY; }
    int32_t PictureTop() override { return pictureTop; }

    // Builds a real menu from resource 108 and attaches the handler to this fixture. The menu must
    // exist first, because item states are read from it with GetMenuState.
    void SetUp() override {
        resources::MenuResource res;
        ASSERT_TRUE(resources::FindMenu(108, res));
        menu = CreateMenuFromTemplate(res.items, res.count);
        ASSERT_NE(menu, 0u);
        // The handler holds the fixture as its host, so the fixture's fields must be set before
        // any Hook call.
        handler = std::make_unique<CVelmorMenuEvent>(*this);
    }
    void TearDown() override { DestroyMenu(menu); }

    // Sends WM_COMMAND with the item id in the low word of wParam, and returns the handler's
    // result: 1 means the command was consumed.
    uint32_t Command(uint32_t id) { return handler->Hook(0, WM_COMMAND, MakeWParam(id, 0), 0); }
    bool Checked(uint32_t id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    bool Greyed(uint32_t id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

    // The settings store that the toggle commands write to. It is declared before handler, so the
    // handler is destroyed first.
    FakeSettings settings{"", "config.xml"};
    MenuId menu = 0;
    uint32_t requests = 0, systemFlags = 0, lockStatus = 0, status = 0;
    int mode = 1, popupClosed = 0;
    bool popupVisible = false;
    int32_t cursorY = 100, pictureTop = 0;
    std::string calls;
    std::unique_ptr<CVelmorMenuEvent> handler;
};

TEST_F(MenuEvent, CommandsSetTheirRequestBitsAndAreConsumed) {
    struct Case {
        uint32_t id;
        uint32_t bit;
        int closesPopup;
    } cases[] = {
        {40001, CScreenManager::kRequestQuit, 0},
        {40002, CScreenManager::kRequestTitle, 0},
        {40006, CScreenManager::kRequestWindowSettings, 1},
        {40009, CScreenManager::kRequestSettings, 1},
        {40049, CScreenManager::kRequestSoundSettings, 1},
    };
    systemFlags = 0xC;  // keeps back-to-title and the settings enabled
    for (const Case& c : cases) {
        requests = 0;
        popupClosed = 0;
        // Every listed command is consumed and sets exactly its own request bit; only the settings
        // and sound commands also close the popup.
        EXPECT_EQ(Command(c.id), 1u) << c.id;
        EXPECT_EQ(requests, c.bit) << c.id;
        EXPECT_EQ(popupClosed, c.closesPopup) << c.id;
    }
    requests = 0;
    EXPECT_EQ(Command(40999), 1u);  // an unknown id does nothing
    // 40045 is consumed but sets no request bit and calls no window action.
    EXPECT_EQ(Command(40045), 1u);
    EXPECT_EQ(requests, 0u);
    EXPECT_EQ(calls, "");
}

TEST_F(MenuEvent, QuitIsIgnoredWhileTheExitDialogLocksIt) {
    // Lock bit 0x8 greys quit and the window settings item, and the quit command then sets no
    // request.
    lockStatus = 0x8;
    Command(40001);
    EXPECT_TRUE(Greyed(40001));
    EXPECT_TRUE(Greyed(40006));
    EXPECT_EQ(requests, 0u);
    lockStatus = 0;
    Command(40001);
    EXPECT_FALSE(Greyed(40001));
    EXPECT_EQ(requests, CScreenManager::kRequestQuit);
}

TEST_F(MenuEvent, TogglesWriteTheSettingsAndShowAsChecks) {
    EXPECT_FALSE(GetConfigAutoRead());
    Command(40008);
    EXPECT_TRUE(GetConfigAutoRead());
    // Item states only update when the handler sees a message, so WM_NULL is used to refresh the
    // check marks.
    handler->Hook(0, WM_NULL, 0, 0);
    EXPECT_TRUE(Checked(40008));
    Command(40008);
    EXPECT_FALSE(GetConfigAutoRead());
    Command(40007);
    EXPECT_TRUE(GetConfigOneMes());
    bool isMove = GetConfigMesWndIsMove();
    Command(40026);
    EXPECT_EQ(GetConfigMesWndIsMove(), !isMove);
    // After the second toggle, the stored AutoRead value is 0, not missing.
    EXPECT_EQ(settings.config.GetInt("/Config/AutoRead", -1), 0);
}

TEST_F(MenuEvent, ItemStatesFollowTheSystemFlagsAndTheDisplayMode) {
    struct Case {
        uint32_t flags;
        int mode;
        bool title, settings;
        uint32_t checkedMode;
    } cases[] = {
        {0x0, 1, false, false, 40005},
        {0x4, 2, true, false, 40004},
        {0x8, 3, false, true, 40003},
    };
    for (const Case& c : cases) {
        systemFlags = c.flags;
        mode = c.mode;
        handler->Hook(0, WM_NULL, 0, 0);
        EXPECT_EQ(Greyed(40002), !c.title) << c.flags;
        EXPECT_EQ(Greyed(40009), !c.settings) << c.flags;
        EXPECT_EQ(Greyed(40049), !c.settings) << c.flags;
        for (uint32_t id : {40003u, 40004u, 40005u}) EXPECT_EQ(Checked(id), id == c.checkedMode);
    }
}

TEST_F(MenuEvent, DisplayCommandsAndTheFullScreenToggle) {
    Command(40003);
    Command(40004);
    Command(40005);
    // 40003, 40004 and 40005 call Minimize, EnterFullScreen and RestoreWindow, in that order.
    EXPECT_EQ(calls, "min full restore ");
    calls.clear();
    mode = 1;
    // 40011 switches between modes: from mode 1 it enters full screen and from mode 2 it restores.
    // Either way it then re-enables the keyboard.
    Command(40011);
    EXPECT_EQ(calls, "full keys ");
    calls.clear();
    mode = 2;
    Command(40011);
    EXPECT_EQ(calls, "restore keys ");
}

// In mode 2, with the popup hidden, a cursor exactly at pictureTop sets status bit 0x4. With the
// popup shown, the cursor must reach pictureTop plus the menu height to set 0x8. For example, if
// the menu height is 20, y=59 leaves status at 0 and y=60 sets 0x8. The mouse move itself is never
// consumed.
TEST_F(MenuEvent, TheCursorAtThePictureTopOpensTheFullScreenMenu) {
    int32_t menuHeight = GetSystemMetrics(SM_CYMENU);
    mode = 2;
    pictureTop = 40;
    struct Case {
        bool visible;
        int32_t y;
        uint32_t status;
    } cases[] = {
        {false, 40, 0x4},
        {false, 41, 0},
        {true, 40 + menuHeight - 1, 0},
        {true, 40 + menuHeight, 0x8},
    };
    for (const Case& c : cases) {
        status = 0;
        popupVisible = c.visible;
        cursorY = c.y;
        EXPECT_EQ(handler->Hook(0, WM_MOUSEMOVE, 0, 0), 0u);
        EXPECT_EQ(status, c.status) << c.y;
    }
    mode = 1;  // only in full screen
    status = 0;
    popupVisible = false;
    cursorY = 0;
    handler->Hook(0, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(status, 0u);
}

}  // namespace
