/*
 * Turns the main window's menu commands into system-request bits, setting toggles and display-mode
 * changes, all reached through the host object. On every message the hook first brings each item's
 * check and grey state up to date from the system flags, the lock status, the display mode and the
 * settings. In full screen, mouse moves near the top edge set window-status bits that ask for the
 * menu window to be opened or closed.
 */
#include "app/menu_event.h"

#include <algorithm>

#include "app/document.h"
#include "core/config.h"
#include "platform/window.h"
#include "script/system_values.h"

namespace {
// Lock-status bit that blocks quitting; while it is set, Quit and Window Settings are greyed.
constexpr uint32_t kLockExit = 0x8;
// Window-status bits that ask for the full-screen menu window to be opened or closed.
constexpr uint32_t kStatusOpenPopup = 0x4;
constexpr uint32_t kStatusClosePopup = 0x8;
}  // namespace

void CVelmorMenuEvent::Request(uint32_t bit) {
    // Without a request word, the request is dropped.
    if (uint32_t* word = host_.RequestWord()) *word |= bit;
}

void CVelmorMenuEvent::UpdateItemStates(plat::MenuId menu) {
    using plat::MF_CHECKED, plat::MF_GRAYED, plat::MF_ENABLED, plat::MF_UNCHECKED;
    uint32_t flags = host_.SystemFlags();
    uint32_t lock = host_.LockStatus();
    int mode = host_.DisplayMode();
    auto enable = [menu](uint32_t id, bool on) {
        plat::EnableMenuItem(menu, id, on ? MF_ENABLED : MF_GRAYED);
    };
    auto check = [menu](uint32_t id, bool on) {
        plat::CheckMenuItem(menu, id, on ? MF_CHECKED : MF_UNCHECKED);
    };
    enable(kTitle, (flags & kSysFlagTitleAllowed) != 0);
    // Quit is greyed either while quitting is locked or while the system menu's close item is
    // greyed.
    enable(kQuit, (lock & kLockExit) == 0 && host_.CloseItemNormal());
    check(kMinimize, mode == 3);
    check(kMaximize, mode == 2);
    check(kRestore, mode == 1);
    check(kOneMes, GetConfigOneMes());
    check(kAutoRead, GetConfigAutoRead());
    enable(kSettings, (flags & kSysFlagSettingsEnabled) != 0);
    enable(kSoundSettings, (flags & kSysFlagSettingsEnabled) != 0);
    enable(kWindowSettings, (lock & kLockExit) == 0);
    // This item is checked when the setting is off.
    check(kMesWndIsMove, !GetConfigMesWndIsMove());
}

uint32_t CVelmorMenuEvent::Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                                plat::LParam lParam) {
    plat::MenuId menu = host_.GetMenu();
    // The states are refreshed before every message, so a menu opened or a command checked
    // afterwards sees the current flags.
    if (menu != 0) UpdateItemStates(menu);
    switch (message) {
        case plat::WM_COMMAND:
            OnCommand(window, plat::LoWord(wParam), lParam, plat::HiWord(wParam));
            return 1;
        case plat::WM_MOUSEMOVE: {
            uint32_t* status = host_.WindowStatus();
            // Only in full screen (mode 2), with a menu and a status word.
            if (host_.DisplayMode() != 2 || menu == 0 || status == nullptr) return 0;
            int32_t y = host_.CursorY();
            int32_t top = host_.PictureTop();
            bool visible = host_.PopupVisible();
            // With the picture top at 0 and a menu height of 20, a move to y <= 0 asks to open the
            // menu window and a move to y >= 20 asks to close it; between the two nothing changes,
            // so the window does not flicker.
            if (visible && y >= top + plat::GetSystemMetrics(plat::SM_CYMENU))
                *status |= kStatusClosePopup;
            else if (!visible && y <= std::max(top, 0))
                *status |= kStatusOpenPopup;
            return 0;
        }
        case plat::WM_MEASUREITEM:
            OnMeasureItem();
            return 0;
        case plat::WM_DRAWITEM:
            OnDrawItem();
            return 0;
        default:
            return 0;
    }
}

void CVelmorMenuEvent::OnCommand(plat::WindowId, uint32_t id, plat::LParam, uint32_t) {
    switch (id) {
        case kQuit: {
            plat::MenuId menu = host_.GetMenu();
            // The command can arrive while the item is greyed (for instance from an accelerator),
            // so the grey state is read again; with no menu the quit is always requested.
            if (menu == 0 ||
                (plat::GetMenuState(menu, kQuit, plat::MF_BYCOMMAND) & plat::MF_GRAYED) == 0)
                Request(CScreenManager::kRequestQuit);
            break;
        }
        case kTitle:
            Request(CScreenManager::kRequestTitle);
            break;
        case kMinimize:
            host_.Minimize();
            break;
        case kMaximize:
            // The guard ignores a nested Maximize that arrives while EnterFullScreen is still
            // running.
            if (!fullScreenGuard) {
                fullScreenGuard = true;
                host_.EnterFullScreen();
                fullScreenGuard = false;
            }
            break;
        case kRestore:
            host_.RestoreWindow();
            break;
        case kWindowSettings:
            // The settings commands close the full-screen menu window before they ask for their
            // screen.
            host_.ClosePopupMenu();
            Request(CScreenManager::kRequestWindowSettings);
            break;
        case kOneMes:
            SetConfigOneMes(!GetConfigOneMes());
            break;
        case kAutoRead:
            SetConfigAutoRead(!GetConfigAutoRead());
            break;
        case kSettings:
            host_.ClosePopupMenu();
            Request(CScreenManager::kRequestSettings);
            break;
        case kToggleFullScreen: {
            int mode = host_.DisplayMode();
            // From a window it goes full screen through the guarded Maximize path, from full
            // screen it goes back to a window, and when minimised the mode is left as it is; the
            // keyboard is enabled again in all three cases.
            if (mode == 1) {
                OnCommand(0, kMaximize, 0, 0);
            } else if (mode == 2) {
                host_.RestoreWindow();
            }
            host_.EnableKeyboard();
            break;
        }
        case kMesWndIsMove:
            SetConfigMesWndIsMove(!GetConfigMesWndIsMove());
            break;
        case kVersion:
            host_.ShowVersionDialog();
            break;
        case kManual:
            host_.OpenManual();
            break;
        case kSoundSettings:
            host_.ClosePopupMenu();
            Request(CScreenManager::kRequestSoundSettings);
            break;
        default:
            break;
    }
}
