// The presenter: frames scaled into the viewport with black bars, frames
// handed over from a composing thread, and the displays.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gpu.h"
#include "platform/display_mode.h"
#include "platform/presenter.h"
#include "platform/sprite_batch.h"
#include "tests/platform/scaled_picture.h"

using namespace plat;

TEST(Presenter, ScalesTheFrameIntoTheViewportWithBlackBars) {
    struct Case {
        const char* name;
        int bufferW, bufferH;  // the buffer the viewport is given in
        PixelRect viewport;
        PixelRect onScreen;  // where the picture must land in the 200 × 150 output
        int clientTop = 0;   // rows above the picture's area (a menu strip)
    };
    const Case cases[] = {
        {"4x, bars on all sides", 200, 150, {20, 15, 180, 135}, {20, 15, 180, 135}},
        {"buffer half the output", 100, 75, {10, 0, 90, 60}, {20, 0, 180, 120}},
        {"pillar box", 200, 150, {60, 0, 140, 60}, {60, 0, 140, 60}},
        // The area below a 30-row strip is 200 × 120: the buffer fills it, not
        // the whole output.
        {"below a strip", 100, 60, {0, 0, 100, 60}, {0, 30, 200, 150}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto presenter = Presenter::CreateOffscreen(200, 150);
        ASSERT_NE(presenter, nullptr);
        EXPECT_TRUE(presenter->IsSoftware());
        presenter->SetClientTop(c.clientTop);
        SwapChain chain(40, 30);
        EXPECT_FALSE(presenter->Present(chain)) << "nothing presented yet";
        quarters::Draw(chain.BackBuffer());
        ASSERT_EQ(chain.ResizeBuffers(c.bufferW, c.bufferH), kOk);
        chain.SetViewport(c.viewport);
        chain.Present();
        ASSERT_TRUE(presenter->Present(chain));
        EXPECT_FALSE(presenter->Present(chain)) << "no newer frame";
        int overlays = 0;
        presenter->SetOverlay([&](void* renderer) {
            EXPECT_EQ(renderer, presenter->NativeRenderer());
            ++overlays;
        });
        ASSERT_TRUE(presenter->Present(chain, true)) << "the shown frame again";

        std::vector<uint32_t> shot;
        int w = 0, h = 0;
        ASSERT_TRUE(presenter->ReadPixels(&shot, &w, &h));
        EXPECT_EQ(overlays, 2) << "drawn over the frame when shown and when read";
        ASSERT_EQ(w, 200);
        ASSERT_EQ(h, 150);
        quarters::ExpectShown(shot, w, h, c.onScreen);
    }
}

TEST(Presenter, ThreadedFramesFromAComposingThreadAppear) {
    // A worker composes numbered frames with the sprite batch and presents
    // them as fast as it can; the main thread shows whatever is newest. Every
    // frame seen is whole (one number), numbers only grow, and the last frame
    // shows up.
    auto presenter = Presenter::CreateOffscreen(64, 48);
    ASSERT_NE(presenter, nullptr);
    SwapChain chain(32, 24);
    chain.ResizeBuffers(64, 48);
    chain.SetViewport({0, 0, 64, 48});
    constexpr int kFrames = 300;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::unique_ptr<Device> device;
        Device::Create(DriverType::Hardware, &device);
        std::unique_ptr<Texture> sprite;
        device->CreateTexture(32, 24, TextureUsage::Dynamic, nullptr, 0, &sprite);
        SpriteBatch batch;
        for (int i = 1; i <= kFrames; ++i) {
            sprite->Clear(0xFF000000u | static_cast<uint32_t>(i));
            chain.BackBuffer().Clear(0xFF000000u);
            batch.Begin(&chain.BackBuffer(), SpriteSortMode::FrontToBack, BlendMode::Normal,
                        SamplerState{});
            batch.Draw(sprite.get(), {0, 0}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, 0.0f);
            batch.End();
            chain.Present();
        }
        done = true;
    });
    uint32_t last = 0;
    int shown = 0;
    std::vector<uint32_t> shot;
    while (last < kFrames) {
        const bool finished = done.load();
        if (presenter->Present(chain)) {
            int w = 0, h = 0;
            ASSERT_TRUE(presenter->ReadPixels(&shot, &w, &h));
            const uint32_t n = shot[0] & 0xFFFFFF;
            for (uint32_t px : shot) ASSERT_EQ(px & 0xFFFFFF, n) << "a torn frame";
            ASSERT_GE(n, last);
            last = n;
            ++shown;
        }
        if (finished && last < kFrames) {
            ASSERT_TRUE(presenter->Present(chain));
            ASSERT_TRUE(presenter->ReadPixels(&shot, nullptr, nullptr));
            ASSERT_EQ(shot[0] & 0xFFFFFF, static_cast<uint32_t>(kFrames)) << "last frame shown";
            break;
        }
    }
    worker.join();
    EXPECT_GT(shown, 0);
}

TEST(Displays, OutputsComeFromTheVideoDriver) {
    const std::vector<AdapterInfo> adapters = EnumerateAdapters();
    if (adapters.empty()) GTEST_SKIP() << "no video driver could be started";
    ASSERT_EQ(adapters.size(), 1u);
    ASSERT_FALSE(adapters[0].outputs.empty());
    for (const OutputInfo& output : adapters[0].outputs) {
        EXPECT_GT(output.desktop.Width(), 0);
        EXPECT_GT(output.desktop.Height(), 0);
        EXPECT_FALSE(output.modes.empty());
        for (const DisplayMode& mode : output.modes) EXPECT_GT(mode.width * mode.height, 0);
    }
    EXPECT_EQ(PrimaryScreenRect(), adapters[0].outputs[0].desktop);
}
