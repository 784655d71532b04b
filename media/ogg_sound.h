// The voice channels: the streaming channels with the WAVE source replaced
// by the Ogg Vorbis decoder. The staging block holds one decoded second, a
// 1 MiB work area in the sound work memory takes decoded samples that do not
// fit yet, loop points come from the stream's comments, and the channel's
// own pitch shifter works on the decoded samples when effects are on.
//
// COggSoundThread polls like CWaveSoundThread; COggSoundNotify is driven by
// position events like CWaveSoundNotify. Both share the Ogg source below.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/ogg_decode.h"
#include "media/pitch_shift.h"
#include "media/wave_sound_notify.h"
#include "media/wave_sound_thread.h"

// What the voice manager asks of either kind of Ogg channel.
class IOggChannel {
public:
    virtual ~IOggChannel() = default;
    // Opens the Ogg entry of `size` bytes at `offset` in the file of the
    // handle (not kept: the channel reads through its own duplicate).
    virtual bool OpenOggEntry(plat::FileHandle handle, uint32_t offset, uint32_t size) = 0;
    // Why the decoder could not open the last entry; empty when it could.
    virtual std::string DecoderError() = 0;
};

template <class Channel>
class TOggChannel : public Channel, public IOggChannel {
public:
    static constexpr uint32_t kDecoderWork = 1 << 20;

    ~TOggChannel() override;
    // Commits the decoder's work area and a one-second staging block, makes
    // the decoder, the buffer and its effects and starts the threads. The
    // second argument (extra buffer flags) has no use here.
    bool Create(const WAVEFORMATEX& format, uint32_t flags) override;
    bool Destroy() override;
    bool OpenOggEntry(plat::FileHandle handle, uint32_t offset, uint32_t size) override;
    std::string DecoderError() override {
        CLockGuard lock(this->lock_);
        return decoder_ ? decoder_->LastError() : std::string();
    }
    // A whole file from the handle's position.
    bool OpenOggFile(plat::FileHandle handle);

protected:
    // Delivers decoded bytes up to the loop end, going round the loop when
    // there is one; after the end, silence. Reports the offset at which the
    // data ended the first time it does (the polling pass stops there).
    int32_t ReadSource(uint8_t* dest, uint32_t count) override;
    bool StopAndRewind() override;
    // Copies `count` bytes of the staging block, through the pitch shifter
    // when effects are on and the pitch and speed terms make a whole semitone.
    void CopyStaged(uint8_t* dest, uint32_t count);
    // Decodes the next block into the staging block.
    void StageBlock();
    // Restarts the entry and decodes up to the loop start.
    bool RestartAtLoop();

    uint8_t* decoderWork_ = nullptr;
    uint32_t dataSize_ = 0;
    std::unique_ptr<COggDecodeUser> decoder_;
    std::unique_ptr<CPitchShifter> shifter_;
    std::vector<float> shiftSamples_;
};

class COggSoundThread : public TOggChannel<CWaveSoundThread> {
public:
    // The polling Ogg channel has no fades.
    bool FadeTo(uint32_t ticks, int32_t target, bool stopAtEnd) override;
};

class COggSoundNotify : public TOggChannel<CWaveSoundNotify> {};
