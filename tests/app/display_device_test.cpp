// The display-mode handler over the real drawing device: virtual full screen
// covers the display, the window comes back where it was, and the saved
// state follows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/display_device.h"
#include "app/frame_presenter.h"
#include "platform/window.h"
#include "render/direct3d.h"
#include "tests/tools/fake_settings.h"

using namespace plat;

namespace {

CDisplay* g_display = nullptr;

LResult Proc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    if (g_display != nullptr && g_display->Hook(window, message, wParam, lParam) != 0) return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(DisplayDevice, VirtualFullScreenCoversTheDisplayAndReturns) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || std::string(driver) == "offscreen") {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    if (!WindowingStartup()) GTEST_SKIP() << "no video driver";
    {
        FakeSettings settings;
        settings.Set("/Screen/Original/Width", 320);
        settings.Set("/Screen/Original/Height", 180);
        settings.Set("/Screen/Window/Width", 320);
        settings.Set("/Screen/Window/Height", 180);
        settings.Set("/Screen/ChangeMode", 0);
        WindowClass cls;
        cls.name = "DisplayDeviceTest";
        cls.proc = Proc;
        ASSERT_NE(RegisterWindowClass(cls), 0);
        const WindowId window =
            CreateWindowEx(0, "DisplayDeviceTest", "t", WS_POPUP | WS_CAPTION | WS_SYSMENU, 40, 30,
                           320, 180, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        CDirect3DClass* d3d = GetDirect3DClass();
        d3d->SetMainWindow(window);
        CFramePresenter presenter(*d3d, window);
        d3d->SetFullScreenWindow(&presenter);
        d3d->Create();
        ShowWindow(window, SW_SHOW);
        Rect before;
        GetWindowRect(window, before);

        CDeviceDisplayHost host(d3d, &presenter, window);
        CDisplay display(host);
        g_display = &display;
        display.Init(window);
        display.Maximize();
        EXPECT_EQ(display.GetMode(), CDisplay::kModeFullScreen);
        EXPECT_EQ(d3d->GetDisplayState(), 2);
        EXPECT_EQ(settings.Get("/Screen/Status", 0), 2);
        Rect full;
        GetWindowRect(window, full);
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
        EXPECT_EQ(after.Width(), before.Width());
        EXPECT_EQ(after.Height(), before.Height());
        EXPECT_TRUE(IsWindowVisible(window));
        g_display = nullptr;
        DeleteDirect3DClass();
    }
    WindowingShutdown();
}

}  // namespace
