// Decoding a full-screen .akb picture (goal: under 15 ms).
//
// The picture is built like an illustration: smooth gradients, flat shapes
// with hard edges and a little noise, stored 32-bit with alpha. The sample
// game's title button sheet (3328 x 1056, mostly transparent around its
// plates), which start-up decodes before the title's first frame, is timed
// beside a plain copy of its pixels into the same layer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/akb.h"
#include "render/dib.h"
#include "render/layer_file.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"
#include "tests/tools/title_sheet.h"

namespace {

constexpr int kW = 1920, kH = 1080;

std::string MakePicture() {
    std::mt19937 rng(5);
    std::vector<uint32_t> px(size_t{kW} * kH);
    struct Disc {
        int x, y, r;
        uint32_t c;
    };
    std::vector<Disc> discs;
    for (int i = 0; i < 40; ++i)
        discs.push_back({int(rng() % kW), int(rng() % kH), 20 + int(rng() % 200),
                         uint32_t(rng()) | 0xFF000000u});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t c = 0xFF000000u | uint32_t(x * 255 / kW) << 16 | uint32_t(y * 255 / kH) << 8 |
                         uint32_t((x + y) * 255 / (kW + kH));
            for (const Disc& d : discs)
                if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) < d.r * d.r) c = d.c;
            if (rng() % 16 == 0) c ^= 1;
            px[static_cast<size_t>(y) * kW + x] = c;
        }
    return AkbPicture::Full(kW, kH, std::move(px)).Build();
}

const std::string& Picture() {
    static const std::string bytes = MakePicture();
    return bytes;
}

void AkbDecode1920x1080(benchmark::State& state) {
    const std::string& bytes = Picture();
    CDIB layer;
    layer.Create(kW, kH);
    for (auto _ : state) {
        CAkb akb(reinterpret_cast<const uint8_t*>(bytes.data()),
                 static_cast<uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(akb.Decode(&layer, 0, 0, nullptr, 0));
        benchmark::ClobberMemory();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// The whole load: reading the entry from an archive, making the layer,
// decoding.
void AkbLoadPicture1920x1080(benchmark::State& state) {
    TempDir dir;
    ArchiveWriter writer;
    writer.Add("BIG.AKB", Picture());
    writer.Save(dir.File("layer.arc"));
    CLayerFile files(CStringUTF8(dir.File("layer.arc")), false, true);
    for (auto _ : state) {
        ILayer* layer = files.LoadPicture("big.akb", nullptr, 0, 0, nullptr, 0, 0, 0);
        benchmark::DoNotOptimize(layer);
        delete layer;
    }
}

const std::string& TitleSheet() {
    static const std::string bytes = BuildTitleSheet();
    return bytes;
}

void AkbDecodeTitleSheet(benchmark::State& state) {
    const std::string& bytes = TitleSheet();
    CAkb akb(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    CDIB layer;
    layer.Create(akb.GetHeader()->width, akb.GetHeader()->height);
    for (auto _ : state) {
        benchmark::DoNotOptimize(akb.Decode(&layer, 0, 0, nullptr, 0));
        benchmark::ClobberMemory();
    }
}

// Reference: copying the sheet's decoded size into the same layer.
void PlainCopyTitleSheet(benchmark::State& state) {
    const std::string& bytes = TitleSheet();
    CAkb akb(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    CDIB layer;
    layer.Create(akb.GetHeader()->width, akb.GetHeader()->height);
    const size_t size = size_t{akb.GetHeader()->width} * akb.GetHeader()->height * 4;
    std::vector<uint8_t> pixels(size, 1);
    for (auto _ : state) {
        std::memcpy(layer.GetBits(), pixels.data(), size);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(AkbDecodeTitleSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCopyTitleSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(AkbDecode1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(AkbLoadPicture1920x1080)->Unit(benchmark::kMillisecond);
