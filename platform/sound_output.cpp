#include "platform/sound_output.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <vector>

namespace plat {
namespace {

void PullFromMixer(void* mixer, Uint8* stream, int len) {
    static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream),
                                    static_cast<uint32_t>(len) / 4);
}

// Reported once per process: later outputs fall back silently.
void ReportNullOutput(const char* why) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        std::fprintf(stderr, "sound: no audio device (%s); playing into a null output\n", why);
}

}  // namespace

SoundOutput::SoundOutput(Mixer& mixer) : mixer_(mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportNullOutput(SDL_GetError());
        StartNull();
        return;
    }
    ownsSubsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(Mixer::kRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(Mixer::kChannels);
    want.samples = 1024;
    want.callback = PullFromMixer;
    want.userdata = &mixer_;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        // With no device the audio subsystem goes at once: left up, SDL's
        // device-watching thread would go on listing devices every few
        // seconds for the whole run, and the program's end would wait for
        // its last listing, which runs at the lowest priority and can take
        // seconds on a busy machine. Quitting here costs that wait once, at
        // start-up, where nothing is yet shown to the player.
        ReportNullOutput(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
        StartNull();
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

SoundOutput::~SoundOutput() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    stop_.Set();
    if (thread_.joinable()) thread_.join();
}

void SoundOutput::StartNull() {
    thread_ = std::thread([this] { NullLoop(); });
}

// Every 10 ms, mixes as many frames as real time has asked for since the
// start and drops them. With TAVROSEL_SOUND_LEVELS naming a file, the loudest
// sample of each 100 ms goes there as a line "<ms> <peak>" (end-to-end runs
// check what a player would have heard).
void SoundOutput::NullLoop() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    uint64_t done = 0;
    std::vector<int16_t> scratch(2 * 4096);
    const char* levelsPath = std::getenv("TAVROSEL_SOUND_LEVELS");
    FILE* levels = levelsPath ? std::fopen(levelsPath, "w") : nullptr;
    constexpr uint32_t kLevelFrames = Mixer::kRate / 10;
    uint32_t levelFill = 0;
    int peak = 0;
    while (!stop_.Wait(10)) {
        auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        uint64_t due = static_cast<uint64_t>(elapsed) * Mixer::kRate / 1000000;
        while (done < due) {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due - done, 4096));
            if (levels) n = std::min(n, kLevelFrames - levelFill);
            mixer_.Mix(scratch.data(), n);
            done += n;
            if (!levels) continue;
            for (uint32_t i = 0; i < 2 * n; ++i) peak = std::max(peak, std::abs(int{scratch[i]}));
            levelFill += n;
            if (levelFill == kLevelFrames) {
                std::fprintf(levels, "%llu %d\n",
                             static_cast<unsigned long long>(done * 1000 / Mixer::kRate), peak);
                std::fflush(levels);
                levelFill = 0;
                peak = 0;
            }
        }
    }
    if (levels) std::fclose(levels);
}

}  // namespace plat
