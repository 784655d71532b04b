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

}  // namespace

// A shown 320 × 200 window with a presenter; without SDL_VIDEODRIVER, on
// SDL's offscreen driver with its software renderer and no GL behind the
// window's surface (the GL driver library leaks at exit). Its window surface
// is X8R8G8B8, as an X window of 24-bit colour is.
class PresenterWindow : public ::testing::Test {
protected:
    void SetUp() override {
        headless_ = !std::getenv("SDL_VIDEODRIVER");
        if (headless_) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
            setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        }
        if (!WindowingStartup()) GTEST_SKIP() << "no video driver";
        started_ = true;
        WindowClass cls;
        cls.name = "PresenterTest";
        cls.proc = PlainProc;
        ASSERT_NE(RegisterWindowClass(cls), 0);
        window_ = CreateWindowEx(0, "PresenterTest", "presenter", WS_POPUP, 0, 0, 320, 200, 0, 0,
                                 nullptr);
        ASSERT_NE(window_, 0u);
        ShowWindow(window_, SW_SHOW);
        Pump();
        presenter_ = Presenter::Create(NativeWindow(window_));
        ASSERT_NE(presenter_, nullptr);
        if (headless_) {
            EXPECT_TRUE(presenter_->IsSoftware());
        }
    }
    void TearDown() override {
        presenter_.reset();
        if (window_ != 0) DestroyWindow(window_);
        if (started_) WindowingShutdown();
    }

    bool headless_ = false;
    bool started_ = false;
    WindowId window_ = 0;
    std::unique_ptr<Presenter> presenter_;
};

TEST_F(PresenterWindow, ThreadedFramesComposedOnAWorkerAppearInTheWindow) {
    Presenter* presenter = presenter_.get();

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
}

// A texture part's transparent and translucent texels leave the frame's alpha
// below 255 where they were blended; the window must still hold the picture
// opaque, with the background showing through where the part is clear.
TEST_F(PresenterWindow, TransparentTexelsOfATexturePartReachTheWindowOpaque) {
    constexpr uint32_t kBackground = 0xFF2060A0u, kOpaque = 0xFFC03020u;
    SwapChain chain(320, 200);
    chain.SetViewport({0, 0, 320, 200});
    std::unique_ptr<Device> device;
    ASSERT_EQ(Device::Create(DriverType::Hardware, &device), kOk);
    // Columns 0-19 clear (white, alpha 0), 20-39 half covered, 40-59 opaque.
    std::unique_ptr<Texture> part;
    ASSERT_EQ(device->CreateTexture(60, 40, TextureUsage::Dynamic, nullptr, 0, &part), kOk);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            part->Row(y)[x] = x < 20 ? 0x00FFFFFFu : x < 40 ? 0x80FFFFFFu : kOpaque;
    chain.BackBuffer().Clear(kBackground);
    SpriteBatch batch;
    batch.Begin(&chain.BackBuffer(), SpriteSortMode::FrontToBack, BlendMode::Normal,
                SamplerState{});
    batch.Draw(part.get(), {100, 80}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, 0.5f);
    batch.End();
    chain.Present();
    ASSERT_TRUE(presenter_->Present(chain));

    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(presenter_->ReadPixels(&shot, &w, &h, true));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);
    const auto at = [&](int x, int y) { return shot[static_cast<size_t>(y) * w + x]; };
    // White at 128/255 over the background, each channel rounded.
    const auto half = [](uint32_t c) { return (255u * 128u + c * 127u + 127u) / 255u; };
    const uint32_t blended = 0xFF000000u | half(0x20) << 16 | half(0x60) << 8 | half(0xA0);
    const struct {
        const char* what;
        int x, y;
        uint32_t expected;
    } cases[] = {
        {"background", 20, 20, kBackground},
        {"clear texel", 110, 100, kBackground},
        {"translucent texel", 130, 100, blended},
        {"opaque texel", 150, 100, kOpaque},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.what;
    int notOpaque = 0;
    for (uint32_t px : shot) notOpaque += (px >> 24) != 0xFF;
    EXPECT_EQ(notOpaque, 0) << "pixels the window keeps with a spare byte other than 0xFF";
}

TEST_F(PresenterWindow, AWindowThatIsGoneIsNotDrawnInto) {
    // The program's window can go while a screen still runs (the player ended
    // the program); the screen's last redraw then has nowhere to show.
    SwapChain chain(64, 48);
    ASSERT_EQ(chain.ResizeBuffers(320, 200), kOk);
    chain.BackBuffer().Clear(0xFF204060u);
    chain.Present();
    EXPECT_TRUE(presenter_->Present(chain));
    DestroyWindow(window_);
    window_ = 0;
    EXPECT_FALSE(presenter_->Present(chain, true));
    std::vector<uint32_t> shot;
    EXPECT_FALSE(presenter_->ReadPixels(&shot, nullptr, nullptr));
}
