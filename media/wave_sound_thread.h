// The streaming sound channel: a looping buffer of four one-second blocks fed
// from a RIFF WAVE entry through a staging block in the work memory by the
// channel's own thread, which polls every 50 ms; with volume, pan,
// frequency, timed fades, loop points and a fixed effect chain.
//
// The entry's "fmt " chunk is not read: entries are in the buffer's format.
// The channel lock guards the stream; the mixer's lock is only taken inside
// the buffer calls.
#pragma once
#include <cstdint>

#include "media/direct_sound.h"

// The first loop of a "smpl" chunk (start -1: no loop).
struct SAMPLER_LOOP {
    uint32_t identifier = 0;
    uint32_t type = 0;
    uint32_t start = 0xFFFFFFFFu;
    uint32_t end = 0;
    uint32_t fraction = 0;
    uint32_t playCount = 0;
};

class CWaveSoundThread : public CDirectSound {
public:
    static constexpr uint32_t kBlocks = 4;
    static constexpr uint32_t kPollMs = 50;
    static constexpr int32_t kNoLoop = -1;

    CWaveSoundThread() = default;
    ~CWaveSoundThread() override;

    // Commits `workBytes` of staging, makes the buffer (four seconds of the
    // format) and its effects, and starts the thread.
    virtual bool Create(const WAVEFORMATEX& format, uint32_t workBytes);
    // Stops, joins the thread, releases the buffer and the staging block.
    virtual bool Destroy();
    // Opens a WAVE entry of `entrySize` bytes at the handle's position. The
    // channel reads through its own duplicate of the handle.
    virtual bool OpenWave(plat::FileHandle handle, uint32_t entrySize);
    // Opens `dataSize` bytes of samples at `dataOffset`; loop points in
    // frames (kNoLoop: none). Loop points outside the data are dropped.
    virtual bool OpenSource(plat::FileHandle handle, uint32_t dataOffset, uint32_t dataSize,
                            int64_t loopStart, int64_t loopEnd);
    virtual bool PlayFromStart();
    // Plays from the start of the buffer with the kept volume and pan.
    virtual bool Play();
    // Writes the first three blocks.
    virtual bool Prefill();
    // Stops and closes the source.
    virtual bool Stop();
    // Stops the buffer only (pause): the source stays open.
    virtual bool StopBuffer();
    virtual bool Resume();
    // Fades to `target` (hundredths of a dB) in `ticks` steps (one per pass);
    // with stopAtEnd the channel stops when a fade-out ends.
    virtual bool FadeTo(uint32_t ticks, int32_t target, bool stopAtEnd);
    virtual bool EndFade();
    virtual bool SetVolume(int32_t volume);
    virtual bool SetPan(int32_t pan);
    virtual bool SetEchoMix(float mix);
    virtual bool SetEqGain(uint32_t band, float gain);
    virtual bool SetCompressorGain(float gain);
    // 0 for the format's own rate, else clamped to 100..100000.
    virtual bool SetFrequency(uint32_t frequency);
    virtual bool GetFrequency(uint32_t* frequency);
    // Speed: 0 normal, 1 twice as fast, -1 the buffer's own rate. The speed
    // and pitch terms and the effect switch take the lock: the Ogg channels'
    // refill pass reads them while a voice plays.
    virtual bool SetSpeed(float speed);
    virtual bool SetPitch(float pitch);
    virtual bool EnableEffects(bool on);
    // The kept volume and the fade state (0 none, 1 rising, 2 falling).
    virtual int32_t GetVolume();
    virtual uint32_t GetFadeState();
    // True while a fade runs that stops the channel when it ends.
    virtual bool IsFadingToStop();

    // What the tests look at.
    const SAMPLER_LOOP& SamplerLoop() const { return samplerLoop_; }
    int64_t LoopStartBytes() const { return loopStart_; }
    int64_t LoopEndBytes() const { return loopEnd_; }
    plat::SoundBuffer* Buffer() const { return buffer_.get(); }

protected:
    void ThreadMain() override;
    virtual bool InstallEffects();
    virtual bool CreateSoundBuffer(const WAVEFORMATEX& format);
    virtual void ReleaseSoundBuffer();
    // Copies `count` bytes of the stream into `dest`; the offset in `dest`
    // at which the data ended, or -1.
    virtual int32_t ReadSource(uint8_t* dest, uint32_t count);
    // Stops the buffer, ends the fade and closes the source.
    virtual bool StopAndRewind();
    // One refill pass of the polling thread.
    virtual void Update();
    // One fade tick.
    virtual bool StepFade();
    void FillSilence(uint8_t* dest, uint32_t count);
    // Plays the buffer from its start (volume and pan set anew) or from where
    // it stopped (volume only), with no fade running.
    bool StartBuffer(bool fromStart);
    // Fills the staging block from its start.
    void RefillStaging();
    uint32_t BlockBytes() const { return format_.nAvgBytesPerSec; }
    bool ApplyVolume(int32_t volume);

    SAMPLER_LOOP samplerLoop_;
    int32_t volume_ = 0;  // kept: Play and Resume restore it
    int32_t pan_ = 0;
    uint32_t nextBlock_ = 3;
    uint32_t endState_ = 0;  // 0 data left, 1 last byte staged, 2 last byte delivered
    bool dataEndKnown_ = false;
    uint32_t previousPlay_ = 0;
    uint32_t dataEndPosition_ = 0;
    int64_t loopStart_ = kNoLoop;  // bytes
    int64_t loopEnd_ = 0;          // bytes; the data size without a loop
    uint32_t counter_ = 0;         // staged source bytes not yet delivered
    uint32_t fadeState_ = 0;       // 0 none, 1 rising, 2 falling
    bool stopAtEnd_ = true;
    uint32_t fadeTicks_ = 0;
    int32_t fadeTarget_ = 0;
    int32_t fadeVolume_ = 0;
    int32_t fadeStep_ = 0;
    CFile source_;
    uint32_t dataOffset_ = 0;
    uint32_t dataEnd_ = 0;
    int64_t readPosition_ = 0;
    uint8_t* staging_ = nullptr;
    uint32_t stagingSize_ = 0;
    uint32_t staged_ = 0;
    uint32_t stagingOffset_ = 0;
    uint8_t* work_ = nullptr;
    uint32_t workSize_ = 0;
    plat::EchoParams echo_;
    plat::CompressorParams compressor_;
    plat::ParamEqParams eq_[10];
    bool hasCompressor_ = false;
    float pitch_ = 0.0f;
    float speed_ = 0.0f;
    uint32_t frequency_ = 44100;
    bool effectsEnabled_ = false;
};
