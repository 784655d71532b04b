// The WAVE channel driven by position events instead of a 50 ms poll: its
// refill thread sleeps on the four block starts, the data end, the buffer's
// stop and quit; a second thread steps fades every 15 ms while one runs.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "media/wave_sound_thread.h"

class CWaveSoundNotify : public CWaveSoundThread {
public:
    static constexpr uint32_t kFadeTickMs = 15;

    CWaveSoundNotify() = default;
    ~CWaveSoundNotify() override;

    bool Create(const WAVEFORMATEX& format, uint32_t workBytes) override;
    bool Destroy() override;
    bool OpenSource(plat::FileHandle handle, uint32_t dataOffset, uint32_t dataSize,
                    int64_t loopStart, int64_t loopEnd) override;
    bool FadeTo(uint32_t ticks, int32_t target, bool stopAtEnd) override;
    bool SetVolume(int32_t volume) override;

protected:
    void ThreadMain() override;
    bool CreateSoundBuffer(const WAVEFORMATEX& format) override;
    void ReleaseSoundBuffer() override;
    bool StopAndRewind() override;
    // Places the block starts, the data end (none when looping) and the stop.
    virtual bool SetNotifyPositions();
    // Writes the next second of the stream into the block.
    virtual void RefillQuarter(uint32_t block);
    void FadeThreadMain();
    void ResetEvents();

    CEvent stop_;
    CEvent end_;
    CEvent quarters_[kBlocks];
    CEvent fade_;
    std::thread fadeThread_;
    // How many more times the data-end position is passed before the data
    // really ends; -1 when looping.
    int32_t repeat_ = -1;
    std::atomic<uint32_t> fadeTimeout_{plat::kInfinite};
};
