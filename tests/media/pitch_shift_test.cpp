/*
 * Tests a 2048-point FFT, CPitchShifter and CDelayLineShifter. Known sine waves go in, and their
 * spectral peaks are measured to check the pitch. A forward and inverse transform are checked
 * against a direct DFT. Independent shifters run on separate threads with odd piece sizes and must
 * give results identical to one-piece runs. A delay line at ratio 1 must match an exact delay.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "media/pitch_shift.h"

namespace {

constexpr int kRate = 44100;

// Amplitude 0.5 at kRate; sample i has phase 2*pi*frequency*i/kRate.
std::vector<float> Sine(double frequency, size_t count) {
    std::vector<float> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / kRate));
    return s;
}

// The strongest frequency of 2048 samples from `at`, refined between bins.
double PeakFrequency(const std::vector<float>& s, size_t at) {
    // Interleaved (real, imaginary) pairs with the imaginary parts left zero; a Hann window keeps
    // leakage low so the three bins around the peak follow a smooth curve.
    std::vector<float> data(2 * CPitchShifter::kFrame);
    for (int k = 0; k < CPitchShifter::kFrame; ++k) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / CPitchShifter::kFrame);
        data[2 * k] = static_cast<float>(s[at + k] * w);
    }
    Fft2048(data.data(), -1);
    std::vector<double> m(CPitchShifter::kHalf);
    for (int k = 0; k < CPitchShifter::kHalf; ++k) m[k] = std::hypot(data[2 * k], data[2 * k + 1]);
    // Bins 0 and the last are excluded so peak-1 and peak+1 always exist; only half the spectrum
    // is searched because the input is real.
    const int peak = static_cast<int>(std::max_element(m.begin() + 1, m.end() - 1) - m.begin());
    const double a = std::log(m[peak - 1]), b = std::log(m[peak]), c = std::log(m[peak + 1]);
    // Parabolic fit on log magnitudes gives a fraction of a bin: 1000 Hz sits at 1000*2048/44100 =
    // 46.44, so the peak is bin 46 with an offset near 0.44.
    const double offset = 0.5 * (a - c) / (a - 2 * b + c);
    return (peak + offset) * kRate / CPitchShifter::kFrame;
}

TEST(PitchShiftTest, FftMatchesAPlainTransformBothWays) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> data(2 * CPitchShifter::kFrame);
    for (float& v : data) v = value(random);
    const std::vector<float> input = data;
    Fft2048(data.data(), -1);
    const int n = CPitchShifter::kFrame;
    // Each chosen bin is compared with a direct sum of 2048 terms; 1e-2 allows for float rounding
    // in that many additions.
    for (int k : {0, 1, 17, 1024, 2047}) {
        std::complex<double> sum = 0;
        for (int j = 0; j < n; ++j)
            sum += std::complex<double>(input[2 * j], input[2 * j + 1]) *
                   std::polar(1.0, -2 * std::numbers::pi * k * j / n);
        EXPECT_NEAR(data[2 * k], sum.real(), 1e-2) << k;
        EXPECT_NEAR(data[2 * k + 1], sum.imag(), 1e-2) << k;
    }
    // The +1 direction is unnormalised, so a round trip scales by n and is divided back.
    Fft2048(data.data(), 1);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_NEAR(data[i] / n, input[i], 1e-4) << i;
}

TEST(PitchShiftTest, MovesASineByTheAskedSemitones) {
    for (double semitones : {0.0, 3.0, -5.0, 12.0}) {
        SCOPED_TRACE(semitones);
        // For example, 3 semitones gives ratio 1.189 (1189 Hz expected) and 12 gives 2.0 (2000
        // Hz).
        const double ratio = std::pow(2.0, semitones / 12);
        std::vector<float> s = Sine(1000, 20000);
        CPitchShifter shifter;
        shifter.Process(static_cast<float>(ratio), kRate, static_cast<uint32_t>(s.size()),
                        s.data());
        // Measuring from 12000 skips the shifter's start-up; the window ends at 14047, inside
        // 20000 samples.
        const double got = PeakFrequency(s, 12000);
        EXPECT_NEAR(got, 1000 * ratio, 1000 * ratio * 0.01);
    }
}

TEST(PitchShiftTest, ThreadedShiftersKeepTheirOwnState) {
    // Each channel shifts its own voice on its own thread, in pieces of odd
    // sizes; the result is the same as with the channel alone in one piece.
    const double frequencies[] = {500, 1500, 3000};
    std::vector<std::vector<float>> alone, together;
    for (double f : frequencies) {
        std::vector<float> s = Sine(f, 16384);
        CPitchShifter shifter;
        shifter.Process(1.5f, kRate, static_cast<uint32_t>(s.size()), s.data());
        alone.push_back(s);
        together.push_back(Sine(f, 16384));
    }
    std::vector<CPitchShifter> shifters(3);
    std::vector<std::thread> threads;
    for (size_t c = 0; c < 3; ++c) {
        threads.emplace_back([&, c] {
            std::vector<float>& s = together[c];
            for (size_t at = 0; at < s.size();) {
                // 777 divides neither 16384 nor the frame, so piece edges fall mid-frame; the last
                // piece is 16384 - 21*777 = 67.
                const auto n = std::min<uint32_t>(777, static_cast<uint32_t>(s.size() - at));
                shifters[c].Process(1.5f, kRate, n, s.data() + at);
                at += n;
            }
        });
    }
    for (auto& t : threads) t.join();
    // Exact equality requires all state to be per instance and independent of piece boundaries.
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(together[c], alone[c]) << frequencies[c];
}

TEST(PitchShiftTest, DelayLineAtRatioOneIsAPlainDelay) {
    const uint32_t frames = 3000;
    std::vector<float> s(2 * frames);
    for (uint32_t i = 0; i < frames; ++i) {
        s[2 * i] = static_cast<float>(i);
        s[2 * i + 1] = -static_cast<float>(i);
    }
    CDelayLineShifter shifter;
    shifter.Process(1.0f, frames, s.data());
    for (uint32_t i = 0; i < frames; ++i) {
        // Frame i must equal input frame i - kDelay, or zero before that; the negated right
        // channel shows the channels stay apart.
        const float want =
            i < CDelayLineShifter::kDelay ? 0.0f : float(i - CDelayLineShifter::kDelay);
        ASSERT_EQ(s[2 * i], want) << i;
        ASSERT_EQ(s[2 * i + 1], -want) << i;
    }
}

}  // namespace
