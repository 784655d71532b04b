// Plays what the mixer mixes: through the machine's sound device (SDL audio,
// 44100 Hz 16-bit stereo), or, when no device opens, through a null output
// that pulls and drops the samples in real time, so that the cursors move
// and every wait on a sound ends on a machine without sound.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/mixer.h"
#include "platform/sync.h"

namespace plat {

class SoundOutput {
public:
    // Starts pulling from the mixer at once; the mixer must outlive it.
    explicit SoundOutput(Mixer& mixer);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // True when no device opened and the null output runs.
    bool IsNull() const { return device_ == 0; }

private:
    void StartNull();
    void NullLoop();

    Mixer& mixer_;
    uint32_t device_ = 0;  // the SDL audio device, 0 with the null output
    bool ownsSubsystem_ = false;
    Event stop_{true, false};
    std::thread thread_;
};

}  // namespace plat
