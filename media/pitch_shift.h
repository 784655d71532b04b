// Pitch shifting for the voice channels: a phase-vocoder shifter over a
// 2048-point FFT of our own, and a simpler stereo delay-line shifter. Each
// channel owns its shifters, so channels refilling on their own threads never
// share state.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

// In-place complex FFT of 2048 interleaved (real, imaginary) pairs; sign -1
// forward, +1 inverse (unnormalised).
void Fft2048(float* data, int sign);

class CPitchShifter {
public:
    static constexpr int kFrame = 2048;
    static constexpr int kHalf = kFrame / 2;
    static constexpr int kStep = 512;  // four-fold overlap
    static constexpr int kLatency = kFrame - kStep;

    // Shifts `count` samples of one stream in place by the ratio (2 is an
    // octave up). The output is delayed by kLatency samples; the state is
    // kept from call to call.
    void Process(float ratio, float sampleRate, uint32_t count, float* samples);

private:
    void ProcessFrame(float ratio, float sampleRate);

    int rover_ = kLatency;
    std::array<float, kFrame> in_{};
    std::array<float, kFrame> out_{};
    std::array<float, 2 * kFrame> fft_{};
    std::array<float, kHalf + 1> lastPhase_{};
    std::array<float, kHalf + 1> sumPhase_{};
    std::array<float, 2 * kFrame> accum_{};
    std::array<float, kHalf + 1> anaMagn_{};
    std::array<float, kHalf + 1> anaFreq_{};
    std::array<float, kHalf + 1> synMagn_{};
    std::array<float, kHalf + 1> synFreq_{};
};

// A stereo shifter on two delay rings: the read tap runs 1000 samples behind
// the writer and drifts by (ratio - 1) per sample, back to 0 after 900.
class CDelayLineShifter {
public:
    static constexpr uint32_t kRing = 176400;
    static constexpr uint32_t kDelay = 1000;
    static constexpr float kReach = 900.0f;

    CDelayLineShifter();
    // `frames` interleaved left/right pairs, shifted in place.
    void Process(float ratio, uint32_t frames, float* samples);

private:
    float Tap(const std::vector<float>& ring, double position) const;

    std::vector<float> left_;
    std::vector<float> right_;
    uint32_t write_ = 0;
    double tap_ = 0;
};
