// Mixing speed as a multiple of real time on one core: 16 playing stereo
// buffers with no effects, and 4 with the whole effect chain working, each
// beside a plain copy of the same samples.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/mixer.h"

namespace {

// One mix call writes this many stereo frames, hence the output vector holds 2 × 4096 samples.
constexpr uint32_t kFrames = 4096;  // per mix call
constexpr uint32_t kBufferBytes = 4 * 176400;

// Seeded by channel index, so each channel gets different but repeatable noise in the range -4000
// to 3999; only the first locked region is filled, as 16-bit samples.
std::unique_ptr<plat::SoundBuffer> NoiseBuffer(plat::Mixer& m, uint32_t seed) {
    auto b = m.CreateBuffer(plat::WaveFormat{}, kBufferBytes);
    void *p1, *p2;
    uint32_t n1, n2;
    b->Lock(0, kBufferBytes, &p1, &n1, &p2, &n2);
    std::mt19937 rng(seed);
    auto* s = static_cast<int16_t*>(p1);
    for (uint32_t i = 0; i < n1 / 2; ++i) s[i] = static_cast<int16_t>(rng() % 8000) - 4000;
    b->Unlock(p1, n1, p2, n2);
    return b;
}

// kIsIterationInvariantRate multiplies the value by the iteration count and divides by time, so
// the counter reads seconds of audio per second spent, each iteration producing kFrames / kRate
// seconds.
void SetRealTime(benchmark::State& state) {
    state.counters["x_realtime"] = benchmark::Counter(
        double{kFrames} / plat::Mixer::kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void Mix(benchmark::State& state, int channels, bool effects) {
    plat::Mixer m;
    std::vector<std::unique_ptr<plat::SoundBuffer>> buffers;
    for (int i = 0; i < channels; ++i) {
        buffers.push_back(NoiseBuffer(m, static_cast<uint32_t>(i)));
        plat::SoundBuffer& b = *buffers.back();
        b.SetVolume(-600);
        // Even channels pan to -1000, odd ones to +1000.
        b.SetPan(i % 2 ? 1000 : -1000);
        if (effects) {
            using K = plat::SoundEffectKind;
            std::vector<K> chain = {K::Echo, K::Compressor};
            // Echo and compressor followed by ten ParamEq entries, twelve effects in all, matching
            // the ten bands configured below.
            chain.insert(chain.end(), 10, K::ParamEq);
            b.SetEffects(static_cast<uint32_t>(chain.size()), chain.data());
            plat::EchoParams echo;
            echo.wetDryMix = 30;
            b.SetEcho(0, echo);
            static const float centres[] = {80,   160,  320,   600,   1000,
                                            3000, 6000, 12000, 14000, 16000};
            for (uint32_t band = 0; band < 10; ++band) {
                plat::ParamEqParams eq;
                eq.center = centres[band];
                // Odd bands boost by 3, even bands cut by 3.
                eq.gain = band % 2 ? 3.0f : -3.0f;
                b.SetParamEq(band, eq);
            }
        }
        b.Play();
    }
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        m.Mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetRealTime(state);
}

// The reference: the same samples copied, channel after channel.
void Copy(benchmark::State& state, int channels) {
    // Sources are filled with 1s; every channel is copied over the same output, and ClobberMemory
    // after each copy keeps the copies from being merged or dropped.
    std::vector<std::vector<int16_t>> sources(channels, std::vector<int16_t>(2 * kFrames, 1));
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        for (auto& s : sources) {
            std::memcpy(out.data(), s.data(), s.size() * sizeof(int16_t));
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Same counter as Mix, so mixing and copying read as multiples of real time side by side.
    SetRealTime(state);
}

void BM_Mix16ChannelsNoEffects(benchmark::State& state) {
    Mix(state, 16, false);
}
void BM_Copy16Channels(benchmark::State& state) {
    Copy(state, 16);
}
void BM_Mix4ChannelsFullEffectChain(benchmark::State& state) {
    Mix(state, 4, true);
}
void BM_Copy4Channels(benchmark::State& state) {
    Copy(state, 4);
}

BENCHMARK(BM_Mix16ChannelsNoEffects);
BENCHMARK(BM_Copy16Channels);
BENCHMARK(BM_Mix4ChannelsFullEffectChain);
BENCHMARK(BM_Copy4Channels);

}  // namespace
