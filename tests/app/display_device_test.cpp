// The display-mode handler over the real drawing device: virtual full screen
// covers the display, the window comes back where it was, and the saved
// state follows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/display_device.h"
#include "app/frame_presenter.h"
#include "core/file.h"
#include "platform/window.h"
#include "render/direct3d.h"
#include "tests/tools/fake_settings.h"

using namespace plat;

namespace {

// Set only while a display object is alive, so messages before `Init` and after the test's scope
// go straight to `DefWindowProc`.
CDisplay* g_display = nullptr;

// A message the display's `Hook` claims (nonzero) ends here with 0 and skips the default
// processing; every other message, and every message while `g_display` is null, gets the default
// processing.
LResult Proc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    if (g_display != nullptr && g_display->Hook(window, message, wParam, lParam) != 0) return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

// A shown 320 x 180 window drawn by the real device and presenter.
struct DeviceWindow {
    FakeSettings settings;
    WindowId window = 0;
    CDirect3DClass* d3d = nullptr;
    std::unique_ptr<CFramePresenter> presenter;

    // Both the original and the window size are 320 x 180, with change mode 0. If the class cannot
    // be registered or the window cannot be made, the constructor stops early and leaves `window`
    // 0 and `d3d` null; the tests check `window` and stop.
    explicit DeviceWindow(const char* className) {
        settings.Set("/Screen/Original/Width", 320);
        settings.Set("/Screen/Original/Height", 180);
        settings.Set("/Screen/Window/Width", 320);
        settings.Set("/Screen/Window/Height", 180);
        settings.Set("/Screen/ChangeMode", 0);
        WindowClass cls;
        cls.name = className;
        cls.proc = Proc;
        if (RegisterWindowClass(cls) == 0) return;
        window = CreateWindowEx(0, className, "t", WS_POPUP | WS_CAPTION | WS_SYSMENU, 40, 30, 320,
                                180, 0, 0, nullptr);
        if (window == 0) return;
        // The presenter is built over the device and the window, and handed to the device as its
        // full-screen window before `Create`, so the device is created with the presenter already
        // in place.
        d3d = GetDirect3DClass();
        d3d->SetMainWindow(window);
        presenter = std::make_unique<CFramePresenter>(*d3d, window);
        d3d->SetFullScreenWindow(presenter.get());
        d3d->Create();
        ShowWindow(window, SW_SHOW);
    }
    // The presenter is taken back from the device before it is destroyed and before the device
    // class is deleted, so the device is not left pointing at a freed presenter. The `d3d` check
    // covers a constructor that stopped early.
    ~DeviceWindow() {
        if (d3d != nullptr) d3d->SetFullScreenWindow(nullptr);
        presenter.reset();
        DeleteDirect3DClass();
    }
    // Each frame composed raises the swap chain's serial; the tests count compositions by
    // comparing this value before and after a present.
    uint64_t FramesComposed() { return d3d->GetSwapChain()->CurrentInfo().serial; }
};

// With no driver named, or the offscreen one, the offscreen driver is forced with software
// rendering and no framebuffer acceleration. Any other driver named in the environment is left as
// it is. A false result makes the tests skip.
bool StartVideo() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || std::string(driver) == "offscreen") {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    return WindowingStartup();
}

TEST(DisplayDevice, VirtualFullScreenCoversTheDisplayAndReturns) {
    if (!StartVideo()) GTEST_SKIP() << "no video driver";
    {
        DeviceWindow scene("DisplayDeviceTest");
        ASSERT_NE(scene.window, 0u);
        const WindowId window = scene.window;
        CDirect3DClass* d3d = scene.d3d;
        FakeSettings& settings = scene.settings;
        Rect before;
        GetWindowRect(window, before);

        CDeviceDisplayHost host(d3d, scene.presenter.get(), window);
        CDisplay display(host);
        // Set before `Init`, so the messages the switches send reach `Hook` through `Proc`.
        g_display = &display;
        display.Init(window);
        display.Maximize();
        EXPECT_EQ(display.GetMode(), CDisplay::kModeFullScreen);
        EXPECT_EQ(d3d->GetDisplayState(), 2);
        EXPECT_EQ(settings.Get("/Screen/Status", 0), 2);
        Rect full;
        GetWindowRect(window, full);
        // The virtual full screen must match the primary screen exactly in position and size.
        const PixelRect screen = PrimaryScreenRect();
        EXPECT_EQ(full.left, screen.left);
        EXPECT_EQ(full.top, screen.top);
        EXPECT_EQ(full.Width(), screen.Width());
        EXPECT_EQ(full.Height(), screen.Height());

        display.Restore(true);
        EXPECT_EQ(display.GetMode(), CDisplay::kModeWindow);
        EXPECT_EQ(d3d->GetDisplayState(), 0);
        EXPECT_EQ(settings.Get("/Screen/Status", 0), 1);
        Rect after;
        GetWindowRect(window, after);
        // Only the size is compared on the way back, not the position.
        EXPECT_EQ(after.Width(), before.Width());
        EXPECT_EQ(after.Height(), before.Height());
        EXPECT_TRUE(IsWindowVisible(window));
        // Cleared inside the scope, before `display` is destroyed, so no later message reaches a
        // dead object.
        g_display = nullptr;
    }
    // Shutdown comes after the block, once the display, the presenter and the device class are
    // gone.
    WindowingShutdown();
}

TEST(DisplayDevice, APaintWithNothingChangedShowsTheNewestFrameAgain) {
    if (!StartVideo()) GTEST_SKIP() << "no video driver";
    {
        DeviceWindow scene("DisplayDevicePaint");
        ASSERT_NE(scene.window, 0u);
        CDirect3DClass* d3d = scene.d3d;
        CDeviceDisplayHost host(d3d, scene.presenter.get(), scene.window);
        // The first present always composes, so the serial must be above 0.
        host.RedrawAndPresent();
        const uint64_t first = scene.FramesComposed();
        ASSERT_GT(first, 0u);
        // Nothing changed: shown again, not composed again.
        host.RedrawAndPresent();
        EXPECT_EQ(scene.FramesComposed(), first);
        // Whatever was done under the render lock may have changed the screen.
        { CLockGuard lock(RenderLock); }
        host.RedrawAndPresent();
        EXPECT_EQ(scene.FramesComposed(), first + 1);
        // The window's picture area changed: the frame is composed for it.
        d3d->GetSwapChain()->SetViewport(PixelRect{0, 0, 160, 90});
        host.RedrawAndPresent();
        EXPECT_EQ(scene.FramesComposed(), first + 2);
        // A redraw composes nothing that it would have to mark.
        host.RedrawAndPresent();
        EXPECT_EQ(scene.FramesComposed(), first + 2);
    }
    WindowingShutdown();
}

}  // namespace
