// The renderer alone: frames copied upright and opaque, clipped to the
// layer, and the alpha steps of a cross-fade.
#include "media/movie_render.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/media/movie_fixture.h"

namespace {

// A w x h frame whose row y is coloured (y, 2y, 3y) with alpha 0.
struct Frame {
    // Byte 0 of each pixel holds y and is read back as blue; alpha 0 lets the test see the
    // renderer force opacity.
    Frame(int32_t w, int32_t h) : pixels(static_cast<size_t>(w) * h * 4) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<uint8_t>(y);
                p[1] = static_cast<uint8_t>(2 * y);
                p[2] = static_cast<uint8_t>(3 * y);
                p[3] = 0;
            }
        sample.bits = pixels.data();
        sample.width = w;
        sample.height = h;
        sample.stride = w * 4;
    }
    std::vector<uint8_t> pixels;
    plat::MovieSample sample;
};

}  // namespace

TEST(VideoRender, FramesLandUprightOpaqueAndClipped) {
    // The checks assume a 160 by 128 layer: 300x200 is clipped to x=159, y in {0,127}, while 40x20
    // checks x=39, y in {0,19}.
    for (auto [w, h] : {std::pair{160, 128}, std::pair{300, 200}, std::pair{40, 20}}) {
        TestMovieHost host;
        std::atomic<bool> minimised{false};
        CVideoRender render(host, minimised, nullptr, 0);
        render.EnableDrawing();
        Frame frame(w, h);
        render.DoRenderSample(frame.sample);
        CSprite* base = host.base.get();
        for (int32_t y : {0, std::min(h, 128) - 1}) {
            const Bgra p = LayerPixel(base, std::min(w, 160) - 1, y);
            EXPECT_EQ(p.b, y) << w << "x" << h;
            // The mask matches the uint8 cast of 3*y: at y=127, 381 becomes 125.
            EXPECT_EQ(p.r, (3 * y) & 0xFF);
            EXPECT_EQ(p.a, 255);
        }
    }
}

TEST(VideoRender, NothingIsDrawnBeforeRunOrWhileMinimised) {
    TestMovieHost host;
    std::atomic<bool> minimised{false};
    CVideoRender render(host, minimised, nullptr, 0);
    Frame frame(160, 128);
    // Pixel (3,0) gets blue 200 so a drawn frame is told from the layer's 0.
    frame.pixels[3 * 4 + 0] = 200;
    render.DoRenderSample(frame.sample);
    EXPECT_EQ(LayerPixel(host.base.get(), 3, 0).b, 0);
    render.EnableDrawing();
    // The renderer holds a reference to this flag, so changing it here takes effect on the next
    // sample.
    minimised = true;
    render.DoRenderSample(frame.sample);
    EXPECT_EQ(LayerPixel(host.base.get(), 3, 0).b, 0);
    minimised = false;
    render.DoRenderSample(frame.sample);
    EXPECT_EQ(LayerPixel(host.base.get(), 3, 0).b, 200);
}

// Fading in by 32: 32, 64, ... 224, 255, and the frame after 255 goes to
// sprite layer 0. Fading out by 64: 191, 127, 63, 0, then the step ends.
TEST(VideoRender, FadeStepsMoveTheTargetAlpha) {
    struct Case {
        int32_t start, step;
        std::vector<int32_t> alphas;
    };
    const Case cases[] = {
        {0, 32, {32, 64, 96, 128, 160, 192, 224, 255, 255, 255}},
        {255, -64, {191, 127, 63, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TestMovieHost host;
        std::atomic<bool> minimised{false};
        SpritePtr overlay = MakeLayer();
        overlay->SetAlpha(c.start);
        // Starting invisible shows that the fade-out case makes the overlay visible.
        overlay->SetVisibleFlag(0);
        CVideoRender render(host, minimised, nullptr, 0);
        render.EnableDrawing();
        render.SetTarget(overlay.get(), c.step);
        Frame frame(160, 128);
        for (size_t i = 0; i < c.alphas.size(); ++i) {
            render.DoRenderSample(frame.sample);
            EXPECT_EQ(overlay->GetAlpha(), c.alphas[i]) << c.step << " frame " << i;
        }
        if (c.step > 0) {
            EXPECT_EQ(render.Target(), nullptr);  // sprite layer 0 again
            // Once the target is cleared, frames go to the base layer again: row 5 has blue 5.
            EXPECT_EQ(LayerPixel(host.base.get(), 0, 5).b, 5);
        } else {
            EXPECT_EQ(render.Target(), overlay.get());
            EXPECT_EQ(overlay->IsVisible(), 1);
        }
        EXPECT_EQ(render.FadeStep(), 0);
    }
}
