// Drawing the sample game's 1920 x 1080 scenes from their readable sources
// (goal: well under 100 ms each; the end-to-end reference frames draw them
// again at every poll). The reference in the same run is a source that only
// fills the picture with a gradient, which costs about one pass over it.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/tools/picture_source.h"

namespace {

const char* const kScenes[] = {"bg", "bg2", "branch_harbour", "branch_home", "branch_lighthouse"};

void BM_SceneSource(benchmark::State& state) {
    const std::string path =
        std::string(TAV_PICTURES_DIR) + "/" + kScenes[state.range(0)] + ".akb.txt";
    state.SetLabel(kScenes[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(ReadPictureSource(path).pixels.data());
}
BENCHMARK(BM_SceneSource)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_GradientOnly(benchmark::State& state) {
    const std::string source = "size 1920 1080\ngradient 0xFF1A2238 0xFF9DAAF2\n";
    for (auto _ : state) benchmark::DoNotOptimize(ParsePictureSource(source).pixels.data());
}
BENCHMARK(BM_GradientOnly)->Unit(benchmark::kMillisecond);

}  // namespace
