/*
 * Implements the display-mode handler. Init checks the colour depth, sets the size limits and may
 * queue a full-screen command. EnterFullScreen, EnterWindow and Minimize switch the window and
 * record the mode with SetScreenStatus. Restore, Maximize and RestoreRule wrap these behind
 * guard_, so a request that arrives during a switch is dropped. Hook maps the window's system
 * commands and size messages onto those entries, and all device, sleep, redraw, popup and keyboard
 * work goes through host_. wasFullScreen_ records that a minimise began in full screen, so the
 * later restore returns there by way of the window mode.
 */
#include "app/display.h"

#include <vector>

#include "core/config.h"
#include "core/string.h"
#include "platform/window.h"

void CDisplay::Init(plat::WindowId window) {
    window_ = window;
    const int32_t depth = host_.ColorDepth();
    // A depth of 24 or more passes; 16 bits, for example, throws before anything else is set.
    if (depth <= 23) throw CExecException("Display Setting Full Color or True Color");
    const uint32_t style =
        window != 0 ? static_cast<uint32_t>(plat::GetWindowLongPtr(window, plat::GWL_STYLE)) : 0;
    const bool menu = window != 0 && plat::GetMenu(window) != 0;
    const auto original = GetScreenOriginalSize(true);
    // The limits are twice and half the original size, each grown by AdjustWindowRect to an outer
    // size for the current style and menu. An 800 × 600 original gives client limits of 1600 ×
    // 1200 and 400 × 300.
    maxRect_ = plat::Rect{0, 0, original.first * 2, original.second * 2};
    plat::AdjustWindowRect(maxRect_, style, menu);
    minRect_ = plat::Rect{0, 0, original.first / 2, original.second / 2};
    plat::AdjustWindowRect(minRect_, style, menu);
    // The command is posted rather than run now, so the switch happens only once the message loop
    // dispatches it.
    if (GetConfigInt("/Screen/Status", 1) == kModeFullScreen && window != 0)
        plat::PostMessage(window, plat::WM_COMMAND, kFullScreenCommand, 0);
}

void CDisplay::PumpMessages() {
    // Keys pressed while the display switches are left to the main loop,
    // which reads them with the menu's accelerators after the switch: taken
    // here they would reach the window as plain keys, and an Alt+Enter
    // pressed again at once would be lost.
    std::vector<plat::Msg> keys;
    plat::Msg msg;
    for (int i = 0; i < 1000 && plat::PeekMessage(msg, plat::PM_REMOVE); ++i) {
        if (msg.message >= plat::WM_KEYDOWN && msg.message <= plat::WM_SYSCHAR) {
            keys.push_back(msg);
            continue;
        }
        plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
    }
    // The held keys are posted again in their original order, behind any messages queued since.
    for (const plat::Msg& key : keys)
        plat::PostMessage(key.window, key.message, key.wParam, key.lParam);
}

void CDisplay::ClosePopup() {
    host_.ClosePopupMenu();
}

void CDisplay::Redraw() {
    host_.RedrawAndPresent();
}

void CDisplay::EnterFullScreen() {
    ClosePopup();
    // Already in full screen, only the popup closes.
    if (mode_ == kModeFullScreen) return;
    // From a minimised window the window is restored first, so the toggle starts from a shown
    // window.
    if (mode_ == kModeMinimized) Restore(true);
    // Cleared before the toggle, so a later Restore does not aim for full screen again.
    wasFullScreen_ = 0;
    // The mode is taken only once the switch has worked: a failed switch
    // leaves the window, and the mode, as they were.
    if (!host_.ToggleFullScreen(true)) return;
    mode_ = kModeFullScreen;
    // A real video-mode change gets a one-second pause before maximising, then a pump of the
    // messages that the change produced.
    if (host_.IsRealFullScreen()) {
        host_.Sleep(1000);
        plat::ShowWindow(window_, plat::SW_MAXIMIZE);
        PumpMessages();
    } else {
        plat::ShowWindow(window_, plat::SW_MAXIMIZE);
    }
    Redraw();
    SetScreenStatus(kModeFullScreen);
}

void CDisplay::EnterWindow() {
    ClosePopup();
    // Outside full screen, restoring the window is enough; in full screen the device toggles back
    // first.
    if (mode_ != kModeFullScreen) {
        plat::ShowWindow(window_, plat::SW_RESTORE);
    } else if (!host_.ToggleFullScreen(true)) {
        // Still in full screen: the mode stays what the display shows.
        return;
    }
    mode_ = kModeWindow;
    SetScreenStatus(kModeWindow);
    PumpMessages();
    Redraw();
}

void CDisplay::Minimize() {
    ClosePopup();
    if (mode_ != kModeMinimized) {
        // The window mode is entered first and wasFullScreen_ is set after it, so Restore later
        // brings back full screen.
        if (mode_ == kModeFullScreen) {
            EnterWindow();
            wasFullScreen_ = 1;
        }
        mode_ = kModeMinimized;
        plat::ShowWindow(window_, plat::SW_MINIMIZE);
        SetScreenStatus(kModeMinimized);
    }
    guard_ = 0;
    host_.DisableKeyboard();
}

void CDisplay::Restore(bool toWindow) {
    // Ignored while any guarded switch is running.
    if (guard_ != 0) return;
    guard_ = 1;
    if (wasFullScreen_ != 0 && mode_ == kModeMinimized) {
        // Full screen is reached through the window: EnterWindow restores the minimised window,
        // then EnterFullScreen switches and clears wasFullScreen_.
        EnterWindow();
        EnterFullScreen();
    } else if (mode_ == kModeWindow) {
        // nothing to do
    } else if (mode_ == kModeFullScreen && !toWindow) {
        // With toWindow false, a call made in full screen runs the switch again, out to the window
        // and back in.
        EnterWindow();
        EnterFullScreen();
    } else {
        EnterWindow();
    }
    guard_ = 0;
}

void CDisplay::Maximize() {
    if (guard_ != 0) return;
    guard_ = 1;
    EnterFullScreen();
    guard_ = 0;
}

void CDisplay::RestoreRule() {
    if (guard_ != 0) return;
    guard_ = 1;
    // Gives the same outcome as Restore(false): full screen is re-entered through the window, a
    // plain minimise goes back to the window, and the window mode is left alone.
    if ((wasFullScreen_ != 0 && mode_ == kModeMinimized) || mode_ == kModeFullScreen) {
        EnterWindow();
        EnterFullScreen();
    } else if (mode_ == kModeMinimized) {
        EnterWindow();
    }
    guard_ = 0;
}

uint32_t CDisplay::Hook(plat::WindowId, uint32_t message, plat::WParam wParam, plat::LParam) {
    switch (message) {
        case plat::WM_SYSCOMMAND:
            // The low four bits of a system command are masked off before matching against the SC_
            // values.
            switch (wParam & 0xFFF0) {
                case plat::SC_MINIMIZE:
                    Minimize();
                    return 1;
                case plat::SC_MAXIMIZE:
                    Maximize();
                    return 1;
                case plat::SC_RESTORE:
                    RestoreRule();
                    return 1;
                default:
                    return 0;
            }
        case plat::WM_SIZE:
            switch (wParam) {
                case plat::SIZE_MINIMIZED:
                    Minimize();
                    return 1;
                case plat::SIZE_MAXIMIZED:
                    Maximize();
                    return 1;
                case plat::SIZE_RESTORED:
                    // A restored size acts only when returning from a minimise that began in full
                    // screen, but it is reported as handled either way.
                    if (wasFullScreen_ != 0 && mode_ == kModeMinimized) RestoreRule();
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}
