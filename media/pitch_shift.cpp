/*
 * Holds a phase-vocoder pitch shifter, built on a radix-2 FFT that uses shared read-only tables,
 * and a stereo delay-line shifter. CPitchShifter::Process buffers input and calls ProcessFrame
 * every kStep samples. ProcessFrame windows the last kFrame inputs and estimates each bin's true
 * frequency from its phase advance. It then moves the bins by the ratio, resynthesises and
 * overlap-adds the result into the output. Each shifter keeps its state between calls, so one
 * instance follows one stream.
 */
#include "media/pitch_shift.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int kN = CPitchShifter::kFrame;
constexpr double kPi = std::numbers::pi;

// Read-only tables made once: bit reversal, twiddles and the Hann window.
struct FftTables {
    std::array<uint16_t, kN> reverse{};
    std::array<float, kN / 2> cosine{};
    std::array<float, kN / 2> sine{};
    std::array<float, kN> window{};
    FftTables() {
        // For kN 2048 this gives 11 bits, and reverse[i] mirrors them: reverse[1] is 1024.
        int bits = 0;
        while ((1 << bits) < kN) ++bits;
        for (int i = 0; i < kN; ++i) {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                if (i & (1 << b)) r |= 1 << (bits - 1 - b);
            reverse[i] = static_cast<uint16_t>(r);
        }
        for (int k = 0; k < kN / 2; ++k) {
            cosine[k] = static_cast<float>(std::cos(2 * kPi * k / kN));
            sine[k] = static_cast<float>(std::sin(2 * kPi * k / kN));
        }
        for (int k = 0; k < kN; ++k)
            window[k] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * k / kN));
    }
};

// The tables are built on first use. A function-local static is initialized once, even when
// several threads reach it.
const FftTables& Tables() {
    static const FftTables tables;
    return tables;
}

// The angle brought into [-pi, pi].
float Wrap(float a) {
    // Subtracts the nearest whole turn, so 7 becomes about 0.717.
    return a - static_cast<float>(2 * kPi) * std::nearbyint(a / static_cast<float>(2 * kPi));
}

}  // namespace

void Fft2048(float* data, int sign) {
    const FftTables& t = Tables();
    for (int i = 0; i < kN; ++i) {
        const int j = t.reverse[i];
        if (i < j) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
    }
    const float s = sign < 0 ? -1.0f : 1.0f;
    // Butterfly passes run from length 2 upward. stride picks every stride-th twiddle: 1024 at
    // length 2, and 1 at the full length.
    for (int length = 2; length <= kN; length <<= 1) {
        const int half = length / 2;
        const int stride = kN / length;
        for (int start = 0; start < kN; start += length) {
            for (int k = 0; k < half; ++k) {
                const float wr = t.cosine[k * stride];
                const float wi = s * t.sine[k * stride];
                float* a = data + 2 * (start + k);
                float* b = data + 2 * (start + k + half);
                const float tr = b[0] * wr - b[1] * wi;
                const float ti = b[0] * wi + b[1] * wr;
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

void CPitchShifter::Process(float ratio, float sampleRate, uint32_t count, float* samples) {
    for (uint32_t i = 0; i < count; ++i) {
        in_[rover_] = samples[i];
        // rover_ runs from kLatency up to kFrame, so out_ is read at indices 0 to kStep-1. Each
        // input therefore leaves kLatency samples later, and a frame is processed every kStep
        // samples.
        samples[i] = out_[rover_ - kLatency];
        if (++rover_ >= kFrame) {
            rover_ = kLatency;
            ProcessFrame(ratio, sampleRate);
        }
    }
}

void CPitchShifter::ProcessFrame(float ratio, float sampleRate) {
    const FftTables& t = Tables();
    // kOversample is 4 and expected is π/2, the phase advance per step of a frequency exactly at a
    // bin's centre.
    constexpr int kOversample = kFrame / kStep;
    const float binWidth = sampleRate / kFrame;
    const float expected = static_cast<float>(2 * kPi * kStep / kFrame);

    for (int k = 0; k < kFrame; ++k) {
        fft_[2 * k] = in_[k] * t.window[k];
        fft_[2 * k + 1] = 0;
    }
    Fft2048(fft_.data(), -1);

    // Analysis: each bin's magnitude and true frequency from its phase advance.
    for (int k = 0; k <= kHalf; ++k) {
        const float re = fft_[2 * k], im = fft_[2 * k + 1];
        const float magnitude = 2 * std::sqrt(re * re + im * im);
        const float phase = std::atan2(im, re);
        const float delta = Wrap(phase - lastPhase_[k] - k * expected);
        lastPhase_[k] = phase;
        // The deviation is measured in bins. At 44100 Hz a bin is about 21.5 Hz wide.
        const float deviation = kOversample * delta / static_cast<float>(2 * kPi);
        anaMagn_[k] = magnitude;
        anaFreq_[k] = (k + deviation) * binWidth;
    }

    // Shift: bin k moves to bin floor(k * ratio).
    synMagn_.fill(0);
    synFreq_.fill(0);
    for (int k = 0; k <= kHalf; ++k) {
        // With ratio 2, bins above 512 land past kHalf and are dropped. With ratio 0.5, bins 2 and
        // 3 both land on bin 1: their magnitudes add, and bin 3's frequency is kept.
        const float target = std::floor(k * ratio);
        if (!(target >= 0 && target <= kHalf)) continue;
        const int index = static_cast<int>(target);
        synMagn_[index] += anaMagn_[k];
        synFreq_[index] = anaFreq_[k] * ratio;
    }

    // Synthesis. The summed phases are kept within one turn so that float
    // precision does not wear away on long streams.
    for (int k = 0; k <= kHalf; ++k) {
        const float deviation = (synFreq_[k] - k * binWidth) / binWidth;
        const float advance = static_cast<float>(2 * kPi) * deviation / kOversample + k * expected;
        sumPhase_[k] = Wrap(sumPhase_[k] + advance);
        fft_[2 * k] = synMagn_[k] * std::cos(sumPhase_[k]);
        fft_[2 * k + 1] = synMagn_[k] * std::sin(sumPhase_[k]);
    }
    // The negative-frequency half is zeroed, so only bins 0 to kHalf feed the inverse transform.
    for (int k = kFrame + 2; k < 2 * kFrame; ++k) fft_[k] = 0;
    Fft2048(fft_.data(), 1);

    // The gain is 2/(1024*4), which is 1/2048. It scales the unnormalised inverse and the
    // four-fold overlap.
    const float gain = 2.0f / (kHalf * kOversample);
    for (int k = 0; k < kFrame; ++k) accum_[k] += gain * t.window[k] * fft_[2 * k];
    for (int k = 0; k < kStep; ++k) out_[k] = accum_[k];
    // Slides the accumulator by one step and clears its new tail. The input keeps its last
    // kLatency samples for the next frame.
    for (int k = 0; k < kFrame; ++k) accum_[k] = accum_[k + kStep];
    for (int k = kFrame; k < kFrame + kStep; ++k) accum_[k] = 0;
    for (int k = 0; k < kLatency; ++k) in_[k] = in_[k + kStep];
}

CDelayLineShifter::CDelayLineShifter() : left_(kRing, 0.0f), right_(kRing, 0.0f) {}

float CDelayLineShifter::Tap(const std::vector<float>& ring, double position) const {
    const double base = std::floor(position);
    const double fraction = position - base;
    // Interpolates linearly between the floor sample and the next one, wrapping at the ring's end.
    const auto i = static_cast<uint32_t>(base) % kRing;
    const uint32_t j = (i + 1) % kRing;
    return static_cast<float>(ring[i] * (1 - fraction) + ring[j] * fraction);
}

void CDelayLineShifter::Process(float ratio, uint32_t frames, float* samples) {
    for (uint32_t f = 0; f < frames; ++f) {
        left_[write_] = samples[2 * f];
        right_[write_] = samples[2 * f + 1];
        // Reads kDelay samples behind the writer, moved by the drifting tap. The fmod and the
        // negative correction keep the position inside the ring.
        double position = static_cast<double>(write_) + kRing - kDelay + tap_;
        position = std::fmod(position, static_cast<double>(kRing));
        if (position < 0) position += kRing;
        samples[2 * f] = Tap(left_, position);
        samples[2 * f + 1] = Tap(right_, position);
        tap_ += ratio - 1.0;
        // With ratio 1.5, the tap gains 0.5 per frame and reaches 900 after 1800 frames, then
        // jumps back to 0. The read stays between 100 and 1900 samples behind the writer.
        if (std::fabs(tap_) >= kReach) tap_ = 0;
        write_ = (write_ + 1) % kRing;
    }
}
