// One typical 1920 × 1080 frame through the engine's draw pass on one core:
// an opaque background (a software sprite composed into the screen layer),
// three partly transparent 800 × 1080 characters and a semi-transparent
// 1920 × 300 message window (texture sprites), the screen sprite and the
// fade sprite at opacity 128. Reference, measured first in the same run: one
// plain copy of the frame; the frame prints its time as a multiple of the
// copy's ("x_copy", goal at most 12).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "frame_scene.h"
#include "render/direct3d.h"
#include "render/sprite_container.h"
#include "render/sprite_layer.h"
#include "render/texture_layer.h"

namespace {

using frame_scene::kH;
using frame_scene::kW;
using frame_scene::Paint;

struct Scene {
    CDirect3DClass* d3d = nullptr;
    std::unique_ptr<CSpriteLayer> background;
    std::unique_ptr<CSpriteTexture> characters[3];
    std::unique_ptr<CSpriteTexture> window;
    std::unique_ptr<CFadeSprite> fade;

    Scene() {
        d3d = GetDirect3DClass();
        d3d->Create();
        background = frame_scene::MakeBackground();
        for (int i = 0; i < 3; ++i)
            characters[i] =
                frame_scene::MakeCharacter(static_cast<float>(i * 560), 0.0f, 800, kH, 10 + i, 200);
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
    reference_rate::Timer timer;
    for (auto _ : state) {
        CLockGuard render(RenderLock);
        scene.d3d->DrawFrame();
        benchmark::DoNotOptimize(scene.d3d->GetSwapChain()->BackBuffer().Pixels());
    }
    const double times = reference_rate::TimesReference(
        "frame copy", timer.Seconds() / static_cast<double>(state.iterations()));
    if (times > 0) state.counters["x_copy"] = times;
}
BENCHMARK(BM_TypicalFrameThroughTheDrawPass)->Unit(benchmark::kMillisecond);

}  // namespace
