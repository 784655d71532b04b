#include "app/display_device.h"

#include "core/config.h"
#include "core/file.h"
#include "platform/display_mode.h"
#include "platform/presenter.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "render/direct3d.h"

void RedrawFrame(CDirect3DClass* device) {
    if (device == nullptr) return;
    {
        CLockGuard lock(RenderLock);
        if (device->HasDrawingObjects() && device->IsReadyToDraw()) device->DrawFrame();
    }
    device->PresentToWindow(true);
}

DISPLAY_CONTEXT MakeDisplayContext(CDirect3DClass* device, plat::WindowId window,
                                   std::function<void()> closePopupMenu,
                                   std::function<void()> disableKeyboard) {
    DISPLAY_CONTEXT c;
    c.colorDepth = [] { return plat::DesktopColorDepth(); };
    c.toggleFullScreen = [device, window](bool showWindow) {
        if (device == nullptr) return false;
        const int32_t before = device->GetDisplayState();
        try {
            device->SetFullScreen(showWindow ? 1 : 0);
        } catch (const CExecException&) {
            return false;
        }
        const int32_t after = device->GetDisplayState();
        if (after == before) return false;
        if (after == 1) {
            const auto full = GetScreenFullSize();
            if (!plat::EnterVideoMode(window, full.first, full.second)) {
                // Back to the window: the switch did not happen.
                try {
                    device->SetFullScreen(showWindow ? 1 : 0);
                } catch (const CExecException&) {
                }
                return false;
            }
        }
        if (before == 1) plat::LeaveVideoMode(window);
        return true;
    };
    c.isRealFullScreen = [device] { return device != nullptr && device->IsRealFullScreen() != 0; };
    c.redraw = [device] { RedrawFrame(device); };
    c.closePopupMenu = std::move(closePopupMenu);
    c.disableKeyboard = std::move(disableKeyboard);
    c.sleep = [](uint32_t ms) { plat::Sleep(ms); };
    return c;
}

void ResizeMainWindow(CDirect3DClass* device, plat::WindowId window, int32_t width,
                      int32_t height) {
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
        RedrawFrame(device);
    }
}
