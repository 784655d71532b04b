// One typical 1920 × 1080 frame through the engine's draw pass on one core:
// an opaque background (a software sprite composed into the screen layer),
// three partly transparent 800 × 1080 characters and a semi-transparent
// 1920 × 300 message window (texture sprites), the screen sprite and the
// fade sprite at opacity 128. Goal: under 6 ms. Reference: one plain copy of
// the frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "render/direct3d.h"
#include "render/sprite_container.h"
#include "render/sprite_layer.h"
#include "render/texture_layer.h"

namespace {

constexpr int kW = 1920, kH = 1080;

template <class F>
void Paint(ILayer* layer, F&& colour) {
    for (int32_t y = 0; y < layer->GetHeight(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(layer->GetPixelPtr(0, y));
        for (int32_t x = 0; x < layer->GetWidth(); ++x) row[x] = colour(x, y);
    }
    layer->Unlock();
}

struct Scene {
    CDirect3DClass* d3d = nullptr;
    std::unique_ptr<CSpriteLayer> background;
    std::unique_ptr<CSpriteTexture> characters[3];
    std::unique_ptr<CSpriteTexture> window;
    std::unique_ptr<CFadeSprite> fade;

    Scene() {
        d3d = GetDirect3DClass();
        d3d->Create();
        background = std::make_unique<CSpriteLayer>(kLayerDIB);
        background->Create(0, 0, kW, kH, 1);
        Paint(background.get(),
              [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 13); });
        background->SetVisibleFlag(1);
        for (int i = 0; i < 3; ++i) {
            auto& c = characters[i];
            c = std::make_unique<CSpriteTexture>();
            c->Create(nullptr, static_cast<float>(i * 560), 0.0f, RECT{0, 0, 800, kH}, 10 + i, 0);
            // Transparent around an opaque figure with a soft edge.
            Paint(c.get(), [](int x, int y) {
                const int d = std::abs(x - 400);
                const uint32_t a = d < 200 ? 255 : d < 232 ? (232 - d) * 8 : 0;
                return a << 24 | static_cast<uint32_t>(x * 31 + y);
            });
            c->SetVisibleFlag(1);
        }
        window = std::make_unique<CSpriteTexture>();
        window->Create(nullptr, 0.0f, 780.0f, RECT{0, 0, kW, 300}, 14, 0);
        Paint(window.get(), [](int, int) { return 0xB0203040u; });
        window->SetVisibleFlag(1);
        fade = std::make_unique<CFadeSprite>();
        fade->Init();
        Paint(fade->GetLayer(), [](int, int) { return 0xFF000000u; });
        fade->SetAlpha(128);
        fade->SetVisibleFlag(1);
    }
    ~Scene() {
        fade.reset();
        window.reset();
        for (auto& c : characters) c.reset();
        background.reset();
        DeleteDirect3DClass();
    }
};

void BM_TypicalFrameThroughTheDrawPass(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        CLockGuard render(RenderLock);
        scene.d3d->DrawFrame();
        benchmark::DoNotOptimize(scene.d3d->GetSwapChain()->BackBuffer().Pixels());
    }
}
BENCHMARK(BM_TypicalFrameThroughTheDrawPass)->Unit(benchmark::kMillisecond);

// Reference: one plain copy of a 1920 × 1080 frame (memory bandwidth).
void BM_FrameCopy(benchmark::State& state) {
    std::vector<uint32_t> a(static_cast<size_t>(kW) * kH, 1u), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace
