#include "app/display_device.h"

#include "app/frame_presenter.h"
#include "core/config.h"
#include "core/file.h"
#include "platform/display_mode.h"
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
    if (after == before) return false;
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
    plat::Rect outer{0, 0, width, height};
    plat::AdjustWindowRect(outer,
                           static_cast<uint32_t>(plat::GetWindowLongPtr(window, plat::GWL_STYLE)),
                           plat::GetMenu(window) != 0);
    plat::Rect current;
    plat::GetWindowRect(window, current);
    const int32_t cx = current.left + current.Width() / 2;
    const int32_t cy = current.top + current.Height() / 2;
    // The monitor area that holds the window's centre, else the primary one.
    const plat::PixelRect primary = plat::PrimaryScreenRect();
    plat::Rect monitor{primary.left, primary.top, primary.right, primary.bottom};
    for (const plat::AdapterInfo& adapter : plat::EnumerateAdapters()) {
        for (const plat::OutputInfo& output : adapter.outputs) {
            const plat::PixelRect& d = output.desktop;
            if (cx >= d.left && cx < d.right && cy >= d.top && cy < d.bottom)
                monitor = plat::Rect{d.left, d.top, d.right, d.bottom};
        }
    }
    const plat::Rect place = CenterInMonitor(monitor, outer.Width(), outer.Height());
    {
        CLockGuard lock(RenderLock);
        plat::SetWindowPos(window, plat::HWND_NOTOPMOST, place.left, place.top, place.Width(),
                           place.Height(), 0);
    }
    if (device != nullptr) {
        device->RebuildTargets();
        RedrawAndPresent(device, presenter);
    }
}
