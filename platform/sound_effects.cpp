#include "platform/sound_effects.h"

#include <algorithm>
#include <cmath>

namespace plat {
namespace {

bool InRange(float v, float lo, float hi) {
    return v >= lo && v <= hi;  // false for NaN
}

uint32_t MillisecondsToFrames(float ms, uint32_t rate) {
    return static_cast<uint32_t>(std::lround(static_cast<double>(ms) * rate / 1000.0));
}

// Time constant of a one-pole follower that covers most of the way in `ms`.
float FollowerCoefficient(float ms, uint32_t rate) {
    double frames = std::max(1.0, static_cast<double>(ms) * rate / 1000.0);
    return static_cast<float>(std::exp(-1.0 / frames));
}

}  // namespace

bool IsValidEcho(const EchoParams& p) {
    return InRange(p.wetDryMix, 0, 100) && InRange(p.feedback, 0, 100) &&
           InRange(p.leftDelay, 1, 2000) && InRange(p.rightDelay, 1, 2000) &&
           (p.panDelay == 0 || p.panDelay == 1);
}

bool IsValidCompressor(const CompressorParams& p) {
    return InRange(p.gain, -60, 60) && InRange(p.attack, 0.01f, 500) &&
           InRange(p.release, 50, 3000) && InRange(p.threshold, -60, 0) &&
           InRange(p.ratio, 1, 100) && InRange(p.predelay, 0, 4);
}

bool IsValidParamEq(const ParamEqParams& p) {
    return InRange(p.center, 80, 16000) && InRange(p.bandwidth, 1, 36) && InRange(p.gain, -15, 15);
}

ParamEqParams ClampEqCenter(ParamEqParams p, uint32_t sampleRate) {
    float top = static_cast<float>(sampleRate) / 3.0f;
    if (p.center > top) p.center = top;
    return p;
}

// Echo: each side repeats its input after its delay; the repeats feed back
// into the line (into the other side's line with panDelay).
void EchoEffect::Configure(const EchoParams& p, uint32_t rate) {
    mix_ = p.wetDryMix / 100.0f;
    // The delay lines (2 s a side) are made when the echo is first heard: a
    // neutral echo is never run, so lines made later hold the same silence.
    uint32_t longest = MillisecondsToFrames(2000, rate) + 1;
    uint32_t size = 1;
    while (size < longest) size <<= 1;
    if (!IsNeutral() && left_.size() != size) {
        left_ = ZeroedArray<float>(size);
        right_ = ZeroedArray<float>(size);
        pos_ = 0;
        mask_ = size - 1;
    }
    delayL_ = std::max(1u, MillisecondsToFrames(p.leftDelay, rate));
    delayR_ = std::max(1u, MillisecondsToFrames(p.rightDelay, rate));
    feedback_ = p.feedback / 100.0f;
    swap_ = p.panDelay != 0;
}

void EchoEffect::Process(float* lr, uint32_t frames) {
    if (left_.empty()) return;  // neutral since it was made: the samples pass unchanged
    float dry = 1.0f - mix_;
    for (uint32_t i = 0; i < frames; ++i) {
        float inL = lr[2 * i], inR = lr[2 * i + 1];
        float dl = left_[(pos_ - delayL_) & mask_];
        float dr = right_[(pos_ - delayR_) & mask_];
        if (swap_) {
            left_[pos_] = inL + feedback_ * dr;
            right_[pos_] = inR + feedback_ * dl;
        } else {
            left_[pos_] = inL + feedback_ * dl;
            right_[pos_] = inR + feedback_ * dr;
        }
        lr[2 * i] = inL * dry + dl * mix_;
        lr[2 * i + 1] = inR * dry + dr * mix_;
        pos_ = (pos_ + 1) & mask_;
    }
}

// Compressor: a peak follower over both sides, fed the level of `predelay`
// earlier; above the threshold the level is reduced by 1 - 1/ratio of the
// excess in dB, then the output gain is applied.
void CompressorEffect::Configure(const CompressorParams& p, uint32_t rate) {
    delay_ = MillisecondsToFrames(p.predelay, rate);
    if (detector_.size() != delay_ + 1) {
        detector_.assign(delay_ + 1, 0.0f);
        pos_ = 0;
    }
    attack_ = FollowerCoefficient(p.attack, rate);
    release_ = FollowerCoefficient(p.release, rate);
    threshold_ = 32768.0f * std::pow(10.0f, p.threshold / 20.0f);
    slope_ = 1.0f - 1.0f / p.ratio;
    gainDb_ = p.gain;
    gain_ = std::pow(10.0f, p.gain / 20.0f);
}

void CompressorEffect::Process(float* lr, uint32_t frames) {
    const uint32_t n = static_cast<uint32_t>(detector_.size());
    for (uint32_t i = 0; i < frames; ++i) {
        float level = std::max(std::fabs(lr[2 * i]), std::fabs(lr[2 * i + 1]));
        detector_[pos_] = level;
        pos_ = pos_ + 1 == n ? 0 : pos_ + 1;
        float seen = detector_[pos_];  // the oldest entry: `delay_` frames ago
        float k = seen > env_ ? attack_ : release_;
        env_ = seen + k * (env_ - seen);
        float g = gain_;
        if (env_ > threshold_) {
            float overDb = 20.0f * std::log10(env_ / threshold_);
            g = std::pow(10.0f, (gainDb_ - overDb * slope_) / 20.0f);
        }
        lr[2 * i] *= g;
        lr[2 * i + 1] *= g;
    }
}

// Parametric equaliser: one peaking biquad per band.
void ParamEqEffect::Configure(const ParamEqParams& p, uint32_t rate) {
    neutral_ = p.gain == 0.0f;
    double a = std::pow(10.0, p.gain / 40.0);
    double w0 = 2.0 * M_PI * p.center / rate;
    double octaves = p.bandwidth / 12.0;
    double s = std::sin(w0);
    double alpha = s * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / s);
    double a0 = 1.0 + alpha / a;
    b0_ = static_cast<float>((1.0 + alpha * a) / a0);
    b1_ = static_cast<float>(-2.0 * std::cos(w0) / a0);
    b2_ = static_cast<float>((1.0 - alpha * a) / a0);
    a1_ = b1_;
    a2_ = static_cast<float>((1.0 - alpha / a) / a0);
}

void ParamEqEffect::Process(float* lr, uint32_t frames) {
    for (int c = 0; c < 2; ++c) {
        float x1 = x1_[c], x2 = x2_[c], y1 = y1_[c], y2 = y2_[c];
        for (uint32_t i = 0; i < frames; ++i) {
            float x = lr[2 * i + c];
            float y = b0_ * x + b1_ * x1 + b2_ * x2 - a1_ * y1 - a2_ * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            lr[2 * i + c] = y;
        }
        x1_[c] = x1;
        x2_[c] = x2;
        y1_[c] = y1;
        y2_[c] = y2;
    }
}

}  // namespace plat
