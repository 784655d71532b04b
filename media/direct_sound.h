// The sound device, the sound work memory and the base of every sound
// channel.
//
// The device is the platform mixer with its output; the document opens it and
// reserves the work memory in its creation step, and releases both when it
// goes. The work memory is one range handed out from the bottom: each commit
// is charged its size plus 64 KiB rounded down to 64 KiB, a release gives
// back only the size, and a commit never overlaps a block still in use.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

#include "core/file.h"
#include "media/wave_format.h"
#include "platform/mixer.h"
#include "render/mem_base.h"

// The error codes of the channel operations (0 after a successful one).
enum SOUND_ERROR_CODE : uint32_t {
    kSoundErrorNone = 0,
    kSoundErrorNoSource = 1,
    kSoundErrorNoBuffer = 2,
    kSoundErrorCreateBuffer = 3,
    kSoundErrorRestore = 4,
    kSoundErrorSetPan = 6,
    kSoundErrorLock = 7,
    kSoundErrorPlay = 9,
    kSoundErrorStop = 10,
    kSoundErrorFadeVolume = 11,
    kSoundErrorSetVolume = 12,
    kSoundErrorGetFrequency = 13,
    kSoundErrorSetFrequency = 14,
    kSoundErrorNotify = 15,
    kSoundErrorNotifyPositions = 16,
    kSoundErrorDuplicate = 17,
    kSoundErrorThread = 18,
    kSoundErrorNoData = 19,
    kSoundErrorNotRiff = 20,
    kSoundErrorNotWave = 21,
    kSoundErrorWorkMemory = 24,
    kSoundErrorOggWorkMemory = 34,
    kSoundErrorOggThread = 36,
    kSoundErrorOggDecoder = 38,
    kSoundErrorOggSetup = 39,
    kSoundErrorOggOpen = 40,
};

// Opens the sound device: the mixer and, with `withOutput`, its output (the
// machine's device or the null output). Tests leave the output out and pull
// samples from GetDirectSound()->Mix. False when it cannot be made.
bool CreateDirectSound(bool withOutput);
// The device's mixer; null before CreateDirectSound and after release.
plat::Mixer* GetDirectSound();

// The work memory: 17,130,016 bytes, reserved by the document.
struct SOUND_WORK_MEMORY {
    static constexpr uint32_t kSize = 17130016;
    // False when it cannot be reserved.
    static bool Reserve();
    static bool Exists();
    // Bytes not yet charged.
    static uint32_t Remaining();
};

// Gives back the work memory and closes the device. Channels are gone first.
void ReleaseDirectSound();

// The base of every channel: its thread, lock, quit event, buffer, format
// and the error of its last operation. Channel objects live on the sound
// heap, which exists while one of them does.
class CDirectSound : public CMemBase {
public:
    CDirectSound() = default;
    ~CDirectSound() override;
    CDirectSound(const CDirectSound&) = delete;
    CDirectSound& operator=(const CDirectSound&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    // The sound heap: live channel objects, whether it exists, how many heaps
    // have been made in the process.
    static uint32_t HeapBlocks();
    static bool HeapExists();
    static uint32_t HeapsCreated();

    // Commits `size` bytes of the work memory; null when it does not fit.
    // A commit that fits but whose charge does not shows "Sound Buffer
    // Memory out" and leaves nothing for later commits.
    static void* AllocWorkMemory(uint32_t size);
    static void FreeWorkMemory(void* block, uint32_t size);

    // The buffer's status bits (kSoundStatusPlaying); 0 and error 2 without
    // a buffer.
    virtual uint32_t GetStatus();
    uint32_t LastError() const { return error_; }

protected:
    // The channel's thread loop.
    virtual void ThreadMain() = 0;
    // Starts a thread running `body`; false (nothing started) when the
    // system refuses. Thread priorities have no meaning here.
    template <class Body>
    static bool StartThread(std::thread& thread, Body body) {
        try {
            thread = std::thread(std::move(body));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    std::thread thread_;
    CCriticalSection lock_;
    CEvent quit_;
    std::unique_ptr<plat::SoundBuffer> buffer_;
    WAVEFORMATEX format_{};
    // Set by the main thread and the channel's threads alike.
    std::atomic<plat::SoundResult> result_{plat::kSoundOk};  // of the last mixer call
    std::atomic<uint32_t> error_{kSoundErrorNone};
};
