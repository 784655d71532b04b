// Decoding a 1920 x 1080 MPEG-1 movie into a layer (demux, decode, convert
// to BGRA, copy into the layer) as fast as it goes, against the ffmpeg
// command decoding the same file to nothing in the same run.
//
// Read the ratio of each pair (goal: at most 1.3x), and the one-core run's
// multiple of real time (goal: at least 2x):
//   IntoLayer/threads:0 vs FfmpegNull/threads:0   (decoder threads as many as cores)
//   IntoLayer/threads:1 vs FfmpegNull/threads:1   (one decoding thread)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "media/movie_host.h"
#include "media/movie_render.h"
#include "platform/movie_graph.h"
#include "render/sprite_layer.h"
#include "tests/tools/movie_fixture.h"

namespace {

constexpr double kMovieSeconds = 4.0;

class BenchHost : public IMovieHost {
public:
    BenchHost() { layer.Create(0, 0, 1920, 1080, -1); }
    CSprite* BaseLayer() override { return &layer; }
    plat::WindowId MainWindow() override { return 0; }
    uint32_t GetSystemFlags() override { return 0; }
    void SetSystemFlags(uint32_t) override {}
    bool PumpMessages() override { return true; }
    void ServeRequests() override {}
    bool IsSkipHeld() override { return false; }
    CSpriteLayer layer;
};

void IntoLayer(benchmark::State& state) {
    const std::string bytes = ReadMovieFile(BENCH_MOVIE);
    BenchHost host;
    std::atomic<bool> minimised{false};
    uint64_t frames = 0;
    for (auto _ : state) {
        MemoryMovieSource source(bytes);
        CVideoRender render(host, minimised, nullptr, 0);
        render.EnableDrawing();
        plat::MovieGraph graph;
        graph.SetPacing(false);
        graph.SetDecoderThreads(static_cast<int>(state.range(0)));
        std::string error;
        if (!graph.RenderSource(source, render, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        graph.Run();
        int32_t code = 0;
        if (!graph.GetEvent(&code, nullptr, nullptr, 60000) || code != plat::kEcComplete) {
            state.SkipWithError("the movie did not end");
            return;
        }
        frames += graph.FramesRendered();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["x real time"] = benchmark::Counter(
        kMovieSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void FfmpegNull(benchmark::State& state) {
    const std::string command =
        std::string(FFMPEG_COMMAND) + " -nostdin -loglevel error -threads " +
        std::to_string(state.range(0)) + " -i " + BENCH_MOVIE + " -an -f null -";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.counters["x real time"] = benchmark::Counter(
        kMovieSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(IntoLayer)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(FfmpegNull)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
