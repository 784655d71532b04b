#include "app/menu_event.h"

#include <algorithm>

#include "app/document.h"
#include "core/config.h"
#include "platform/window.h"
#include "script/system_values.h"

namespace {
constexpr uint32_t kLockExit = 0x8;
constexpr uint32_t kStatusOpenPopup = 0x4;
constexpr uint32_t kStatusClosePopup = 0x8;

template <class R>
R Call(const std::function<R()>& f, R fallback) {
    return f ? f() : fallback;
}
void Call(const std::function<void()>& f) {
    if (f) f();
}
}  // namespace

void CVelmorMenuEvent::Request(uint32_t bit) {
    if (uint32_t* word = Call<uint32_t*>(ctx_.requestWord, nullptr)) *word |= bit;
}

void CVelmorMenuEvent::UpdateItemStates(plat::MenuId menu) {
    using plat::MF_CHECKED, plat::MF_GRAYED, plat::MF_ENABLED, plat::MF_UNCHECKED;
    uint32_t flags = Call<uint32_t>(ctx_.systemFlags, 0);
    uint32_t lock = Call<uint32_t>(ctx_.lockStatus, 0);
    int mode = Call<int>(ctx_.displayMode, 1);
    auto enable = [menu](uint32_t id, bool on) {
        plat::EnableMenuItem(menu, id, on ? MF_ENABLED : MF_GRAYED);
    };
    auto check = [menu](uint32_t id, bool on) {
        plat::CheckMenuItem(menu, id, on ? MF_CHECKED : MF_UNCHECKED);
    };
    enable(kTitle, (flags & kSysFlagTitleAllowed) != 0);
    enable(kQuit, (lock & kLockExit) == 0 && Call<bool>(ctx_.closeItemNormal, true));
    check(kMinimize, mode == 3);
    check(kMaximize, mode == 2);
    check(kRestore, mode == 1);
    check(kOneMes, GetConfigOneMes());
    check(kAutoRead, GetConfigAutoRead());
    enable(kSettings, (flags & kSysFlagSettingsEnabled) != 0);
    enable(kSoundSettings, (flags & kSysFlagSettingsEnabled) != 0);
    enable(kWindowSettings, (lock & kLockExit) == 0);
    check(kMesWndIsMove, !GetConfigMesWndIsMove());
}

uint32_t CVelmorMenuEvent::Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                                plat::LParam lParam) {
    plat::MenuId menu = Call<plat::MenuId>(ctx_.getMenu, 0);
    if (menu != 0) UpdateItemStates(menu);
    switch (message) {
        case plat::WM_COMMAND:
            OnCommand(window, plat::LoWord(wParam), lParam, plat::HiWord(wParam));
            return 1;
        case plat::WM_MOUSEMOVE: {
            uint32_t* status = Call<uint32_t*>(ctx_.windowStatus, nullptr);
            if (Call<int>(ctx_.displayMode, 1) != 2 || menu == 0 || status == nullptr) return 0;
            int32_t y = Call<int32_t>(ctx_.cursorY, 0);
            int32_t top = Call<int32_t>(ctx_.pictureTop, 0);
            bool visible = Call<bool>(ctx_.popupVisible, false);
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
            plat::MenuId menu = Call<plat::MenuId>(ctx_.getMenu, 0);
            if (menu == 0 ||
                (plat::GetMenuState(menu, kQuit, plat::MF_BYCOMMAND) & plat::MF_GRAYED) == 0)
                Request(CScreenManager::kRequestQuit);
            break;
        }
        case kTitle:
            Request(CScreenManager::kRequestTitle);
            break;
        case kMinimize:
            Call(ctx_.minimize);
            break;
        case kMaximize:
            if (!fullScreenGuard) {
                fullScreenGuard = true;
                Call(ctx_.enterFullScreen);
                fullScreenGuard = false;
            }
            break;
        case kRestore:
            Call(ctx_.restoreWindow);
            break;
        case kWindowSettings:
            Call(ctx_.closePopupMenu);
            Request(CScreenManager::kRequestWindowSettings);
            break;
        case kOneMes:
            SetConfigOneMes(!GetConfigOneMes());
            break;
        case kAutoRead:
            SetConfigAutoRead(!GetConfigAutoRead());
            break;
        case kSettings:
            Call(ctx_.closePopupMenu);
            Request(CScreenManager::kRequestSettings);
            break;
        case kToggleFullScreen: {
            int mode = Call<int>(ctx_.displayMode, 1);
            if (mode == 1) {
                OnCommand(0, kMaximize, 0, 0);
            } else if (mode == 2) {
                Call(ctx_.restoreWindow);
            }
            Call(ctx_.enableKeyboard);
            break;
        }
        case kMesWndIsMove:
            SetConfigMesWndIsMove(!GetConfigMesWndIsMove());
            break;
        case kVersion:
            Call(ctx_.showVersionDialog);
            break;
        case kManual:
            Call(ctx_.openManual);
            break;
        case kSoundSettings:
            Call(ctx_.closePopupMenu);
            Request(CScreenManager::kRequestSoundSettings);
            break;
        default:
            break;
    }
}
