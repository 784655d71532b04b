/*
 * Turns a text score into 16-bit PCM. Synthesize parses each line into settings and a list of
 * tones, then mixes every tone into one mono buffer of doubles. It can rescale that buffer to a
 * requested peak. It then clamps and rounds each frame, copies it to every channel, and turns the
 * loop times into frame numbers. Wave and Formant give one tone's value at each sample.
 */
#include "tests/tools/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Gain of a formant resonance at `f` around `centre`.
double Formant(double f, double centre, double width) {
    // A bell-shaped gain that is 1 at the centre and 0.5 one width away, e.g. f 820 around 730
    // with width 90 gives 1 / (1 + 1) = 0.5.
    const double d = (f - centre) / width;
    return 1 / (1 + d * d);
}

double Wave(const std::string& kind, double phase, double frequency, double t) {
    if (kind == "square") return std::sin(phase) >= 0 ? 0.6 : -0.6;
    if (kind == "voice") {
        const double f0 = frequency * (1 + 0.02 * std::sin(kTwoPi * 5.5 * t));
        double v = 0;
        // Sums the harmonics of the vibrato-shifted f0 that lie below 5000 Hz, each weighted by
        // both formants and by 1/h; at 220 Hz that is harmonics 1 to 22 (22 × 220 = 4840).
        for (int h = 1; h * f0 < 5000; ++h) {
            const double f = h * f0;
            const double gain = (Formant(f, 730, 90) + 0.6 * Formant(f, 1090, 110)) / h;
            v += gain * std::sin(phase * f0 / frequency * h);
        }
        return 0.8 * v;
    }
    return std::sin(phase);
}

}  // namespace

SynthSound Synthesize(const std::string& score) {
    SynthSound out;
    struct Tone {
        double at, length, frequency, level;
        std::string kind;
    };
    std::vector<Tone> tones;
    double seconds = 0, loopA = -1, loopB = -1;
    std::optional<double> peak;  // the loudest sample asked for, 1 = full scale
    std::istringstream lines(score);
    std::string line;
    while (std::getline(lines, line)) {
        // Everything from ';' on is dropped; a blank or comment-only line then fails the first
        // read and is skipped.
        std::istringstream words(line.substr(0, line.find(';')));
        std::string word;
        if (!(words >> word)) continue;
        if (word == "channels") {
            words >> out.channels;
        } else if (word == "seconds") {
            words >> seconds;
        } else if (word == "loop") {
            words >> loopA >> loopB;
        } else if (word == "peak") {
            double db = 0;
            words >> db;
            if (words && db > 0) throw std::runtime_error("a peak above full scale: " + line);
            peak = std::pow(10.0, db / 20);
        } else if (word == "tone") {
            Tone t{0, 0, 0, 0, "sine"};
            words >> t.at >> t.length >> t.frequency >> t.level;
            std::string kind;
            if (words >> kind) t.kind = kind;
            if (t.kind != "sine" && t.kind != "square" && t.kind != "voice")
                throw std::runtime_error("unknown tone kind: " + t.kind);
            tones.push_back(t);
        } else {
            throw std::runtime_error("unknown sound line: " + line);
        }
        // A value that is not a number fails before the end of the line and throws; a value simply
        // missing at the end leaves its field at the default.
        if (!words && !words.eof()) throw std::runtime_error("bad sound line: " + line);
    }
    if (out.channels < 1 || out.channels > 2 || seconds <= 0 || seconds > 600)
        throw std::runtime_error("a sound needs 1 or 2 channels and a length");
    const auto frames = static_cast<size_t>(seconds * out.rate);
    std::vector<double> mix(frames, 0.0);
    for (const Tone& t : tones) {
        const auto first = static_cast<size_t>(t.at * out.rate);
        const auto count = static_cast<size_t>(t.length * out.rate);
        // Ramp length in frames is the shorter of 10 ms and a quarter of the tone, so a 1 s tone
        // ramps over 441 frames and a 20 ms tone over 220.5.
        const double edge = std::min(0.01, t.length / 4) * out.rate;  // attack and release
        for (size_t i = 0; i < count && first + i < frames; ++i) {
            const double envelope =
                std::min({1.0, (i + 1) / edge, static_cast<double>(count - i) / edge});
            const double time = static_cast<double>(i) / out.rate;
            mix[first + i] +=
                t.level * envelope * Wave(t.kind, kTwoPi * t.frequency * time, t.frequency, time);
        }
    }
    if (peak) {
        double loudest = 0;
        for (double v : mix) loudest = std::max(loudest, std::abs(v));
        // An all-silent mix is left alone, which avoids dividing by zero; otherwise every sample
        // is scaled so the loudest one equals the peak.
        if (loudest > 0)
            for (double& v : mix) v *= *peak / loudest;
    }
    out.samples.resize(frames * static_cast<size_t>(out.channels));
    for (size_t i = 0; i < frames; ++i) {
        // Without a peak line, overlapping tones can pass ±1, so each value is clamped before it
        // is scaled to 32767 and rounded.
        const double v = std::clamp(mix[i], -1.0, 1.0) * 32767;
        for (int c = 0; c < out.channels; ++c)
            out.samples[i * out.channels + c] = static_cast<int16_t>(std::lrint(v));
    }
    // A loop is set only when A < B; e.g. loop 1.5 3 gives frames 66150 to 132300, with the end
    // capped at the sound's frame count.
    if (loopA >= 0 && loopB > loopA) {
        out.loop = true;
        out.loopStart = static_cast<uint32_t>(loopA * out.rate);
        out.loopEnd =
            std::min(static_cast<uint32_t>(loopB * out.rate), static_cast<uint32_t>(frames));
    }
    return out;
}
