// The hot blends of a full-screen layer against reference implementations
// measured in the same run: SDL's alpha blit and memcpy.
//
// Read the ratios from the times of each pair:
//   AlphaOpacity/Layers vs AlphaOpacity/SDL   (goal: at most 1.0x)
//   Opaque/Layers       vs Opaque/Memcpy      (goal: at most 1.5x)
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "render/blend_rows.h"
#include "render/dib.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// A picture of partly transparent pixels: every alpha strictly between 0 and
// 255, with smooth colour.
void FillPartlyTransparent(ILayer& l) {
    std::mt19937 rng(1);
    for (int y = 0; y < kH; ++y) {
        uint8_t* p = l.GetPixelPtr(0, y);
        for (int x = 0; x < kW; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x + y);
            p[3] = static_cast<uint8_t>(1 + rng() % 254);
        }
    }
}

void FillOpaque(ILayer& l, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < kH; ++y) {
        uint32_t* p = reinterpret_cast<uint32_t*>(l.GetPixelPtr(0, y));
        for (int x = 0; x < kW; ++x) p[x] = rng() | 0xFF000000u;
    }
}

// A cover as a settings page lays over its background: labels and slider
// grooves, opaque with soft edges, between wide transparent stretches.
void FillCover(ILayer& l) {
    for (int y = 0; y < kH; ++y) {
        uint8_t* p = l.GetPixelPtr(0, y);
        for (int x = 0; x < kW; ++x, p += 4) {
            const int band = (y / 60) % 3, column = x % 480;
            int a = 0;
            if (band == 1 && column >= 40 && column < 400) {
                const int edge = std::min(column - 40, 399 - column);
                a = edge < 4 ? 60 * (edge + 1) : 255;
            }
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = static_cast<uint8_t>(a);
        }
    }
}

struct Layers {
    CDIB src, dst;
    Layers(bool opaque) {
        src.Create(kW, kH);
        dst.Create(kW, kH);
        if (opaque)
            FillOpaque(src, 2);
        else
            FillPartlyTransparent(src);
        FillOpaque(dst, 3);
    }
};

SDL_Surface* SurfaceOf(ILayer& l) {
    // The layer's memory as an SDL surface: rows are 4 * width bytes apart;
    // the order of rows does not matter for a whole-surface blit.
    return SDL_CreateRGBSurfaceWithFormatFrom(l.GetBits(), kW, kH, 32, kW * 4,
                                              SDL_PIXELFORMAT_ARGB8888);
}

void AlphaOpacity_Layers(benchmark::State& state) {
    Layers l(false);
    for (auto _ : state) {
        l.dst.BltAlphaOpacity(0, 0, kW, kH, &l.src, 0, 0, 200);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void AlphaOpacity_SDL(benchmark::State& state) {
    Layers l(false);
    SDL_Surface* s = SurfaceOf(l.src);
    SDL_Surface* d = SurfaceOf(l.dst);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    // The same operation: per-pixel alpha scaled by a constant opacity.
    SDL_SetSurfaceAlphaMod(s, static_cast<Uint8>(state.range(0)));
    for (auto _ : state) {
        SDL_BlitSurface(s, nullptr, d, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
}

void Alpha_Layers(benchmark::State& state) {
    Layers l(false);
    for (auto _ : state) {
        l.dst.BltAlpha(0, 0, kW, kH, &l.src, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

// BltAlphaOver at full opacity onto an opaque picture: of partly
// transparent pixels everywhere (0), and of a cover (1).
void AlphaOver_Layers(benchmark::State& state) {
    Layers l(false);
    if (state.range(0) == 1) FillCover(l.src);
    for (auto _ : state) {
        l.dst.BltAlphaOver(0, 0, kW, kH, &l.src, 0, 0, 255);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void Opaque_Layers(benchmark::State& state) {
    Layers l(true);
    for (auto _ : state) {
        l.dst.BltAlphaOpacity(0, 0, kW, kH, &l.src, 0, 0, 255);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void Opaque_Memcpy(benchmark::State& state) {
    Layers l(true);
    for (auto _ : state) {
        std::memcpy(l.dst.GetBits(), l.src.GetBits(), size_t{kW} * kH * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void Copy_Layers(benchmark::State& state) {
    Layers l(true);
    for (auto _ : state) {
        l.dst.BltCopy(0, 0, kW, kH, &l.src, 0, 0, 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void CopyColor_Layers(benchmark::State& state) {
    Layers l(true);
    for (auto _ : state) {
        l.dst.BltCopy(0, 0, kW, kH, &l.src, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

// The same blend on each vector level the processor offers (0 plain,
// 1 SSE2, 2 AVX2).
void AlphaOpacity_Level(benchmark::State& state) {
    Layers l(false);
    auto want = static_cast<blend::SimdLevel>(state.range(0));
    if (blend::SetSimdLevel(want) != want) {
        state.SkipWithError("level not offered by this processor");
        blend::SetSimdLevel(blend::SupportedSimdLevel());
        return;
    }
    for (auto _ : state) {
        l.dst.BltAlphaOpacity(0, 0, kW, kH, &l.src, 0, 0, 200);
        benchmark::ClobberMemory();
    }
    blend::SetSimdLevel(blend::SupportedSimdLevel());
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

}  // namespace

BENCHMARK(AlphaOpacity_Layers)->Unit(benchmark::kMillisecond);
BENCHMARK(AlphaOpacity_SDL)->Arg(200)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(Alpha_Layers)->Unit(benchmark::kMillisecond);
BENCHMARK(AlphaOpacity_Level)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(AlphaOver_Layers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Opaque_Layers)->Unit(benchmark::kMillisecond);
BENCHMARK(Opaque_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyColor_Layers)->Unit(benchmark::kMillisecond);
BENCHMARK(Copy_Layers)->Unit(benchmark::kMillisecond);
