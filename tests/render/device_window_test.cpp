// The device on a real window of the video driver: SDL's offscreen driver by
// default, or the one SDL_VIDEODRIVER names (x11 under Xvfb). Frames are
// composed on a worker thread under RenderLock and shown by the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/presenter.h"
#include "platform/window.h"
#include "tests/platform/scaled_picture.h"
#include "tests/render/device_fixtures.h"

namespace {

plat::LResult PlainProc(plat::WindowId window, uint32_t message, plat::WParam wParam,
                        plat::LParam lParam) {
    return plat::DefWindowProc(window, message, wParam, lParam);
}

void ExpectPoint(plat::Point got, int32_t x, int32_t y) {
    EXPECT_EQ(got.x, x);
    EXPECT_EQ(got.y, y);
}

void Pump() {
    plat::Msg m;
    for (int guard = 0; guard < 1000 && plat::PeekMessage(m, plat::PM_REMOVE); ++guard)
        plat::DispatchMessage(m);
}

TEST(DeviceWindow, ThreadedFramesFromAWorkerAppearScaledIntoTheViewport) {
    const bool headless = !std::getenv("SDL_VIDEODRIVER");
    if (headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    if (!plat::WindowingStartup()) GTEST_SKIP() << "no video driver";
    plat::WindowClass cls;
    cls.name = "DeviceTest";
    cls.proc = PlainProc;
    ASSERT_NE(plat::RegisterWindowClass(cls), 0);
    const plat::WindowId window = plat::CreateWindowEx(0, "DeviceTest", "device", plat::WS_POPUP, 0,
                                                       0, 320, 200, 0, 0, nullptr);
    ASSERT_NE(window, 0u);

    {
        ScreenSettings settings(64, 48, 320, 200);
        DeviceScope scope(window);
        CDirect3DClass* d3d = scope.d3d;
        plat::ShowWindow(window, plat::SW_SHOW);
        Pump();
        // The main thread shows the device's frames as the application does.
        std::unique_ptr<plat::Presenter> presenter =
            plat::Presenter::Create(plat::NativeWindow(window));
        ASSERT_NE(presenter, nullptr);
        plat::SwapChain& chain = *d3d->GetSwapChain();

        // The picture: four quarters in a texture sprite over the black screen;
        // the worker repaints it flat for every frame but the last.
        CSpriteTexture picture;
        picture.Create(nullptr, 0.0f, 0.0f, RECT{0, 0, 64, 48}, 10, 0);
        picture.SetVisibleFlag(1);
        constexpr int kFrames = 40;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            for (int i = 1; i <= kFrames; ++i) {
                CLockGuard render(RenderLock);
                if (i < kFrames)
                    PaintLayer(&picture, [i](int, int) { return 0xFF000000u | uint32_t(i) << 8; });
                else
                    PaintLayer(&picture, [](int x, int y) {
                        return quarters::kColour[(y * 2 / 48) * 2 + x * 2 / 64];
                    });
                if (d3d->IsReadyToDraw()) d3d->DrawFrame();
            }
            done = true;
        });
        int shown = 0;
        for (bool finished = false; !finished;) {
            finished = done.load();
            Pump();
            if (presenter->Present(chain)) ++shown;
        }
        worker.join();
        EXPECT_GT(shown, 0);

        // Window display: the whole client area is the viewport.
        presenter->Present(chain, true);
        std::vector<uint32_t> shot;
        int w = 0, h = 0;
        ASSERT_TRUE(presenter->ReadPixels(&shot, &w, &h));
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 200);
        quarters::ExpectShown(shot, w, h, {0, 0, 320, 200});

        // Virtual full screen on a 960 × 400 output: 533 × 400 centred, bars
        // at the sides; the window shows the buffer scaled to its size.
        d3d->GetStruct()->adapters = {ADAPTER_RECORD{0, {{}}, {RECT{0, 0, 960, 400}}}};
        d3d->SetFullScreen(0);
        ASSERT_EQ(d3d->GetViewport(), (plat::PixelRect{213, 0, 746, 400}));
        {
            CLockGuard render(RenderLock);
            d3d->DrawFrame();
        }
        ASSERT_TRUE(presenter->Present(chain));
        ASSERT_TRUE(presenter->ReadPixels(&shot, &w, &h));
        const plat::PixelRect shown3{static_cast<int32_t>(std::lround(213 * w / 960.0)), 0,
                                     static_cast<int32_t>(std::lround(746 * w / 960.0)), h};
        quarters::ExpectShown(shot, w, h, shown3);
        d3d->SetFullScreen(1);
        EXPECT_EQ(d3d->GetDisplayState(), 0);
        picture.Release();
    }
    plat::DestroyWindow(window);
    plat::WindowingShutdown();
}

TEST(DeviceWindow, ThePointerFollowsTheClientSizeTheWindowReallyHas) {
    // The window manager decides the window's size: a window given less than
    // the settings' window size shows the picture scaled into what it has,
    // and the pointer is mapped by that, not by the size asked for.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    if (!plat::WindowingStartup()) GTEST_SKIP() << "no video driver";
    plat::WindowClass cls;
    cls.name = "DevicePointerTest";
    cls.proc = PlainProc;
    ASSERT_NE(plat::RegisterWindowClass(cls), 0);
    const plat::WindowId window = plat::CreateWindowEx(
        0, "DevicePointerTest", "device", plat::WS_POPUP, 0, 0, 320, 180, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    {
        ScreenSettings settings(640, 360, 320, 180);
        DeviceScope scope(window);
        CDirect3DClass* d3d = scope.d3d;
        plat::ShowWindow(window, plat::SW_SHOW);
        Pump();
        EXPECT_FLOAT_EQ(d3d->GetScaleX(), 2.0f);
        ExpectPoint(d3d->ClientToVirtual({160, 90}), 320, 180);

        // Made smaller from outside: 200 x 100 instead of 320 x 180.
        plat::SetWindowPos(window, 0, 0, 0, 200, 100, plat::SWP_NOMOVE | plat::SWP_NOZORDER);
        Pump();
        d3d->TrackClientSize();
        EXPECT_EQ(d3d->GetViewport(), (plat::PixelRect{0, 0, 320, 180}));  // the buffer's
        EXPECT_EQ(d3d->GetPictureRect(), (plat::PixelRect{0, 0, 200, 100}));
        EXPECT_FLOAT_EQ(d3d->GetScaleX(), 640.0f / 200.0f);
        EXPECT_FLOAT_EQ(d3d->GetScaleY(), 360.0f / 100.0f);
        ExpectPoint(d3d->GetOutputOffset(), 0, 0);
        ExpectPoint(d3d->ClientToVirtual({100, 50}), 320, 180);
        ExpectPoint(d3d->ClientToVirtual({199, 99}), 636, 356);
        ExpectPoint(d3d->VirtualToClient({320, 180}), 100, 50);

        // Virtual full screen on a 960 x 400 output in a window that got
        // 480 x 200: the viewport (124, 0)-(835, 400) of the buffer is shown
        // at half its size.
        d3d->GetStruct()->adapters = {ADAPTER_RECORD{0, {{}}, {RECT{0, 0, 960, 400}}}};
        d3d->SetFullScreen(0);
        plat::SetWindowPos(window, 0, 0, 0, 480, 200, plat::SWP_NOMOVE | plat::SWP_NOZORDER);
        Pump();
        d3d->TrackClientSize();
        ASSERT_EQ(d3d->GetViewport(), (plat::PixelRect{124, 0, 835, 400}));
        EXPECT_EQ(d3d->GetPictureRect(), (plat::PixelRect{62, 0, 418, 200}));
        ExpectPoint(d3d->GetOutputOffset(), 62, 0);
        EXPECT_FLOAT_EQ(d3d->GetScaleX(), 640.0f / 356.0f);
        ExpectPoint(d3d->ClientToVirtual({62, 0}), 0, 0);
        EXPECT_EQ(d3d->ClientToVirtual({240, 100}).y, 180);
        d3d->SetFullScreen(1);
        EXPECT_EQ(d3d->GetDisplayState(), 0);
    }
    plat::DestroyWindow(window);
    plat::WindowingShutdown();
}

}  // namespace
