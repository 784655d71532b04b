/*
 * Drives the drawing device for the display-mode handler and for window resizes. RedrawAndPresent
 * draws a new frame under RenderLock when one is needed, then presents it after the lock is
 * released. CDeviceDisplayHost toggles the device between window and full screen and adds the
 * video-mode change around it. ResizeMainWindow places the window under the lock, then rebuilds
 * the targets and redraws.
 */
#include "app/display_device.h"

#include "app/frame_presenter.h"
#include "app/window_fit.h"
#include "core/config.h"
#include "core/file.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "render/direct3d.h"

void RedrawAndPresent(CDirect3DClass* device, CFramePresenter* presenter) {
    if (device == nullptr) return;
    {
        // Composing changes nothing on screen: leaving the lock marks nothing.
        CDeclaredChanges composing;
        CLockGuard lock(RenderLock);
        // A paint with nothing changed since the newest frame (the paint that
        // follows a window's first showing, say) shows that frame again.
        if (device->HasDrawingObjects() && device->IsReadyToDraw() &&
            !device->NewestFrameIsCurrent())
            device->DrawFrame();
    }
    // The frame is presented after RenderLock is released.
    if (presenter != nullptr) presenter->Present(true);
}

int32_t CDeviceDisplayHost::ColorDepth() {
    return plat::DesktopColorDepth();
}

bool CDeviceDisplayHost::ToggleFullScreen(bool showWindow) {
    if (device_ == nullptr) return false;
    const int32_t before = device_->GetDisplayState();
    try {
        device_->SetFullScreen(showWindow ? 1 : 0);
    } catch (const CExecException&) {
        return false;
    }
    const int32_t after = device_->GetDisplayState();
    // An unchanged state means the device did not switch.
    if (after == before) return false;
    // The case after == 1 is the one that needs the video mode. If the video mode fails, the same
    // toggle call flips the device back, and any exception from that call is swallowed.
    if (after == 1) {
        const auto full = GetScreenFullSize();
        if (!plat::EnterVideoMode(window_, full.first, full.second)) {
            // Back to the window: the switch did not happen.
            try {
                device_->SetFullScreen(showWindow ? 1 : 0);
            } catch (const CExecException&) {
            }
            return false;
        }
    }
    // Leaving state 1 also leaves the video mode.
    if (before == 1) plat::LeaveVideoMode(window_);
    return true;
}

bool CDeviceDisplayHost::IsRealFullScreen() {
    return device_ != nullptr && device_->IsRealFullScreen() != 0;
}

void CDeviceDisplayHost::RedrawAndPresent() {
    ::RedrawAndPresent(device_, presenter_);
}

void CDeviceDisplayHost::Sleep(uint32_t ms) {
    plat::Sleep(ms);
}

void ResizeMainWindow(CDirect3DClass* device, CFramePresenter* presenter, plat::WindowId window,
                      int32_t width, int32_t height) {
    {
        // RenderLock is held only while the window is placed in the work area.
        CLockGuard lock(RenderLock);
        PlaceInWorkArea(window, width, height);
    }
    if (device != nullptr) {
        // Without a device the window is still placed, but nothing is rebuilt or drawn.
        device->RebuildTargets();
        RedrawAndPresent(device, presenter);
    }
}
