// One typical 1920 × 1080 frame composed with the sprite batch on one core:
// an opaque background, three partly transparent 800 × 1080 characters, a
// semi-transparent 1920 × 300 message window, a full-screen sprite and a
// full-screen sprite at opacity 128 (goal: under 6 ms). Reference: copying
// the frame once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "platform/gpu.h"
#include "platform/sprite_batch.h"

using namespace plat;

namespace {

constexpr int kW = 1920, kH = 1080;

std::unique_ptr<Texture> Make(const Device& device, int w, int h) {
    std::unique_ptr<Texture> tex;
    device.CreateTexture(w, h, TextureUsage::Dynamic, nullptr, 0, &tex);
    return tex;
}

struct Scene {
    std::unique_ptr<Device> device;
    std::unique_ptr<Texture> background, characters[3], window, screen, fade;
    SwapChain chain{kW, kH};

    Scene() {
        Device::Create(DriverType::Hardware, &device);
        background = Make(*device, kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                background->Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 13);
        // A character: transparent around an opaque figure with a soft edge.
        for (auto& c : characters) {
            c = Make(*device, 800, kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < 800; ++x) {
                    const int d = std::abs(x - 400);
                    const uint32_t a = d < 200 ? 255 : d < 232 ? (232 - d) * 8 : 0;
                    c->Row(y)[x] = a << 24 | static_cast<uint32_t>(x * 31 + y);
                }
        }
        window = Make(*device, kW, 300);
        window->Clear(0xB0203040u);
        screen = Make(*device, kW, kH);
        screen->Clear(0xFF101010u);
        fade = Make(*device, kW, kH);
        fade->Clear(0xFF000000u);
    }

    void Compose() {
        Texture& target = chain.BackBuffer();
        target.Clear(0xFF000000u);
        SpriteBatch batch;
        batch.Begin(&target, SpriteSortMode::FrontToBack, BlendMode::Normal, SamplerState{});
        const Vec2 one{1.0f, 1.0f};
        batch.Draw(screen.get(), {0, 0}, nullptr, 0xFFFFFFFFu, 0, {}, one, 0.0f);
        batch.Draw(background.get(), {0, 0}, nullptr, 0xFFFFFFFFu, 0, {}, one, 0.01f);
        for (int i = 0; i < 3; ++i)
            batch.Draw(characters[i].get(), {static_cast<float>(i * 560), 0}, nullptr, 0xFFFFFFFFu,
                       0, {}, one, 0.1f);
        batch.Draw(window.get(), {0, 780}, nullptr, 0xFFFFFFFFu, 0, {}, one, 0.5f);
        batch.Draw(fade.get(), {0, 0}, nullptr, 0x80FFFFFFu, 0, {}, one, 0.9f);
        batch.End();
    }
};

void BM_TypicalFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.Compose();
        benchmark::DoNotOptimize(scene.chain.BackBuffer().Pixels());
    }
}
BENCHMARK(BM_TypicalFrame)->Unit(benchmark::kMillisecond);

// Reference: one plain copy of a 1920 × 1080 frame (memory bandwidth).
void BM_FrameCopy(benchmark::State& state) {
    Texture a(kW, kH, TextureUsage::RenderTarget), b(kW, kH, TextureUsage::RenderTarget);
    for (auto _ : state) {
        std::memcpy(b.Pixels(), a.Pixels(), static_cast<size_t>(kW) * kH * 4);
        benchmark::DoNotOptimize(b.Pixels());
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

// For comparison, the general path with linear sampling: the full-screen
// background zoomed 1.2× (range(0) = 0), and zoomed and turned 0.1 rad (1).
void BM_ZoomedBackground(benchmark::State& state) {
    Scene scene;
    const float rotation = state.range(0) ? 0.1f : 0.0f;
    for (auto _ : state) {
        Texture& target = scene.chain.BackBuffer();
        SpriteBatch batch;
        batch.Begin(&target, SpriteSortMode::FrontToBack, BlendMode::Normal, SamplerState{});
        batch.Draw(scene.background.get(), {960, 540}, nullptr, 0xFFFFFFFFu, rotation, {960, 540},
                   {1.2f, 1.2f}, 0.0f);
        batch.End();
        benchmark::DoNotOptimize(target.Pixels());
    }
}
BENCHMARK(BM_ZoomedBackground)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
