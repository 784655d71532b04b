/*
 * Turns a streaming channel type into an Ogg Vorbis channel. Create and Destroy wrap a decoder and
 * its work memory around the base channel. OpenOggEntry points the decoder at a duplicated handle
 * and sets the loop points in bytes. ReadSource then feeds the base from a staging block that
 * StageBlock refills one decoded block at a time. A loop restarts the decoder and decodes forward
 * to the loop start. CopyStaged can run 16-bit samples through a pitch shifter. Both channel kinds
 * are instantiated at the end.
 */
#include "media/ogg_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

template <class Channel>
TOggChannel<Channel>::~TOggChannel() {
    // Releases only while threads, decoder or work memory remain, so a channel already destroyed
    // is not torn down twice.
    if (this->thread_.joinable() || decoder_ || decoderWork_) TOggChannel::Destroy();
}

template <class Channel>
bool TOggChannel<Channel>::Create(const WAVEFORMATEX& format, uint32_t) {
    decoderWork_ = static_cast<uint8_t*>(CDirectSound::AllocWorkMemory(kDecoderWork));
    if (!decoderWork_) {
        this->error_ = kSoundErrorOggWorkMemory;
        return false;
    }
    decoder_.reset(new (std::nothrow) COggDecodeUser);
    if (!decoder_) {
        Destroy();
        this->error_ = kSoundErrorOggDecoder;
        return false;
    }
    // The base commits the staging block (one second) and starts the threads.
    if (!Channel::Create(format, format.nAvgBytesPerSec)) {
        // The base's error is saved before Destroy and mapped to its Ogg variant, so a caller can
        // tell which stage failed. Other codes pass through unchanged.
        const uint32_t error = this->error_;
        Destroy();
        this->error_ = error == kSoundErrorWorkMemory ? kSoundErrorOggWorkMemory
                       : error == kSoundErrorThread   ? kSoundErrorOggThread
                                                      : error;
        return false;
    }
    if (!decoder_->Create(format, decoderWork_, kDecoderWork, this->work_, this->workSize_)) {
        Destroy();
        this->error_ = kSoundErrorOggSetup;
        return false;
    }
    // One float for each 16-bit sample of the staging block, the most that CopyStaged shifts at
    // once.
    shiftSamples_.assign(this->workSize_ / 2, 0.0f);
    return true;
}

template <class Channel>
bool TOggChannel<Channel>::Destroy() {
    const bool ok = Channel::Destroy();
    decoder_.reset();
    if (decoderWork_) {
        CDirectSound::FreeWorkMemory(decoderWork_, kDecoderWork);
        decoderWork_ = nullptr;
    }
    return ok;
}

template <class Channel>
bool TOggChannel<Channel>::StopAndRewind() {
    const bool ok = Channel::StopAndRewind();
    if (decoder_) decoder_->Clear();
    return ok;
}

template <class Channel>
bool TOggChannel<Channel>::OpenOggEntry(plat::FileHandle handle, uint32_t offset, uint32_t size) {
    if (!this->buffer_) {
        this->error_ = kSoundErrorNoBuffer;
        return false;
    }
    CLockGuard lock(this->lock_);
    StopAndRewind();
    // The channel reads through its own duplicate, so the caller may close its handle once this
    // returns.
    const plat::FileHandle duplicate =
        handle != plat::kNoHandle ? plat::DuplicateHandle(handle) : plat::kNoHandle;
    if (duplicate == plat::kNoHandle) {
        this->error_ = kSoundErrorDuplicate;
        return false;
    }
    this->source_.Attach(duplicate);
    this->source_.Seek(offset, plat::kFileBegin);
    OGG_LOOP loop;
    if (!decoder_ || !decoder_->Open(duplicate, size, offset, &loop)) {
        // Without a source the pre-fill refuses, so nothing plays.
        this->source_.Close();
        if (decoder_) decoder_->Clear();
        this->error_ = kSoundErrorOggOpen;
        return false;
    }
    dataSize_ = decoder_->GetDataSize();
    this->dataOffset_ = decoder_->Tell();
    this->readPosition_ = 0;
    // The decoder keeps only loop points inside the data.
    const int64_t align = this->format_.nBlockAlign;
    // Loop points arrive in sample frames and become byte offsets: with 16-bit stereo (nBlockAlign
    // 4), a loop start of 44100 becomes byte 176400. Without a loop, the end is the whole decoded
    // data size.
    this->loopStart_ = loop.start >= 0 ? align * loop.start : CWaveSoundThread::kNoLoop;
    this->loopEnd_ = loop.start >= 0 ? align * loop.end : int64_t{dataSize_};
    this->staging_ = this->work_;
    this->stagingSize_ = this->workSize_;
    this->staged_ = 0;
    this->stagingOffset_ = 0;
    this->counter_ = 0;
    this->endState_ = 0;
    this->error_ = kSoundErrorNone;
    // Only the notification kind has positions to set, and the choice is made at compile time.
    if constexpr (std::is_base_of_v<CWaveSoundNotify, Channel>) {
        if (!this->SetNotifyPositions()) return false;
    }
    return true;
}

template <class Channel>
bool TOggChannel<Channel>::OpenOggFile(plat::FileHandle handle) {
    // The entry is the rest of the file from the handle's current position. A failed query or a
    // position past the end is refused.
    const uint32_t at = plat::SetFilePointer(handle, 0, plat::kFileCurrent);
    const uint32_t size = plat::GetFileSize(handle, nullptr);
    if (at == plat::kInvalidSetFilePointer || at > size) {
        this->error_ = kSoundErrorOggOpen;
        return false;
    }
    return OpenOggEntry(handle, at, size - at);
}

template <class Channel>
void TOggChannel<Channel>::CopyStaged(uint8_t* dest, uint32_t count) {
    const uint8_t* from = this->staging_ + this->stagingOffset_;
    const float semitones = this->pitch_ + this->speed_;
    // The semitone sum is truncated, so 0.9 counts as 0 and the bytes are copied unchanged. Only
    // 16-bit data is shifted.
    if (!this->effectsEnabled_ || static_cast<int>(semitones) == 0 ||
        this->format_.wBitsPerSample != 16) {
        std::memcpy(dest, from, count);
        return;
    }
    if (!shifter_) shifter_.reset(new (std::nothrow) CPitchShifter);
    const uint32_t samples =
        std::min<uint32_t>(count / 2, static_cast<uint32_t>(shiftSamples_.size()));
    if (!shifter_ || samples == 0) {
        std::memcpy(dest, from, count);
        return;
    }
    for (uint32_t i = 0; i < samples; ++i) {
        int16_t v;
        std::memcpy(&v, from + 2 * i, 2);
        shiftSamples_[i] = v / 32768.0f;
    }
    // 12 semitones give ratio 2, and -12 give 0.5.
    const float ratio = std::pow(2.0f, semitones / 12.0f);
    shifter_->Process(ratio, 44100.0f, samples, shiftSamples_.data());
    for (uint32_t i = 0; i < samples; ++i) {
        const float s = shiftSamples_[i] * 32768.0f;
        // Clamps to the int16 range. A NaN fails both comparisons and becomes -32768.
        const int16_t v = !(s > -32768.0f)  ? int16_t{-32768}
                          : !(s < 32767.0f) ? int16_t{32767}
                                            : static_cast<int16_t>(s);
        std::memcpy(dest + 2 * i, &v, 2);
    }
    if (count > 2 * samples)
        std::memcpy(dest + 2 * samples, from + 2 * samples, count - 2 * samples);
}

template <class Channel>
void TOggChannel<Channel>::StageBlock() {
    int32_t state = 0;
    uint32_t bytes = 0;
    if (!decoder_ || !decoder_->DecodeBlock(&state, &bytes) || bytes == 0) {
        // A decoder that gives nothing (failed, or between its last bytes
        // and its silence) stages silence, so the stream always moves on.
        this->FillSilence(this->staging_, this->stagingSize_);
        bytes = this->stagingSize_;
    }
    this->stagingOffset_ = 0;
    this->staged_ = bytes;
}

template <class Channel>
bool TOggChannel<Channel>::RestartAtLoop() {
    decoder_->Clear();
    if (!decoder_->Open(plat::kNoHandle, 0, 0, nullptr)) return false;
    this->readPosition_ = 0;
    this->staged_ = 0;
    this->stagingOffset_ = 0;
    const int64_t start = this->loopStart_;
    if (start == 0) return true;  // the next block is decoded afresh
    int64_t total = 0;
    // Decodes and drops whole blocks until reaching the block that holds the loop start. With
    // 4096-byte blocks and a start of 10000, the third block is entered at offset 1808 with 2288
    // bytes left. The silence fallback in StageBlock keeps each pass adding bytes.
    for (;;) {
        StageBlock();
        if (total + this->staged_ > start) {
            this->stagingOffset_ = static_cast<uint32_t>(start - total);
            this->staged_ -= this->stagingOffset_;
            break;
        }
        total += this->staged_;
    }
    this->readPosition_ = start;
    return true;
}

template <class Channel>
int32_t TOggChannel<Channel>::ReadSource(uint8_t* dest, uint32_t count) {
    // -1 means the data did not end during this call.
    int32_t result = -1;
    uint32_t done = 0;
    for (;;) {
        if (this->staged_ > 0 && this->readPosition_ < this->loopEnd_) {
            // Takes the least of three amounts: what is still asked, what remains before the loop
            // end, and what is staged. For example, 1000 asked, 300 to the loop end and 5000
            // staged gives 300, and then the loop restarts.
            const auto c = static_cast<uint32_t>(std::min<int64_t>(
                {int64_t{count - done}, this->loopEnd_ - this->readPosition_, this->staged_}));
            CopyStaged(dest + done, c);
            this->staged_ -= c;
            this->stagingOffset_ += c;
            this->readPosition_ += c;
            done += c;
        }
        if (done == count) return result;
        if (this->readPosition_ >= this->loopEnd_) {
            if (this->loopStart_ == CWaveSoundThread::kNoLoop || !decoder_ || !RestartAtLoop()) {
                // The end: silence from here on, reported once.
                this->counter_ = this->staged_;
                if (this->endState_ == 0) result = static_cast<int32_t>(done);
                // Once endState_ is set, later calls return -1 and deliver only silence.
                this->endState_ = 2;
                this->FillSilence(dest + done, count - done);
                return result;
            }
            continue;
        }
        StageBlock();
    }
}

template class TOggChannel<CWaveSoundThread>;
template class TOggChannel<CWaveSoundNotify>;

// Refuses every fade, so the manager's FadeTo only drops the reservation for this channel.
bool COggSoundThread::FadeTo(uint32_t, int32_t, bool) {
    return false;
}
