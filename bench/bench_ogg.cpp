// Decoding a 60 s stereo Ogg Vorbis stream through the engine's source and
// decoder, beside a plain libvorbisfile decode of the same file in the same
// run; and the voice channels' pitch shifter as a multiple of real time.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "media/ogg_decode.h"
#include "media/pitch_shift.h"
#include "tests/tools/ogg_writer.h"
#include "tests/tools/temp_dir.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 44100;

// Music-like content: a few drifting partials and a little noise.
std::vector<int16_t> MakeMusic() {
    // Interleaved stereo: 2 × 60 × 44100 = 5,292,000 samples, left at even indices, right at odd.
    std::vector<int16_t> s(size_t{kSeconds} * kRate * 2);
    uint32_t seed = 9;
    for (size_t i = 0; i < s.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        // Five partials at 110·p Hz, each wobbling by up to 3 Hz through sin(t), with amplitude
        // 1/(p+1), summing to at most about 1.45.
        for (int p = 1; p <= 5; ++p)
            v += std::sin(2 * std::numbers::pi * (110.0 * p + 3 * std::sin(t)) * t) / (p + 1);
        // A linear congruential step; bits 16 to 27 give 0 to 4095, so the noise spans about -0.03
        // to +0.0325.
        seed = seed * 1664525 + 1013904223;
        v += static_cast<int32_t>(seed >> 16 & 0xFFF) / 65536.0 - 0.03;
        // With |v| at most about 1.48, the factor 12000 keeps the left channel near ±17800, inside
        // int16 range; the right is scaled slightly lower.
        s[2 * i] = static_cast<int16_t>(v * 12000);
        s[2 * i + 1] = static_cast<int16_t>(v * 11000);
    }
    return s;
}

struct Fixture {
    TempDir dir;
    std::string path;
    uint32_t size = 0;
    Fixture() {
        OggWriterOptions o;
        o.channels = 2;
        o.quality = 0.4f;
        const std::string stream = WriteOggVorbis(MakeMusic(), o);
        // The stream length is kept because decoder.Open takes it along with the file.
        size = static_cast<uint32_t>(stream.size());
        path = dir.Write("music.ogg", stream);
    }
};

const Fixture& GetFixture() {
    // Built once per process on the first call, so encoding and writing the file stay out of every
    // timed loop.
    static const Fixture f;
    return f;
}

// Bytes of 16-bit PCM from the engine's decoder, one-second blocks.
uint64_t EngineDecode(const Fixture& f, std::vector<uint8_t>& work, std::vector<uint8_t>& block) {
    WAVEFORMATEX format;
    format.nChannels = 2;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    // Four bytes per frame, two channels of two bytes, so nAvgBytesPerSec is 176400 and the
    // one-second block buffer is kRate × 4 bytes.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = kRate * 4;
    plat::FileHandle file = plat::OpenFile(f.path, plat::FileAccess::Read, plat::kOpenExisting);
    COggDecodeUser decoder;
    decoder.Create(format, work.data(), static_cast<uint32_t>(work.size()), block.data(),
                   static_cast<uint32_t>(block.size()));
    uint64_t total = 0;
    // If Open fails the total stays 0, which the caller reports as the engine decoding less.
    if (decoder.Open(file, f.size, 0, nullptr)) {
        int32_t state = 0;
        // Ends when DecodeBlock reports the exhausted state or returns false.
        while (state < COggDecodeBase::kExhausted) {
            uint32_t bytes = 0;
            if (!decoder.DecodeBlock(&state, &bytes)) break;
            total += bytes;
            benchmark::DoNotOptimize(block.data());
        }
    }
    decoder.Clear();
    plat::CloseFile(file);
    return total;
}

uint64_t VorbisfileDecode(const Fixture& f, std::vector<char>& buffer) {
    OggVorbis_File vf;
    if (ov_fopen(f.path.c_str(), &vf) != 0) return 0;
    uint64_t total = 0;
    int section = 0;
    for (;;) {
        // The arguments ask for little-endian (0), 2-byte, signed samples; a result of 0 means end
        // of stream and a negative one an error, both ending the loop.
        const long n =
            ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section);
        if (n <= 0) break;
        total += static_cast<uint64_t>(n);
        benchmark::DoNotOptimize(buffer.data());
    }
    ov_clear(&vf);
    return total;
}

// Each iteration decodes the stream both ways, so both see the same load.
void BM_OggDecode60sStereo(benchmark::State& state) {
    const Fixture& f = GetFixture();
    std::vector<uint8_t> work(1 << 20), block(kRate * 4);
    std::vector<char> buffer(4096);
    double engine = 0, reference = 0;
    uint64_t engineBytes = 0, referenceBytes = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        engineBytes = EngineDecode(f, work, block);
        const auto t1 = Clock::now();
        referenceBytes = VorbisfileDecode(f, buffer);
        const auto t2 = Clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
    }
    // Compares only the last iteration's byte counts.
    if (engineBytes < referenceBytes) state.SkipWithError("the engine decoded less");
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = 1000 * engine / n;
    state.counters["vorbisfile_ms"] = 1000 * reference / n;
    // Above 1 means the engine decoded faster than libvorbisfile.
    state.counters["engine_speed_x_vorbisfile"] = reference / engine;
    // Seconds of audio per second of engine time: a 0.5 s engine decode per iteration gives 60 /
    // 0.5 = 120.
    state.counters["engine_x_realtime"] = kSeconds * n / engine;
}
BENCHMARK(BM_OggDecode60sStereo)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One voice channel: 10 s of mono samples at a shift of three semitones.
void BM_PitchShiftVoiceChannel(benchmark::State& state) {
    constexpr int kVoiceSeconds = 10;
    // 441,000 samples of a 220 Hz sine at amplitude 0.3.
    std::vector<float> samples(size_t{kVoiceSeconds} * kRate);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * i / kRate));
    CPitchShifter shifter;
    // 2^(3/12) ≈ 1.189, three semitones up.
    const float ratio = static_cast<float>(std::pow(2.0, 3.0 / 12));
    // The inner loop steps by kRate, so ten calls start at 0, 44100, … 396900, and the last one
    // ends exactly at the end of the buffer.
    for (auto _ : state) {
        // In one-second blocks, as the channel refills.
        for (size_t at = 0; at < samples.size(); at += kRate)
            shifter.Process(ratio, kRate, kRate, samples.data() + at);
        benchmark::ClobberMemory();
    }
    // Ten seconds of audio per iteration divided by the elapsed time.
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kVoiceSeconds) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PitchShiftVoiceChannel)->Unit(benchmark::kMillisecond);

}  // namespace
