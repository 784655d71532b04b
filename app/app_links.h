// What the application hands to the parts that cannot see it: the message
// pump of long waits, the menu commands, the screen manager's window side,
// the main window's redraw, the window-settings dialogs, the display-mode
// handler's device side, the mouse's output height and the hot-spot
// viewport. Each answer reaches the one object that owns it (the view, the
// display-mode handler, the drawing device, the document).
//
// The application owns one of these and hands it over as it makes each
// client (CVelmorApp::InitInstance); the process-wide services go over in
// ConnectServices and come back in DisconnectServices.
#pragma once
#include <cstdint>

#include "app/display_device.h"
#include "app/input.h"
#include "app/menu_event.h"
#include "app/screen_manager.h"
#include "app/view.h"
#include "app/window_mode_dialog.h"
#include "core/effect_wait.h"
#include "core/hotspot.h"

class CVelmorApp;

class CAppLinks : public IMessagePump,
                  public IMenuEventHost,
                  public IScreenManagerWindow,
                  public IViewHost,
                  public IWindowDialogHost,
                  public CApiMouse::IOutputHeight,
                  public IHotSpotViewport {
public:
    explicit CAppLinks(CVelmorApp& app) : app_(app), display_(*this) {}

    // The settings, the message boxes, the message pump of long waits and
    // the hot-spot viewport, for the whole run.
    void ConnectServices();
    void DisconnectServices();

    // The display-mode handler's host: the drawing device's switch and
    // redraw, and the window's menu window and keyboard.
    IDisplayHost& DisplayHost() { return display_; }

    // IMessagePump
    bool PumpOnce() override;
    void WaitForMessages(uint32_t ms) override;

    // Shared by the menu commands, the screen manager and the view.
    uint32_t* WindowStatus() override;
    void ClosePopupMenu() override;
    bool PopupVisible() override;
    int DisplayMode() override;
    void RedrawAndPresent() override;
    void ClientResized() override;
    int ShowMessage(const CStringUTF8& text, uint32_t type) override;

    // IMenuEventHost
    plat::MenuId GetMenu() override;
    uint32_t* RequestWord() override;
    uint32_t SystemFlags() override;
    uint32_t LockStatus() override;
    void Minimize() override;
    void EnterFullScreen() override;
    void RestoreWindow() override;
    void EnableKeyboard() override;
    void ShowVersionDialog() override;
    void OpenManual() override;
    bool CloseItemNormal() override;
    int32_t CursorY() override;
    int32_t PictureTop() override;

    // IScreenManagerWindow
    void ShowPopupMenu() override;
    void EnableCloseCommand(bool enabled) override;
    void ResetWheel() override;
    void CaptureScreen() override;
    void ReleaseCapturedScreen() override;
    void RunWindowSettings() override;
    int32_t TopPage() override;

    // IWindowDialogHost
    CDisplay* Display() override;
    plat::WindowId MainWindow() override;
    void ResizeWindow(int32_t width, int32_t height) override;
    void FittedWindowSize(int32_t width, int32_t height, int32_t* fitWidth,
                          int32_t* fitHeight) override;

    // CApiMouse::IOutputHeight
    int32_t OutputHeight() override;

    // IHotSpotViewport
    HotSpotViewport CurrentViewport() override;

private:
    // The device's side of the display-mode handler (looked up at each call:
    // the handler is made before the device), with the window's parts.
    class DisplaySide : public IDisplayHost {
    public:
        explicit DisplaySide(CAppLinks& links) : links_(links) {}
        int32_t ColorDepth() override;
        bool ToggleFullScreen(bool showWindow) override;
        bool IsRealFullScreen() override;
        void RedrawAndPresent() override;
        void ClosePopupMenu() override { links_.ClosePopupMenu(); }
        void DisableKeyboard() override;
        void Sleep(uint32_t ms) override;

    private:
        CDeviceDisplayHost Device();
        CAppLinks& links_;
    };

    CVelmorApp& app_;
    DisplaySide display_;
};
