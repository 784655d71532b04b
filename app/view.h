// The main window: its menu strip, accelerators, full-screen menu window and
// the window-status word that the main loop and the request dispatcher read.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/popup_menu.h"
#include "app/window.h"
#include "platform/menu.h"

// What the main window asks of the drawing and display-mode side.
class IViewHost {
public:
    virtual ~IViewHost() = default;
    // Redraws and presents the current frame when the device is ready; called
    // under the RenderLock on paint and activation.
    virtual void RedrawAndPresent() = 0;
    // The display mode (1 window, 2 full screen, 3 minimised).
    virtual int DisplayMode() = 0;
    // The window's client area has changed size (WM_SIZE).
    virtual void ClientResized() {}
};

class CVelmorView : public CWindow {
public:
    // The window's own Create stays callable beside the game-window form below.
    using CWindow::Create;
    // Window-status bits.
    enum : uint32_t {
        kStatusActive = 0x1,
        kStatusDestroyed = 0x2,
        kStatusOpenPopup = 0x4,
        kStatusClosePopup = 0x8,
    };
    // The command a close of the window asks for ("ゲームの終了").
    static constexpr uint32_t kQuitCommand = 40001;

    // The view, made on first use ("Failed to create the View Object").
    static CVelmorView* GetInstance();
    static void DeleteInstance();

    ~CVelmorView() override;

    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override;
    // Makes the main window (class "VELMOR", the game title, menu 108), its
    // status word and its full-screen menu window, then places it for the
    // client size.
    void Create(const CStringUTF8& title, int32_t clientWidth, int32_t clientHeight);
    // Sizes the window for the client size and centres it in the desktop's
    // work area; a size that does not fit there (with the menu strip and the
    // frame the window manager draws) gives way to the largest of its shape
    // that does. The frame is known only once the window has been shown:
    // the first move, size or paint after that places the window again when
    // it does not fit with its frame.
    void PlaceWindow(int32_t clientWidth, int32_t clientHeight);
    // Clears the close request and hides the full-screen menu window.
    void ClosePopupMenu();
    // The menu in use: in full-screen mode (display mode 2) the pop-up
    // window's menu, else the main window's.
    plat::MenuId GetMenu() override;
    // The drawing and display-mode side; until set the view neither redraws
    // nor leaves the window's menu.
    void SetHost(IViewHost* host) { host_ = host; }

    uint32_t* GetStatus() { return status_.get(); }
    CPopUpMenu* GetPopupMenu() { return popup_.get(); }
    const std::vector<plat::Accel>& GetAccelerators() const { return accelerators_; }

    // The electronic manual: the executable's folder + "manual\" + its page.
    static CStringUTF8 GetManualPath();

private:
    CVelmorView();
    void Redraw();
    // Once the desktop has told the window's frame: the window placed again
    // when, with its frame, it does not fit the work area as placed.
    void FitOnceFrameKnown();

    std::unique_ptr<uint32_t> status_;
    std::unique_ptr<CPopUpMenu> popup_;
    std::vector<plat::Accel> accelerators_;
    IViewHost* host_ = nullptr;
    // The client size last asked of PlaceWindow, and whether the window
    // still waits for its frame to be checked.
    int32_t askedWidth_ = 0, askedHeight_ = 0;
    bool fitPending_ = false;
};
