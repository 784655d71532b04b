// Decoding speed of a screen-sized picture held as an LZSS stream, in bytes
// of decoded output per second, beside a plain copy of the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/lzss.h"
#include "tests/tools/lzss_encoder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A 32-bit BGRA picture like a game's: a sky gradient, flat panels, a noisy
// grainy band and an opaque alpha plane.
std::string MakePicture() {
    std::string px(size_t{kWidth} * kHeight * 4, '\0');
    std::mt19937 rng(3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = reinterpret_cast<uint8_t*>(&px[(static_cast<size_t>(y) * kWidth + x) * 4]);
            if (y < kHeight / 3) {
                p[0] = static_cast<uint8_t>(255 - y / 2);
                p[1] = static_cast<uint8_t>(120 + y / 4);
                p[2] = static_cast<uint8_t>(x / 16);
            } else if (y < 2 * kHeight / 3) {
                // Photo-like: a shaded pattern with a little grain.
                uint32_t n = rng();
                p[0] = static_cast<uint8_t>(60 + (n & 3));
                p[1] = static_cast<uint8_t>(90 + ((x / 24 + y / 24) & 1) * 40 + ((n >> 2) & 3));
                p[2] = static_cast<uint8_t>(70 + x / 32 + ((n >> 4) & 3));
            } else {
                bool panel = (x / 200) % 2 == 0;
                p[0] = panel ? 30 : 200;
                p[1] = panel ? 30 : 180;
                p[2] = panel ? 40 : 160;
            }
            p[3] = 255;
        }
    }
    return px;
}

struct Fixture {
    std::string picture = MakePicture();
    std::string stream = LzssEncode(picture);
};

const Fixture& GetFixture() {
    static const Fixture f;
    return f;
}

void BM_LzssDecodePicture(benchmark::State& state) {
    const Fixture& f = GetFixture();
    const auto* src = reinterpret_cast<const uint8_t*>(f.stream.data());
    std::vector<uint8_t> dst(f.picture.size());
    for (auto _ : state) {
        size_t produced = 0;
        bool ok = LzssDecode(src, f.stream.size(), dst.data(), dst.size(), &produced);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
        if (!ok || produced != dst.size()) state.SkipWithError("decode failed");
    }
    if (std::memcmp(dst.data(), f.picture.data(), dst.size()) != 0)
        state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(dst.size()));
    state.counters["stream_bytes"] = static_cast<double>(f.stream.size());
}
BENCHMARK(BM_LzssDecodePicture)->Unit(benchmark::kMillisecond);

// Reference: copying the decoded size once.
void BM_PlainCopyPicture(benchmark::State& state) {
    const Fixture& f = GetFixture();
    std::vector<uint8_t> dst(f.picture.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), f.picture.data(), dst.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(dst.size()));
}
BENCHMARK(BM_PlainCopyPicture)->Unit(benchmark::kMillisecond);

}  // namespace
