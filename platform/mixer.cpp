/*
 * Mixes looping sound buffers and queued sample streams into interleaved 16-bit stereo at
 * Mixer::kRate. Every buffer and stream holds a reference to its Mixer, joins the mixer's list
 * when created and leaves it in its destructor. All of their state is guarded by the mixer's one
 * mutex: public methods take it, and Mix holds it while it calls each Render, so Render and
 * ReadFrames take no lock of their own. A buffer's data is written through Lock, which hands out a
 * shadow copy, and Unlock, which copies it back. A buffer plays round and round from its cursor
 * and sets notification events as the cursor passes their offsets.
 */
#include "platform/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {
namespace {

// Accepts format tag 1 with one or two channels of 8- or 16-bit samples, a blockAlign equal to one
// frame's bytes, and a rate in the frequency limits.
bool IsValidFormat(const WaveFormat& f) {
    return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.blockAlign == f.channels * f.bitsPerSample / 8 &&
           f.samplesPerSec >= static_cast<uint32_t>(kFrequencyMin) &&
           f.samplesPerSec <= static_cast<uint32_t>(kFrequencyMax);
}

// Frames of the source per output frame, as 32.32 fixed point.
uint64_t StepFor(uint32_t rate) {
    // Example: a source rate equal to kRate gives exactly 1 << 32, one source frame per output
    // frame; half of kRate gives 0x80000000, half a frame.
    return (static_cast<uint64_t>(rate) << 32) / Mixer::kRate;
}

// Whether `offset` lies in the bytes the cursor reached going from `from`
// to `to`: (from, to], or (from, end) and [0, to] when it wrapped.
bool Reached(uint32_t offset, uint32_t from, uint32_t to, bool wrapped) {
    // Example with from 100, to 40, wrapped: offset 120 and offset 30 are reached, offset 60 is
    // not; an offset equal to from is never reached.
    if (!wrapped) return offset > from && offset <= to;
    return offset > from || offset <= to;
}

}  // namespace

// The volume is in hundredths of a decibel: 0 gives a gain of 1.0, -2000 gives 0.1, and anything
// at or below kVolumeMin is silence.
float VolumeToGain(int32_t volume) {
    if (volume <= kVolumeMin) return 0.0f;
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

// ---- SoundBuffer ------------------------------------------------------------

SoundBuffer::SoundBuffer(Mixer& mixer, const WaveFormat& format, uint32_t bytes)
    : mixer_(mixer), format_(format), size_(bytes), data_((bytes + 1) / 2) {
    // The samples live in an int16 vector of (bytes + 1) / 2 elements, so an odd byte count still
    // fits; that vector starts at zero, which is silence for 16-bit data, while 8-bit silence is
    // 0x80 and is filled in here.
    if (format.bitsPerSample == 8) std::memset(Bytes(), 0x80, bytes);
}

SoundBuffer::~SoundBuffer() {
    // Leaving the mixer's list under its mutex keeps Mix from rendering a buffer being destroyed;
    // the mixer must still be alive at this point.
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    auto& list = mixer_.buffers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

SoundResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                              void** second, uint32_t* secondBytes) {
    if (!first || !firstBytes || offset >= size_ || bytes == 0 || bytes > size_)
        return kSoundInvalidParam;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    // The shadow copy is made on the first Lock, and the region is filled from the real data so
    // that bytes the caller leaves unwritten keep their values.
    if (locked_.size() != size_) locked_.resize(size_);
    // A region that runs past the end continues at the start: with size 1000, offset 900 and 300
    // bytes, the first part is 100 bytes and the second 200.
    uint32_t n1 = std::min(bytes, size_ - offset);
    uint32_t n2 = bytes - n1;
    std::memcpy(locked_.data() + offset, Bytes() + offset, n1);
    if (n2) std::memcpy(locked_.data(), Bytes(), n2);
    *first = locked_.data() + offset;
    *firstBytes = n1;
    if (second) *second = n2 ? locked_.data() : nullptr;
    if (secondBytes) *secondBytes = n2;
    // The first part is already handed out even when the region wraps and the caller gave nowhere
    // to put the second, yet that case returns kSoundInvalidParam.
    return (n2 && (!second || !secondBytes)) ? kSoundInvalidParam : kSoundOk;
}

SoundResult SoundBuffer::Unlock(void* first, uint32_t firstBytes, void* second,
                                uint32_t secondBytes) {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    uint8_t* base = locked_.data();
    // A null part must have zero bytes; a non-null one must start inside the shadow copy and end
    // by its end.
    auto inside = [&](void* p, uint32_t n) {
        if (!p) return n == 0;
        auto* b = static_cast<uint8_t*>(p);
        return !locked_.empty() && b >= base && b < base + size_ && n <= size_ - (b - base);
    };
    if (!inside(first, firstBytes) || !inside(second, secondBytes)) return kSoundInvalidParam;
    // Each part goes back to the same offset it has in the shadow copy; nothing written to the
    // shadow copy is heard before this.
    if (first) std::memcpy(Bytes() + (static_cast<uint8_t*>(first) - base), first, firstBytes);
    if (second) std::memcpy(Bytes() + (static_cast<uint8_t*>(second) - base), second, secondBytes);
    return kSoundOk;
}

SoundResult SoundBuffer::Play() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    if (playing_) return kSoundOk;
    playing_ = true;
    // Starting playback sets the notifications at the current position, because Reached never
    // counts the start of a step.
    uint32_t at = frame_ * format_.blockAlign;
    for (const SoundNotify& n : notify_)
        if (n.offset == at) n.event->Set();
    return kSoundOk;
}

SoundResult SoundBuffer::Stop() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    if (playing_) {
        playing_ = false;
        // Stop notifications are set only when a playing buffer stops, not on a repeated Stop.
        SignalStop();
    }
    return kSoundOk;
}

uint32_t SoundBuffer::GetStatus() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    // Playing buffers always report looping, since ReadFrames wraps the cursor at the end.
    return playing_ ? kSoundStatusPlaying | kSoundStatusLooping : 0;
}

SoundResult SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    uint32_t rate = frequency_ ? frequency_ : format_.samplesPerSec;
    // The write cursor leads the play cursor by 10 ms of the buffer's rate, at least one frame:
    // 441 frames at 44100 Hz, wrapped round the buffer's frames.
    uint32_t lead = std::max(1u, rate / 100);  // 10 ms
    if (play) *play = frame_ * format_.blockAlign;
    if (write)
        *write = static_cast<uint32_t>((uint64_t{frame_} + lead) % Frames()) * format_.blockAlign;
    return kSoundOk;
}

SoundResult SoundBuffer::SetCurrentPosition(uint32_t offset) {
    if (offset >= size_) return kSoundInvalidParam;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    // An offset inside a frame is rounded down to that frame's start, and any interpolation
    // fraction is dropped.
    frame_ = offset / format_.blockAlign;
    fraction_ = 0;
    return kSoundOk;
}

SoundResult SoundBuffer::SetVolume(int32_t volume) {
    if (volume < kVolumeMin || volume > kVolumeMax) return kSoundInvalidParam;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    volume_ = volume;
    UpdateGains();
    return kSoundOk;
}

int32_t SoundBuffer::GetVolume() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    return volume_;
}

SoundResult SoundBuffer::SetPan(int32_t pan) {
    if (pan < kPanLeft || pan > kPanRight) return kSoundInvalidParam;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    pan_ = pan;
    UpdateGains();
    return kSoundOk;
}

int32_t SoundBuffer::GetPan() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    return pan_;
}

// A positive pan attenuates the left side, a negative one the right.
void SoundBuffer::UpdateGains() {
    float g = VolumeToGain(volume_);
    // The pan is in the volume's units on the far side only: a pan of 1000 keeps the right at the
    // volume's gain and scales the left by a further 0.316.
    gainL_ = pan_ > 0 ? g * VolumeToGain(-pan_) : g;
    gainR_ = pan_ < 0 ? g * VolumeToGain(pan_) : g;
}

SoundResult SoundBuffer::SetFrequency(uint32_t frequency) {
    // Zero is accepted and means the format's own rate, as GetFrequency and Step read it.
    if (frequency != 0 && (frequency < static_cast<uint32_t>(kFrequencyMin) ||
                           frequency > static_cast<uint32_t>(kFrequencyMax)))
        return kSoundInvalidParam;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    frequency_ = frequency;
    return kSoundOk;
}

uint32_t SoundBuffer::GetFrequency() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    return frequency_ ? frequency_ : format_.samplesPerSec;
}

uint64_t SoundBuffer::Step() const {
    return StepFor(frequency_ ? frequency_ : format_.samplesPerSec);
}

SoundResult SoundBuffer::SetNotificationPositions(uint32_t count, const SoundNotify* positions) {
    if (count && !positions) return kSoundInvalidParam;
    // Every entry is checked before any is stored, so a bad entry leaves the old list in place; a
    // count of zero clears it.
    for (uint32_t i = 0; i < count; ++i) {
        const SoundNotify& n = positions[i];
        if (!n.event || (n.offset != kNotifyOffsetStop && n.offset >= size_))
            return kSoundInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    notify_.assign(positions, positions + count);
    return kSoundOk;
}

SoundResult SoundBuffer::SetEffects(uint32_t count, const SoundEffectKind* kinds) {
    if (count && !kinds) return kSoundInvalidParam;
    // The chain is built outside the lock; after the swap the old chain is destroyed once the lock
    // is released, since it was declared first.
    std::vector<Effect> chain(count);
    for (uint32_t i = 0; i < count; ++i) {
        Effect& e = chain[i];
        e.kind = kinds[i];
        // Each entry's default equaliser centre is clamped against the buffer's own format rate,
        // whatever its kind.
        e.eqParams = ClampEqCenter(e.eqParams, format_.samplesPerSec);
        // Only the entry's own kind runs (see Render): the others stay
        // unconfigured, so an equaliser band holds no echo delay lines.
        switch (e.kind) {
            case SoundEffectKind::Echo:
                // Effects are configured at the mixer's rate because they process the already
                // resampled output frames.
                e.echo.Configure(e.echoParams, Mixer::kRate);
                break;
            case SoundEffectKind::Compressor:
                e.compressor.Configure(e.compressorParams, Mixer::kRate);
                break;
            case SoundEffectKind::ParamEq:
                e.eq.Configure(e.eqParams, Mixer::kRate);
                break;
        }
    }
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    effects_.swap(chain);
    return kSoundOk;
}

SoundBuffer::Effect* SoundBuffer::FindEffect(SoundEffectKind kind, uint32_t index) {
    for (Effect& e : effects_) {
        if (e.kind != kind) continue;
        // The index counts only entries of the asked kind: in a chain of echo, equaliser, echo,
        // echo index 1 is the third entry.
        if (index-- == 0) return &e;
    }
    return nullptr;
}

SoundResult SoundBuffer::GetEcho(uint32_t index, EchoParams* out) {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    Effect* e = FindEffect(SoundEffectKind::Echo, index);
    if (!e || !out) return kSoundInvalidParam;
    *out = e->echoParams;
    return kSoundOk;
}

SoundResult SoundBuffer::SetEcho(uint32_t index, const EchoParams& p) {
    if (!IsValidEcho(p)) return kSoundInvalidParam;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    Effect* e = FindEffect(SoundEffectKind::Echo, index);
    if (!e) return kSoundInvalidParam;
    e->echoParams = p;
    e->echo.Configure(p, Mixer::kRate);
    return kSoundOk;
}

SoundResult SoundBuffer::GetCompressor(uint32_t index, CompressorParams* out) {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    Effect* e = FindEffect(SoundEffectKind::Compressor, index);
    if (!e || !out) return kSoundInvalidParam;
    *out = e->compressorParams;
    return kSoundOk;
}

SoundResult SoundBuffer::SetCompressor(uint32_t index, const CompressorParams& p) {
    if (!IsValidCompressor(p)) return kSoundInvalidParam;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    Effect* e = FindEffect(SoundEffectKind::Compressor, index);
    if (!e) return kSoundInvalidParam;
    e->compressorParams = p;
    e->compressor.Configure(p, Mixer::kRate);
    return kSoundOk;
}

SoundResult SoundBuffer::GetParamEq(uint32_t index, ParamEqParams* out) {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    Effect* e = FindEffect(SoundEffectKind::ParamEq, index);
    if (!e || !out) return kSoundInvalidParam;
    *out = e->eqParams;
    return kSoundOk;
}

SoundResult SoundBuffer::SetParamEq(uint32_t index, const ParamEqParams& p) {
    if (!IsValidParamEq(p)) return kSoundInvalidParam;
    // The clamped centre is what is stored, so GetParamEq returns it rather than the value passed
    // in.
    ParamEqParams clamped = ClampEqCenter(p, format_.samplesPerSec);
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    Effect* e = FindEffect(SoundEffectKind::ParamEq, index);
    if (!e) return kSoundInvalidParam;
    e->eqParams = clamped;
    e->eq.Configure(clamped, Mixer::kRate);
    return kSoundOk;
}

void SoundBuffer::SignalCrossed(uint32_t from, uint32_t to, bool wrapped) {
    for (const SoundNotify& n : notify_) {
        // Stop notifications are skipped here; only SignalStop sets them.
        if (n.offset != kNotifyOffsetStop && Reached(n.offset, from, to, wrapped)) n.event->Set();
    }
}

void SoundBuffer::SignalStop() {
    for (const SoundNotify& n : notify_)
        if (n.offset == kNotifyOffsetStop) n.event->Set();
}

// Reads the next output frames from the play cursor, resampling linearly
// when the buffer's rate is not the mixer's, and moves the cursor on.
void SoundBuffer::ReadFrames(float* lr, uint32_t frames, bool* wrapped) {
    const uint32_t total = Frames();
    const uint8_t* bytes = Bytes();
    const int16_t* s16 = data_.data();
    const bool stereo = format_.channels == 2;
    const bool wide = format_.bitsPerSample == 16;
    // Gives frame i as two floats on the 16-bit scale, an 8-bit sample b becoming (b - 128) * 256
    // and a mono sample used for both sides.
    auto frame = [&](uint32_t i, float& l, float& r) {
        if (wide) {
            l = s16[i * format_.channels];
            r = stereo ? s16[i * 2 + 1] : l;
        } else {
            l = (bytes[i * format_.channels] - 128) * 256.0f;
            r = stereo ? (bytes[i * 2 + 1] - 128) * 256.0f : l;
        }
    };
    const uint64_t step = Step();
    // At an exact one-to-one step with no fraction, 16-bit stereo is copied in runs up to the end
    // of the buffer, each run wrapping the cursor to 0.
    if (step == (uint64_t{1} << 32) && fraction_ == 0 && wide && stereo) {
        uint32_t done = 0;
        while (done < frames) {
            uint32_t n = std::min(frames - done, total - frame_);
            const int16_t* src = s16 + static_cast<size_t>(frame_) * 2;
            float* dst = lr + static_cast<size_t>(done) * 2;
            for (uint32_t i = 0; i < 2 * n; ++i) dst[i] = src[i];
            done += n;
            frame_ += n;
            if (frame_ == total) {
                frame_ = 0;
                *wrapped = true;
            }
        }
        return;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        float l0, r0, l1, r1;
        frame(frame_, l0, r0);
        if (fraction_) {
            // Interpolation reads the next frame, which after the last frame is frame 0, matching
            // the looping cursor.
            frame(frame_ + 1 == total ? 0 : frame_ + 1, l1, r1);
            float t = static_cast<float>(fraction_ * (1.0 / 4294967296.0));
            l0 += (l1 - l0) * t;
            r0 += (r1 - r0) * t;
        }
        lr[2 * i] = l0;
        lr[2 * i + 1] = r0;
        // The fraction keeps the low 32 bits, and the high bits are the whole frames to advance;
        // the modulo handles a step that carries the cursor past the end.
        uint64_t next = uint64_t{fraction_} + step;
        fraction_ = static_cast<uint32_t>(next);
        uint64_t f = frame_ + (next >> 32);
        if (f >= total) {
            f %= total;
            *wrapped = true;
        }
        frame_ = static_cast<uint32_t>(f);
    }
}

void SoundBuffer::Render(float* acc, float* work, uint32_t frames) {
    // Cursor positions before and after the read are byte offsets, compared with notification
    // offsets.
    const uint32_t from = frame_ * format_.blockAlign;
    // A cursor that goes round the whole buffer reaches every position.
    const bool lapped = ((uint64_t{frames} * Step()) >> 32) >= Frames();
    bool wrapped = false;
    ReadFrames(work, frames, &wrapped);
    const uint32_t to = frame_ * format_.blockAlign;
    if (lapped) {
        for (const SoundNotify& n : notify_)
            if (n.offset != kNotifyOffsetStop) n.event->Set();
    } else if (from != to || wrapped) {
        SignalCrossed(from, to, wrapped);
    }

    for (Effect& e : effects_) {
        switch (e.kind) {
            case SoundEffectKind::Echo:
                if (!e.echo.IsNeutral()) e.echo.Process(work, frames);
                break;
            case SoundEffectKind::Compressor:
                // The compressor always processes, while the echo and the equaliser are skipped
                // when their configuration leaves the sound unchanged.
                e.compressor.Process(work, frames);
                break;
            case SoundEffectKind::ParamEq:
                if (!e.eq.IsNeutral()) e.eq.Process(work, frames);
                break;
        }
    }
    const float gl = gainL_, gr = gainR_;
    for (uint32_t i = 0; i < frames; ++i) {
        // The buffer's own gains are applied only after its effects, as it is added into the mix.
        acc[2 * i] += work[2 * i] * gl;
        acc[2 * i + 1] += work[2 * i + 1] * gr;
    }
}

// ---- SoundStream ------------------------------------------------------------

SoundStream::SoundStream(Mixer& mixer, uint32_t rate, uint32_t channels)
    : mixer_(mixer), rate_(rate), channels_(channels), ring_(size_t{rate} * 2 * channels) {}

SoundStream::~SoundStream() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    auto& list = mixer_.streams_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

uint32_t SoundStream::Write(const int16_t* samples, uint32_t frames) {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    const uint32_t capacity = static_cast<uint32_t>(ring_.size() / channels_);
    // Only as many frames as there is room for are taken; the rest are dropped, and the return
    // value tells the caller how many went in.
    uint32_t n = std::min(frames, capacity - count_);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = (head_ + count_ + i) % capacity;
        for (uint32_t c = 0; c < channels_; ++c)
            ring_[size_t{at} * channels_ + c] = samples[size_t{i} * channels_ + c];
    }
    count_ += n;
    return n;
}

uint32_t SoundStream::Queued() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    return count_;
}

uint64_t SoundStream::Played() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    return played_;
}

void SoundStream::Clear() {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    head_ = count_ = fraction_ = 0;
    // Played counts source frames consumed since the last Clear.
    played_ = 0;
}

void SoundStream::SetPaused(bool paused) {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    paused_ = paused;
}

SoundResult SoundStream::SetVolume(int32_t volume) {
    if (volume < kVolumeMin || volume > kVolumeMax) return kSoundInvalidParam;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    gain_ = VolumeToGain(volume);
    return kSoundOk;
}

void SoundStream::Render(float* acc, uint32_t frames) {
    // Reading paused_ without a lock relies on Mix holding the mixer's mutex.
    if (paused_) return;
    const uint32_t capacity = static_cast<uint32_t>(ring_.size() / channels_);
    const uint64_t step = StepFor(rate_);
    auto sample = [&](uint32_t i, uint32_t c) {
        return static_cast<float>(ring_[size_t{(head_ + i) % capacity} * channels_ + c]);
    };
    for (uint32_t i = 0; i < frames && count_ > 0; ++i) {
        float t = static_cast<float>(fraction_ * (1.0 / 4294967296.0));
        for (uint32_t c = 0; c < 2; ++c) {
            // Mono streams feed the same sample to both output channels.
            uint32_t ch = channels_ == 2 ? c : 0;
            float v = sample(0, ch);
            // Interpolation needs a second queued frame; with only one left the sample is used as
            // it is.
            if (fraction_ && count_ > 1) v += (sample(1, ch) - v) * t;
            acc[2 * i + c] += v * gain_;
        }
        uint64_t next = uint64_t{fraction_} + step;
        fraction_ = static_cast<uint32_t>(next);
        // Frames consumed are capped at those queued, so an emptied stream stops the loop and adds
        // nothing to the rest of the output.
        uint32_t used = static_cast<uint32_t>(std::min<uint64_t>(next >> 32, count_));
        head_ = (head_ + used) % capacity;
        count_ -= used;
        played_ += used;
    }
}

// ---- Mixer ------------------------------------------------------------------

Mixer::~Mixer() = default;

std::unique_ptr<SoundBuffer> Mixer::CreateBuffer(const WaveFormat& format, uint32_t bytes) {
    // The byte count must be a whole number of frames; a bad format or size returns null and
    // nothing is registered.
    if (!IsValidFormat(format) || bytes == 0 || bytes % format.blockAlign != 0) return nullptr;
    std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(*this, format, bytes));
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.push_back(buffer.get());
    return buffer;
}

std::unique_ptr<SoundStream> Mixer::CreateStream(uint32_t rate, uint32_t channels) {
    if (rate < static_cast<uint32_t>(kFrequencyMin) ||
        rate > static_cast<uint32_t>(kFrequencyMax) || (channels != 1 && channels != 2))
        return nullptr;
    std::unique_ptr<SoundStream> stream(new SoundStream(*this, rate, channels));
    std::lock_guard<std::mutex> lock(mutex_);
    streams_.push_back(stream.get());
    return stream;
}

void Mixer::Mix(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (frames > 0) {
        // Work goes in chunks of kChunk frames, the size the accumulation and work arrays serve.
        uint32_t n = std::min(frames, kChunk);
        std::fill(acc_, acc_ + 2 * n, 0.0f);
        for (SoundBuffer* b : buffers_)
            if (b->playing_) b->Render(acc_, work_, n);
        for (SoundStream* s : streams_) s->Render(acc_, n);
        for (uint32_t i = 0; i < 2 * n; ++i) {
            // The sum is clamped before rounding half away from zero: 1.4 becomes 1, -1.6 becomes
            // -2, and 32767.5 is truncated back to 32767.
            float v = std::clamp(acc_[i], -32768.0f, 32767.0f);
            out[i] = static_cast<int16_t>(v >= 0.0f ? v + 0.5f : v - 0.5f);
        }
        out += 2 * n;
        frames -= n;
    }
}

}  // namespace plat
