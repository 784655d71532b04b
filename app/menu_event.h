// The main window's menu commands: each command sets a system-request bit,
// toggles a setting or changes the display mode, and the item states (checks
// and greys) follow the settings and the running screens.
#pragma once
#include <cstdint>

#include "app/win_hook.h"
#include "platform/menu.h"

class CMenuEvent : public IWinHook {
public:
    virtual void OnCommand(plat::WindowId window, uint32_t id, plat::LParam control,
                           uint32_t notification) = 0;
    virtual void OnMeasureItem() {}
    virtual void OnDrawItem() {}
};

// What the commands and item states ask of the program around them: the
// window, the document, the screen manager and the display-mode handler.
// Each answer has a default for a program without that part (the command or
// state that needs it then does nothing).
class IMenuEventHost {
public:
    virtual ~IMenuEventHost() = default;
    virtual plat::MenuId GetMenu() { return 0; }         // the menu in use
    virtual uint32_t* RequestWord() { return nullptr; }  // the system-request word
    virtual uint32_t SystemFlags() { return 0; }         // system value 55
    virtual uint32_t LockStatus() { return 0; }          // the screen manager's lock-status word
    virtual void ClosePopupMenu() {}                     // the full-screen menu window
    virtual int DisplayMode() { return 1; }              // 1 window, 2 full screen, 3 minimised
    virtual void Minimize() {}                           // the display-mode handler's operations
    virtual void EnterFullScreen() {}
    virtual void RestoreWindow() {}
    virtual void EnableKeyboard() {}
    virtual void ShowVersionDialog() {}
    virtual void OpenManual() {}                     // the electronic manual
    virtual bool CloseItemNormal() { return true; }  // the system menu's close item is not greyed
    // Full-screen menu window: the window-status word, whether the menu
    // window shows, the client y of the cursor and the top of the picture.
    virtual uint32_t* WindowStatus() { return nullptr; }
    virtual bool PopupVisible() { return false; }
    virtual int32_t CursorY() { return 0; }
    virtual int32_t PictureTop() { return 0; }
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

    explicit CVelmorMenuEvent(IMenuEventHost& host) : host_(host) {}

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

    IMenuEventHost& host_;
};
