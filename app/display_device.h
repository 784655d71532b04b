// The display-mode handler and the window-settings dialog over the real
// drawing device and the platform's display.
#pragma once
#include <cstdint>

#include "app/display.h"
#include "app/window_mode_dialog.h"

class CDirect3DClass;
class CFramePresenter;

// The display-mode handler's host over the drawing device: the device's
// switch (with the real video-mode change when the change mode asks for one),
// its redraw, and the colour depth of the desktop. The application adds the
// window's and the input's parts.
class CDeviceDisplayHost : public IDisplayHost {
public:
    // The presenter may be null: a redraw then only draws.
    CDeviceDisplayHost(CDirect3DClass* device, CFramePresenter* presenter, plat::WindowId window)
        : device_(device), presenter_(presenter), window_(window) {}

    int32_t ColorDepth() override;
    bool ToggleFullScreen(bool showWindow) override;
    bool IsRealFullScreen() override;
    void RedrawAndPresent() override;
    void Sleep(uint32_t ms) override;

private:
    CDirect3DClass* device_;
    CFramePresenter* presenter_;
    plat::WindowId window_;
};

// Gives the main window a client area of width × height (or the largest of
// its shape that fits the work area of the screen that holds it), centred
// there, under the RenderLock; then the device rebuilds its targets and the
// frame is shown again.
void ResizeMainWindow(CDirect3DClass* device, CFramePresenter* presenter, plat::WindowId window,
                      int32_t width, int32_t height);
// Draws the frame when the device is ready and shows it (with a presenter).
void RedrawAndPresent(CDirect3DClass* device, CFramePresenter* presenter);
