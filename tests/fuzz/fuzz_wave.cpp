// WAVE sounds of the music and effect archives: the file as one entry of an
// archive, between other bytes, opened by a streaming channel and played
// through the mixer for six seconds (the channel's end, loop and refill
// rules all run on what the file says).
#include <algorithm>
#include <vector>

#include "media/direct_sound.h"
#include "media/wave_sound_thread.h"
#include "platform/file.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

constexpr uint32_t kLead = 17;
constexpr uint32_t kPass = 2205;  // 50 ms

// The polling channel with its refill pass in the fuzzer's hand.
class Channel : public CWaveSoundThread {
public:
    void Pass() {
        CLockGuard lock(lock_);
        Update();
    }
};

// One device and one channel for the whole run.
Channel& TheChannel() {
    static Channel* channel = [] {
        fuzz::QuietMessageBoxes();
        CreateDirectSound(false);
        SOUND_WORK_MEMORY::Reserve();
        WAVEFORMATEX f;
        f.nChannels = 2;
        f.nSamplesPerSec = 44100;
        f.nAvgBytesPerSec = 176400;
        f.nBlockAlign = 4;
        f.wBitsPerSample = 16;
        auto* c = new Channel();
        // A small staging block, so that the block and loop refills run often.
        c->Create(f, 65536);
        return c;
    }();
    return *channel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Channel& channel = TheChannel();
    const std::string path = fuzz::Folder().Write(
        "effect.arc", std::string(kLead, 'x') + fuzz::Bytes(data, size) + std::string(9, 'y'));
    plat::FileHandle file = plat::OpenFile(path, plat::FileAccess::Read, plat::kOpenExisting);
    if (file == plat::kNoHandle) return 0;
    plat::SetFilePointer(file, kLead, plat::kFileBegin);
    if (channel.OpenWave(file, static_cast<uint32_t>(size)) && channel.PlayFromStart()) {
        std::vector<int16_t> out(2 * kPass);
        for (int pass = 0; pass < 120; ++pass) {
            GetDirectSound()->Mix(out.data(), kPass);
            channel.Pass();
            if (!(channel.GetStatus() & plat::kSoundStatusPlaying)) break;
        }
    }
    channel.Stop();
    plat::CloseFile(file);
    return 0;
}
