// The presenter: frames scaled into the viewport with black bars, frames
// handed over from a composing thread, and the displays.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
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

namespace {

// A picture of noise (every pixel unlike its neighbours, alpha anything):
// any difference in how a pixel is filtered shows.
std::vector<uint32_t> Noise(int width, int height, uint32_t seed) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t& px : pixels) {
        seed = seed * 1664525u + 1013904223u;
        px = seed;
    }
    return pixels;
}

// Puts `picture` in the chain's back buffer and presents it as changed in
// `damage` alone.
void PresentPicture(SwapChain& chain, const std::vector<uint32_t>& picture,
                    const PixelRect& damage) {
    chain.BackBuffer().Update(picture.data(), chain.BackBuffer().RowPitch());
    chain.Present(damage);
}

std::vector<uint32_t> Output(Presenter& presenter) {
    std::vector<uint32_t> out;
    int w = 0, h = 0;
    EXPECT_TRUE(presenter.ReadOutput(&out, &w, &h));
    return out;
}

// The first pixel at which two outputs differ, as "x,y", or "" when none does.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                            int width) {
    if (a.size() != b.size()) return "sizes differ";
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF))
            return std::to_string(i % width) + "," + std::to_string(i / width);
    return "";
}

}  // namespace

// The picture is scaled with a linear filter sampling each window pixel at
// its centre: within 1 of the exact filter in every channel, at every scale.
TEST(Presenter, ScalesWithALinearFilter) {
    const struct { int outW, outH; } cases[] = {{192, 108}, {96, 54}, {137, 77}, {250, 150}};
    const std::vector<uint32_t> picture = Noise(192, 108, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.outW) + "x" + std::to_string(c.outH));
        auto presenter = Presenter::CreateOffscreen(c.outW, c.outH);
        ASSERT_NE(presenter, nullptr);
        SwapChain chain(192, 108);
        ASSERT_EQ(chain.ResizeBuffers(c.outW, c.outH), kOk);
        chain.SetViewport({0, 0, c.outW, c.outH});
        PresentPicture(chain, picture, {0, 0, 192, 108});
        ASSERT_TRUE(presenter->Present(chain));
        const std::vector<uint32_t> shown = Output(*presenter);
        auto tap = [](int i, int from, int to, int* first, double* weight) {
            const double at = std::clamp((i + 0.5) * from / to - 0.5, 0.0, from - 1.0);
            *first = std::min(static_cast<int>(at), from - 2);
            *weight = at - *first;
        };
        int bad = 0;
        for (int y = 0; y < c.outH && bad < 5; ++y) {
            int y0 = 0;
            double wy = 0;
            tap(y, 108, c.outH, &y0, &wy);
            for (int x = 0; x < c.outW && bad < 5; ++x) {
                int x0 = 0;
                double wx = 0;
                tap(x, 192, c.outW, &x0, &wx);
                const uint32_t got = shown[static_cast<size_t>(y) * c.outW + x];
                for (int shift = 0; shift < 24; shift += 8) {
                    auto at = [&](int px, int py) {
                        return static_cast<double>(
                            (picture[static_cast<size_t>(py) * 192 + px] >> shift) & 0xFF);
                    };
                    const double want = (at(x0, y0) * (1 - wx) + at(x0 + 1, y0) * wx) * (1 - wy) +
                                        (at(x0, y0 + 1) * (1 - wx) + at(x0 + 1, y0 + 1) * wx) * wy;
                    if (std::abs(static_cast<double>((got >> shift) & 0xFF) - want) > 1.0)
                        ++bad, ADD_FAILURE() << x << "," << y << " channel " << shift / 8;
                }
            }
        }
    }
}

// A frame that changed in part is scaled and drawn in that part alone, and
// the window then holds exactly what drawing the whole frame gives: the
// filter's reach around the part is redrawn too, at any scale.
TEST(Presenter, AFrameChangedInPartShowsAsTheWholeFrameWould) {
    struct Case {
        const char* name;
        int outW, outH;
        PixelRect viewport;  // in the output's pixels
    };
    const Case cases[] = {
        {"1:1", 1920, 1080, {0, 0, 1920, 1080}},
        {"half", 960, 540, {0, 0, 960, 540}},
        {"1366 wide", 1366, 768, {0, 0, 1366, 768}},
        {"letterboxed, odd scale", 1000, 700, {0, 69, 1000, 632}},
        {"larger than the frame", 2560, 1440, {0, 0, 2560, 1440}},
    };
    const std::vector<uint32_t> first = Noise(1920, 1080, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The part: odd edges, and a second frame changing another part
        // before the presenter looks (it gets the two parts' union).
        const PixelRect partA{701, 333, 757, 371}, partB{1300, 900, 1301, 1080};
        std::vector<uint32_t> second = first;
        for (const PixelRect& part : {partA, partB}) {
            const std::vector<uint32_t> noise = Noise(1920, 1080, 7 + part.left);
            for (int y = part.top; y < part.bottom; ++y)
                for (int x = part.left; x < part.right; ++x)
                    second[static_cast<size_t>(y) * 1920 + x] =
                        noise[static_cast<size_t>(y) * 1920 + x];
        }
        std::vector<uint32_t> between = first;
        for (int y = partA.top; y < partA.bottom; ++y)
            for (int x = partA.left; x < partA.right; ++x)
                between[static_cast<size_t>(y) * 1920 + x] =
                    second[static_cast<size_t>(y) * 1920 + x];

        auto partial = Presenter::CreateOffscreen(c.outW, c.outH);
        ASSERT_NE(partial, nullptr);
        SwapChain chain(1920, 1080);
        ASSERT_EQ(chain.ResizeBuffers(c.outW, c.outH), kOk);
        chain.SetViewport(c.viewport);
        PresentPicture(chain, first, {0, 0, 1920, 1080});
        ASSERT_TRUE(partial->Present(chain));
        PresentPicture(chain, between, partA);
        PresentPicture(chain, second, partB);
        int overlays = 0;
        partial->SetOverlay([&](void*) { ++overlays; });
        ASSERT_TRUE(partial->Present(chain));
        EXPECT_EQ(overlays, 0) << "a part is drawn without the overlay";

        auto whole = Presenter::CreateOffscreen(c.outW, c.outH);
        SwapChain wholeChain(1920, 1080);
        ASSERT_EQ(wholeChain.ResizeBuffers(c.outW, c.outH), kOk);
        wholeChain.SetViewport(c.viewport);
        PresentPicture(wholeChain, second, {0, 0, 1920, 1080});
        ASSERT_TRUE(whole->Present(wholeChain));
        const std::vector<uint32_t> expected = Output(*whole);
        EXPECT_EQ(FirstDifference(Output(*partial), expected, c.outW), "");

        // Only the part is redrawn: a change outside the damage told does not
        // show (the chain's damage is trusted), one inside it does.
        std::vector<uint32_t> third = second;
        third[static_cast<size_t>(10) * 1920 + 10] ^= 0xFFFFFFu;
        third[static_cast<size_t>(350) * 1920 + 720] ^= 0xFFFFFFu;
        PresentPicture(chain, third, partA);
        ASSERT_TRUE(partial->Present(chain));
        const std::vector<uint32_t> shown = Output(*partial);
        const int at10 = 10 * c.outW / 1920, y10 = c.viewport.top + 10 * c.viewport.Height() / 1080;
        EXPECT_EQ(shown[static_cast<size_t>(y10) * c.outW + at10],
                  expected[static_cast<size_t>(y10) * c.outW + at10]);
        EXPECT_NE(FirstDifference(shown, expected, c.outW), "")
            << "the change inside the part shows";

        // A redraw draws everything, with the overlay: the frame as taken,
        // its parts told changed.
        ASSERT_TRUE(partial->Present(chain, true));
        EXPECT_EQ(overlays, 1);
        std::vector<uint32_t> taken = third;
        taken[static_cast<size_t>(10) * 1920 + 10] = second[static_cast<size_t>(10) * 1920 + 10];
        PresentPicture(wholeChain, taken, {0, 0, 1920, 1080});
        ASSERT_TRUE(whole->Present(wholeChain));
        EXPECT_EQ(FirstDifference(Output(*partial), Output(*whole), c.outW), "");
    }
}

// What makes the presenter draw the whole picture although the frame changed
// in part: the viewport, the client top, or the overlay lying over the
// picture (and the frame after it stops). A frame that changed nothing draws
// nothing.
TEST(Presenter, ChangesAroundThePictureDrawItWhole) {
    const std::vector<uint32_t> first = Noise(192, 108, 3);
    std::vector<uint32_t> picture = first;
    auto presenter = Presenter::CreateOffscreen(137, 100);
    ASSERT_NE(presenter, nullptr);
    int overlays = 0;
    presenter->SetOverlay([&](void*) { ++overlays; });
    SwapChain chain(192, 108);
    ASSERT_EQ(chain.ResizeBuffers(137, 100), kOk);
    chain.SetViewport({0, 0, 137, 100});
    PresentPicture(chain, picture, {0, 0, 192, 108});
    ASSERT_TRUE(presenter->Present(chain));
    EXPECT_EQ(overlays, 1);

    // Each step changes a little of the picture, tells the chain that part,
    // and sets something around it; then the output must equal a fresh
    // presenter's whole drawing of the same.
    struct Step {
        const char* name;
        std::function<void()> around;
        bool overlayDrawn;
    };
    const Step steps[] = {
        {"nothing else", [] {}, false},
        {"viewport",
         [&] {
             chain.SetViewport({10, 5, 120, 95});
         },
         true},
        {"client top", [&] { presenter->SetClientTop(7); }, true},
        {"overlay over the picture", [&] { presenter->SetOverlayOverPicture(true); }, true},
        {"overlay gone", [&] { presenter->SetOverlayOverPicture(false); }, true},
        {"nothing else again", [] {}, false},
    };
    int clientTop = 0;
    PixelRect viewport{0, 0, 137, 100};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int x = 50; x < 60; ++x) picture[static_cast<size_t>(40) * 192 + x] ^= 0x00FF00FFu;
        step.around();
        if (std::string(step.name) == "viewport") viewport = {10, 5, 120, 95};
        if (std::string(step.name) == "client top") clientTop = 7;
        PresentPicture(chain, picture, {50, 40, 60, 41});
        const int before = overlays;
        ASSERT_TRUE(presenter->Present(chain));
        EXPECT_EQ(overlays - before, step.overlayDrawn ? 1 : 0);

        auto fresh = Presenter::CreateOffscreen(137, 100);
        fresh->SetClientTop(clientTop);
        SwapChain freshChain(192, 108);
        ASSERT_EQ(freshChain.ResizeBuffers(137, 100), kOk);
        freshChain.SetViewport(viewport);
        PresentPicture(freshChain, picture, {0, 0, 192, 108});
        ASSERT_TRUE(fresh->Present(freshChain));
        EXPECT_EQ(FirstDifference(Output(*presenter), Output(*fresh), 137), "");
    }

    // A newer frame that changed nothing is shown without drawing.
    const std::vector<uint32_t> kept = Output(*presenter);
    std::vector<uint32_t> untold = picture;
    untold[static_cast<size_t>(50) * 192 + 100] ^= 0xFFFFFFu;
    PresentPicture(chain, untold, {});
    const int before = overlays;
    EXPECT_TRUE(presenter->Present(chain));
    EXPECT_FALSE(presenter->Present(chain)) << "no newer frame";
    EXPECT_EQ(overlays, before);
    EXPECT_EQ(FirstDifference(Output(*presenter), kept, 137), "");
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
