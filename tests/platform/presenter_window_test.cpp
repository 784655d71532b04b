// The presenter on a real window of the video driver: SDL's offscreen driver
// by default, or the one SDL_VIDEODRIVER names (x11 under Xvfb).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/gpu.h"
#include "platform/presenter.h"
#include "platform/sprite_batch.h"
#include "platform/window.h"
#include "tests/platform/scaled_picture.h"

using namespace plat;

namespace {

LResult PlainProc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

void Pump() {
    Msg m;
    for (int guard = 0; guard < 1000 && PeekMessage(m, PM_REMOVE); ++guard) DispatchMessage(m);
}

// A shown 320 x 200 window of the video driver.
class PresenterWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (headless) {
            // SDL's offscreen driver with its software renderer and no GL behind
            // the window's surface (the GL driver library leaks at exit).
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
            setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        }
        if (!WindowingStartup()) GTEST_SKIP() << "no video driver";
        WindowClass cls;
        cls.name = "PresenterTest";
        cls.proc = PlainProc;
        ASSERT_NE(RegisterWindowClass(cls), 0);
        window = CreateWindowEx(0, "PresenterTest", "presenter", WS_POPUP, 0, 0, 320, 200, 0, 0,
                                nullptr);
        ASSERT_NE(window, 0u);
        ShowWindow(window, SW_SHOW);
        Pump();
    }
    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        WindowingShutdown();
    }

    const bool headless = !std::getenv("SDL_VIDEODRIVER");
    WindowId window = 0;
};

}  // namespace

TEST_F(PresenterWindow, ThreadedFramesComposedOnAWorkerAppearInTheWindow) {
    auto presenter = Presenter::Create(NativeWindow(window));
    ASSERT_NE(presenter, nullptr);
    if (headless) {
        EXPECT_TRUE(presenter->IsSoftware());
    }

    // A 64 × 48 picture letterboxed into the 320 × 200 window: 267 × 200 wide,
    // bars of 26 and 27 pixels at the sides.
    SwapChain chain(64, 48);
    ASSERT_EQ(chain.ResizeBuffers(320, 200), kOk);
    const PixelRect viewport{26, 0, 293, 200};
    chain.SetViewport(viewport);

    // Frames composed on a worker: numbered flat frames, then the quarters.
    constexpr int kFrames = 50;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::unique_ptr<Device> device;
        Device::Create(DriverType::Hardware, &device);
        std::unique_ptr<Texture> picture;
        device->CreateTexture(64, 48, TextureUsage::Dynamic, nullptr, 0, &picture);
        SpriteBatch batch;
        for (int i = 1; i <= kFrames; ++i) {
            if (i < kFrames)
                picture->Clear(0xFF000000u | static_cast<uint32_t>(i) << 8);
            else
                quarters::Draw(*picture);
            chain.BackBuffer().Clear(0xFF000000u);
            batch.Begin(&chain.BackBuffer(), SpriteSortMode::FrontToBack, BlendMode::Normal,
                        SamplerState{});
            batch.Draw(picture.get(), {0, 0}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, 0.0f);
            batch.End();
            chain.Present();
        }
        done = true;
    });
    int shown = 0;
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    for (bool finished = false; !finished;) {
        finished = done.load();
        Pump();
        if (!presenter->Present(chain)) continue;
        ++shown;
        ASSERT_TRUE(presenter->ReadPixels(&shot, &w, &h));
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 200);
        EXPECT_EQ(shot[0], 0xFF000000u) << "bar";
    }
    worker.join();
    EXPECT_GT(shown, 0);
    // The last frame is the quarters, scaled into the viewport.
    presenter->Present(chain, true);
    ASSERT_TRUE(presenter->ReadPixels(&shot, &w, &h));
    quarters::ExpectShown(shot, w, h, viewport);
    presenter.reset();
}

TEST_F(PresenterWindow, AWindowThatIsGoneIsNotDrawnInto) {
    // The program's window can go while a screen still runs (the player ended
    // the program); the screen's last redraw then has nowhere to show.
    auto presenter = Presenter::Create(NativeWindow(window));
    ASSERT_NE(presenter, nullptr);
    SwapChain chain(64, 48);
    ASSERT_EQ(chain.ResizeBuffers(320, 200), kOk);
    chain.BackBuffer().Clear(0xFF204060u);
    chain.Present();
    EXPECT_TRUE(presenter->Present(chain));
    DestroyWindow(window);
    EXPECT_FALSE(presenter->Present(chain, true));
    std::vector<uint32_t> shot;
    EXPECT_FALSE(presenter->ReadPixels(&shot, nullptr, nullptr));
    presenter.reset();
}
