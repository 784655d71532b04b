// The display-mode handler: keeps the main window in one of three modes
// (window, full screen, minimised), switches between them on menu commands,
// window-menu commands and size messages, and records the mode in
// "/Screen/Status" so that the next start comes back in it. The swap-chain
// switch itself is the drawing device's; this decides when, in which order,
// and what the window and the settings do around it.
#pragma once
#include <cstdint>

#include "app/win_hook.h"
#include "platform/messages.h"

// What the handler asks of the drawing device, the window and the input.
// Each answer has a default for a handler without them (the operation does
// nothing; the switch fails).
class IDisplayHost {
public:
    virtual ~IDisplayHost() = default;
    // The desktop's colour depth in bits per pixel.
    virtual int32_t ColorDepth() { return 32; }
    // The device's switch between window and full screen (a toggle);
    // showWindow matters when it ends in the window. False when it failed and
    // the display stayed as it was.
    virtual bool ToggleFullScreen(bool /*showWindow*/) { return false; }
    // The full screen in force is a real video-mode change.
    virtual bool IsRealFullScreen() { return false; }
    // Draws and presents the frame under the RenderLock when the device is ready.
    virtual void RedrawAndPresent() {}
    virtual void ClosePopupMenu() {}
    virtual void DisableKeyboard() {}
    virtual void Sleep(uint32_t /*ms*/) {}
};

class CDisplay : public IWinHook {
public:
    enum : int32_t { kModeWindow = 1, kModeFullScreen = 2, kModeMinimized = 3 };
    // The command that asks for full screen ("最大化").
    static constexpr uint32_t kFullScreenCommand = 40004;

    explicit CDisplay(IDisplayHost& host) : host_(host) {}

    // Checks the desktop's colour depth (23 bits or fewer throw
    // "Display Setting Full Color or True Color"), sets the size limits from
    // the original screen size, and asks for full screen once the message
    // loop runs when the last run ended in it.
    void Init(plat::WindowId window);
    void Minimize();
    void Restore(bool toWindow);
    void EnterFullScreen();
    void EnterWindow();
    // The guarded entry into full screen of the maximise commands.
    void Maximize();
    // Takes and dispatches at most 1000 waiting messages.
    static void PumpMessages();

    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override;

    int32_t GetMode() const { return mode_; }
    bool IsGuarded() const { return guard_ != 0; }
    void SetGuard(bool on) { guard_ = on ? 1 : 0; }
    bool WasFullScreen() const { return wasFullScreen_ != 0; }
    const plat::Rect& MaxRect() const { return maxRect_; }
    const plat::Rect& MinRect() const { return minRect_; }

private:
    void ClosePopup();
    void Redraw();
    void RestoreRule();

    plat::Rect maxRect_;
    plat::Rect minRect_;
    int32_t mode_ = kModeWindow;
    int32_t guard_ = 0;
    int32_t wasFullScreen_ = 0;
    plat::WindowId window_ = 0;
    IDisplayHost& host_;
};
