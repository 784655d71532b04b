// The main window's menu commands: each command sets a system-request bit,
// toggles a setting or changes the display mode, and the item states (checks
// and greys) follow the settings and the running screens.
#pragma once
#include <cstdint>
#include <functional>

#include "app/win_hook.h"
#include "platform/menu.h"

class CMenuEvent : public IWinHook {
public:
    virtual void OnCommand(plat::WindowId window, uint32_t id, plat::LParam control,
                           uint32_t notification) = 0;
    virtual void OnMeasureItem() {}
    virtual void OnDrawItem() {}
};

// What the commands and item states need of the objects around them. Each
// part may be left empty: the command or state that needs it then does nothing.
struct MENU_EVENT_CONTEXT {
    std::function<plat::MenuId()> getMenu;   // the menu in use
    std::function<uint32_t*()> requestWord;  // the system-request word
    std::function<uint32_t()> systemFlags;   // system value 55
    std::function<uint32_t()> lockStatus;    // the screen manager's lock-status word
    std::function<void()> closePopupMenu;    // the full-screen menu window
    std::function<int()> displayMode;        // 1 window, 2 full screen, 3 minimised
    std::function<void()> minimize;          // the display-mode handler's operations
    std::function<void()> enterFullScreen;
    std::function<void()> restoreWindow;
    std::function<void()> enableKeyboard;
    std::function<void()> showVersionDialog;
    std::function<void()> openManual;       // the electronic manual
    std::function<bool()> closeItemNormal;  // the system menu's close item is not greyed
    // Full-screen menu window: the window-status word, whether the menu
    // window shows, the client y of the cursor and the top of the picture.
    std::function<uint32_t*()> windowStatus;
    std::function<bool()> popupVisible;
    std::function<int32_t()> cursorY;
    std::function<int32_t()> pictureTop;
};

class CVelmorMenuEvent : public CMenuEvent {
public:
    // Command ids of the menus and accelerators.
    enum : uint32_t {
        kQuit = 40001,
        kTitle = 40002,
        kMinimize = 40003,
        kMaximize = 40004,
        kRestore = 40005,
        kWindowSettings = 40006,
        kOneMes = 40007,
        kAutoRead = 40008,
        kSettings = 40009,
        kToggleFullScreen = 40011,
        kMesWndIsMove = 40026,
        kVersion = 40029,
        kManual = 40035,
        kSoundSettings = 40049,
    };

    explicit CVelmorMenuEvent(MENU_EVENT_CONTEXT context) : ctx_(std::move(context)) {}

    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override;
    // Brings every item's check and grey state up to date in the menu.
    void UpdateItemStates(plat::MenuId menu);
    void OnCommand(plat::WindowId window, uint32_t id, plat::LParam control,
                   uint32_t notification) override;

    // The display handler's guard against entering full screen twice.
    bool fullScreenGuard = false;

private:
    void Request(uint32_t bit);

    MENU_EVENT_CONTEXT ctx_;
};
