// The engine's sound mixer: looping sound buffers with play and write
// cursors, wrap-around locks, position events, volume, pan, frequency and an
// effect chain, plus plain sample streams (movie audio), mixed into 44100 Hz
// 16-bit stereo. Whoever drives the output (the device, the null output or a
// test) pulls the mixed samples with Mix.
//
// Threading: every operation takes the mixer's one lock briefly; the mixer
// never calls out of this file while mixing, it only signals events.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound_effects.h"
#include "platform/sync.h"
#include "platform/zeroed_array.h"

namespace plat {

// Results of the sound calls.
enum SoundResult : int32_t {
    kSoundOk = 0,
    kSoundInvalidParam = 1,  // a value out of its range
    kSoundInvalidCall = 2,   // the call does not fit the buffer's state
    kSoundOutOfMemory = 3,
};

// Bits of SoundBuffer::GetStatus.
enum : uint32_t {
    kSoundStatusPlaying = 0x1,
    kSoundStatusLooping = 0x4,
};

// Volume in hundredths of a decibel, pan, frequency in Hz.
enum : int32_t {
    kVolumeMin = -10000,
    kVolumeMax = 0,
    kPanLeft = -10000,
    kPanRight = 10000,
    kFrequencyOriginal = 0,
    kFrequencyMin = 100,
    kFrequencyMax = 100000,
};

// The offset of a position event signalled when the buffer stops.
constexpr uint32_t kNotifyOffsetStop = 0xFFFFFFFFu;

// Integer PCM: 1 or 2 channels of 8 (unsigned) or 16 (signed) bits.
struct WaveFormat {
    uint16_t formatTag = 1;  // PCM
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
};

struct SoundNotify {
    uint32_t offset;  // a byte in the buffer, or kNotifyOffsetStop
    Event* event;
};

enum class SoundEffectKind { Echo, Compressor, ParamEq };

class Mixer;

// A ring of samples that loops while playing. Made by Mixer::CreateBuffer;
// destroying it takes it out of the mixer.
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    const WaveFormat& Format() const { return format_; }
    uint32_t Size() const { return size_; }

    // Gives up to two regions for `bytes` bytes from `offset`: the second is
    // the part that wraps to the buffer's start (null and 0 when none). The
    // regions hold the buffer's bytes; Unlock writes them back.
    SoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                     void** second, uint32_t* secondBytes);
    SoundResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);

    // Starts looping from the play cursor; signals the events at the
    // cursor's position at once.
    SoundResult Play();
    // Stops and keeps the position; signals the stop events.
    SoundResult Stop();
    uint32_t GetStatus();
    // The play cursor and the first byte that is safe to write, ahead of it.
    SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write);
    SoundResult SetCurrentPosition(uint32_t offset);

    SoundResult SetVolume(int32_t volume);
    int32_t GetVolume();
    SoundResult SetPan(int32_t pan);
    int32_t GetPan();
    // 0 for the format's own rate; the cursors then move at the new rate.
    SoundResult SetFrequency(uint32_t frequency);
    uint32_t GetFrequency();

    // Replaces the position events (empty: none).
    SoundResult SetNotificationPositions(uint32_t count, const SoundNotify* positions);

    // Replaces the effect chain (empty: none), each effect with its
    // defaults. The parameters of the index-th effect of a kind:
    SoundResult SetEffects(uint32_t count, const SoundEffectKind* kinds);
    SoundResult GetEcho(uint32_t index, EchoParams* out);
    SoundResult SetEcho(uint32_t index, const EchoParams& p);
    SoundResult GetCompressor(uint32_t index, CompressorParams* out);
    SoundResult SetCompressor(uint32_t index, const CompressorParams& p);
    SoundResult GetParamEq(uint32_t index, ParamEqParams* out);
    SoundResult SetParamEq(uint32_t index, const ParamEqParams& p);

private:
    friend class Mixer;
    struct Effect {
        SoundEffectKind kind;
        EchoParams echoParams;
        CompressorParams compressorParams;
        ParamEqParams eqParams;
        EchoEffect echo;
        CompressorEffect compressor;
        ParamEqEffect eq;
    };

    SoundBuffer(Mixer& mixer, const WaveFormat& format, uint32_t bytes);
    Effect* FindEffect(SoundEffectKind kind, uint32_t index);
    void UpdateGains();
    uint64_t Step() const;  // buffer frames per output frame, 32.32
    uint32_t Frames() const { return size_ / format_.blockAlign; }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(data_.data()); }
    // Mixer side, under the mixer's lock.
    // Adds the next frames, through the effects and the gains, to `acc`;
    // `work` is scratch of the same size.
    void Render(float* acc, float* work, uint32_t frames);
    void ReadFrames(float* lr, uint32_t frames, bool* wrapped);
    void SignalCrossed(uint32_t from, uint32_t to, bool wrapped);
    void SignalStop();

    Mixer& mixer_;
    WaveFormat format_;
    uint32_t size_;
    ZeroedArray<int16_t> data_;    // the samples; 8-bit ones as bytes of it
    std::vector<uint8_t> locked_;  // what Lock hands out, at the same offsets
    bool playing_ = false;
    uint32_t frame_ = 0;     // the play cursor in frames
    uint32_t fraction_ = 0;  // and its fraction (of 2^32)
    int32_t volume_ = 0, pan_ = 0;
    uint32_t frequency_ = 0;
    float gainL_ = 1.0f, gainR_ = 1.0f;
    std::vector<SoundNotify> notify_;
    std::vector<Effect> effects_;
};

// Samples pushed by a producer (movie audio) and played once, in order, at
// their own rate, with their own volume.
class SoundStream {
public:
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Queues interleaved 16-bit frames; returns how many fit (the queue
    // holds two seconds).
    uint32_t Write(const int16_t* samples, uint32_t frames);
    uint32_t Queued();
    // Frames played since creation or the last Clear: the stream's clock.
    uint64_t Played();
    void Clear();
    void SetPaused(bool paused);
    SoundResult SetVolume(int32_t volume);

private:
    friend class Mixer;
    SoundStream(Mixer& mixer, uint32_t rate, uint32_t channels);
    void Render(float* acc, uint32_t frames);

    Mixer& mixer_;
    uint32_t rate_, channels_;
    ZeroedArray<int16_t> ring_;      // two seconds, its pages touched as samples come
    uint32_t head_ = 0, count_ = 0;  // in frames
    uint32_t fraction_ = 0;
    uint64_t played_ = 0;
    bool paused_ = false;
    float gain_ = 1.0f;
};

class Mixer {
public:
    static constexpr uint32_t kRate = 44100;
    static constexpr uint32_t kChannels = 2;

    Mixer() = default;
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // A silent, stopped buffer of `bytes` bytes (a whole number of frames)
    // in the format; null when the format or the size is not valid.
    std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat& format, uint32_t bytes);
    // A stream of 16-bit frames at `rate` (100..100000) with 1 or 2
    // channels; null when they are not valid.
    std::unique_ptr<SoundStream> CreateStream(uint32_t rate, uint32_t channels);

    // Mixes the next `frames` frames of every playing buffer and stream into
    // `out` (interleaved stereo) and moves their cursors on.
    void Mix(int16_t* out, uint32_t frames);

private:
    friend class SoundBuffer;
    friend class SoundStream;
    static constexpr uint32_t kChunk = 256;

    std::mutex mutex_;
    std::vector<SoundBuffer*> buffers_;
    std::vector<SoundStream*> streams_;
    float acc_[2 * kChunk];
    float work_[2 * kChunk];
};

// Amplitude of a volume in hundredths of a decibel (0 at -10000).
float VolumeToGain(int32_t volume);

}  // namespace plat
