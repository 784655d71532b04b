// What the frame benchmarks share: the 1920 × 1080 screen, painting a layer,
// the opaque background and the characters of a scene, and the reference
// figure printed beside theirs (one plain copy of a frame).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "reference_rate.h"
#include "render/sprite_layer.h"
#include "render/texture_layer.h"

namespace frame_scene {

constexpr int kW = 1920, kH = 1080;

template <class F>
void Paint(ILayer* layer, F&& colour) {
    for (int32_t y = 0; y < layer->GetHeight(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(layer->GetPixelPtr(0, y));
        for (int32_t x = 0; x < layer->GetWidth(); ++x) row[x] = colour(x, y);
    }
    layer->Unlock();
}

// An opaque background over the whole screen: a software sprite, composed
// into the screen layer.
inline std::unique_ptr<CSpriteLayer> MakeBackground() {
    auto background = std::make_unique<CSpriteLayer>(kLayerDIB);
    background->Create(0, 0, kW, kH, 1);
    Paint(background.get(),
          [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 13); });
    background->SetVisibleFlag(1);
    return background;
}

// A character: a texture sprite of w × h at x, y, transparent around an
// opaque figure `body` pixels either side of its middle with a 32-pixel soft
// edge.
inline std::unique_ptr<CSpriteTexture> MakeCharacter(float x, float y, int w, int h, int depth,
                                                     int body) {
    auto c = std::make_unique<CSpriteTexture>();
    c->Create(nullptr, x, y, RECT{0, 0, w, h}, depth, 0);
    Paint(c.get(), [w, body](int px, int py) {
        const int d = std::abs(px - w / 2);
        const uint32_t a = d < body ? 255 : d < body + 32 ? (body + 32 - d) * 8 : 0;
        return a << 24 | static_cast<uint32_t>(px * 31 + py);
    });
    c->SetVisibleFlag(1);
    return c;
}

// Reference: one plain copy of a 1920 × 1080 frame (memory bandwidth),
// recorded as "frame copy" for the figures that print multiples of it.
inline void BM_FrameCopy(benchmark::State& state) {
    std::vector<uint32_t> a(static_cast<size_t>(kW) * kH, 1u), b(a.size());
    reference_rate::Timer timer;
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
    reference_rate::Record("frame copy", timer.Seconds() / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace frame_scene
