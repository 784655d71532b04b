// The effects a sound buffer can run its samples through before they are
// mixed: echo, compressor and parametric equaliser, with the parameter
// ranges and defaults of the sound interface the engine was written against.
// Samples are interleaved stereo floats on the 16-bit scale (±32768).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/zeroed_array.h"

namespace plat {

// Wet/dry mix and feedback in percent (0..100), delays in milliseconds
// (1..2000); panDelay 1 swaps left and right on each repeat.
struct EchoParams {
    float wetDryMix = 50.0f;
    float feedback = 50.0f;
    float leftDelay = 500.0f;
    float rightDelay = 500.0f;
    int32_t panDelay = 0;
};

// Gain in dB (-60..60), attack (0.01..500) and release (50..3000) in ms,
// threshold in dB (-60..0), ratio (1..100), predelay in ms (0..4): the time
// the level must stay above the threshold before the attack begins.
struct CompressorParams {
    float gain = 0.0f;
    float attack = 10.0f;
    float release = 200.0f;
    float threshold = -20.0f;
    float ratio = 3.0f;
    float predelay = 4.0f;
};

// Centre in Hz (80..16000, and at most a third of the sample rate),
// bandwidth in semitones (1..36), gain in dB (-15..15).
struct ParamEqParams {
    float center = 8000.0f;
    float bandwidth = 12.0f;
    float gain = 0.0f;
};

bool IsValidEcho(const EchoParams& p);
bool IsValidCompressor(const CompressorParams& p);
// Valid ranges only; a centre above a third of the sample rate is a matter
// for ClampEqCenter, not an error.
bool IsValidParamEq(const ParamEqParams& p);
// The centre moved to the nearest value the sample rate allows.
ParamEqParams ClampEqCenter(ParamEqParams p, uint32_t sampleRate);

class EchoEffect {
public:
    void Configure(const EchoParams& p, uint32_t rate);
    // A wet/dry mix of 0 leaves the samples untouched.
    bool IsNeutral() const { return mix_ == 0.0f; }
    void Process(float* lr, uint32_t frames);

private:
    ZeroedArray<float> left_, right_;  // delay lines, a power of two long
    uint32_t mask_ = 0, pos_ = 0;
    uint32_t delayL_ = 1, delayR_ = 1;
    float mix_ = 0.0f, feedback_ = 0.0f;
    bool swap_ = false;
};

class CompressorEffect {
public:
    void Configure(const CompressorParams& p, uint32_t rate);
    void Process(float* lr, uint32_t frames);

private:
    std::vector<float> detector_;  // the delayed levels (predelay)
    uint32_t delay_ = 0, pos_ = 0;
    float env_ = 0.0f;
    float attack_ = 0.0f, release_ = 0.0f;
    float threshold_ = 0.0f;  // linear, on the 16-bit scale
    float slope_ = 0.0f;      // 1 - 1/ratio
    float gainDb_ = 0.0f, gain_ = 1.0f;
};

class ParamEqEffect {
public:
    void Configure(const ParamEqParams& p, uint32_t rate);
    // A gain of 0 dB leaves the samples untouched.
    bool IsNeutral() const { return neutral_; }
    void Process(float* lr, uint32_t frames);

private:
    bool neutral_ = true;
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_[2] = {}, x2_[2] = {}, y1_[2] = {}, y2_[2] = {};
};

}  // namespace plat
