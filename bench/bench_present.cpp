// Showing composed 1920 × 1080 frames in a 960 × 540 window with the software
// renderer (as on a machine without a graphics device), into an offscreen
// output: a frame changed whole (a transition), and a frame changed only in
// the click-wait prompt's 58 × 58 cell (a story page at rest). Reference:
// copying the frame once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gpu.h"
#include "platform/presenter.h"

using namespace plat;

namespace {

constexpr int kW = 1920, kH = 1080;

struct Shown {
    std::unique_ptr<Presenter> presenter = Presenter::CreateOffscreen(kW / 2, kH / 2);
    SwapChain chain{kW, kH};

    Shown() {
        chain.ResizeBuffers(kW / 2, kH / 2);
        chain.SetViewport({0, 0, kW / 2, kH / 2});
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                chain.BackBuffer().Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 13);
        chain.Present();
        presenter->Present(chain);
    }
};

void BM_PresentWholeFrame(benchmark::State& state) {
    Shown shown;
    for (auto _ : state) {
        shown.chain.Present();
        benchmark::DoNotOptimize(shown.presenter->Present(shown.chain));
    }
}
BENCHMARK(BM_PresentWholeFrame)->Unit(benchmark::kMillisecond);

void BM_PresentPromptCell(benchmark::State& state) {
    Shown shown;
    for (auto _ : state) {
        shown.chain.Present({1750, 942, 1808, 1000});
        benchmark::DoNotOptimize(shown.presenter->Present(shown.chain));
    }
}
BENCHMARK(BM_PresentPromptCell)->Unit(benchmark::kMillisecond);

void BM_PlainFrameCopy(benchmark::State& state) {
    std::vector<uint32_t> from(size_t{kW} * kH, 0xFF102030u), to(size_t{kW} * kH);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_PlainFrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace
