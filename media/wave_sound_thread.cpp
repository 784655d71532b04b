/*
 * Streams the data chunk of a WAVE file into a platform sound buffer of kBlocks seconds, refilled
 * one block at a time. OpenWave walks the RIFF chunks for the data and the first sampler loop,
 * OpenSource records the byte range and loop, and Prefill writes the first blocks before Play. A
 * thread then runs Update every kPollMs under lock_: it refills the block behind the write cursor
 * through ReadSource, and stops the buffer once the play cursor passes where the data ended.
 * ReadSource copies from a staging block that RefillStaging reloads, wrapping loops and padding
 * the end with silence. Fades, pan, frequency and an effect chain act on the same buffer.
 */
#include "media/wave_sound_thread.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kPlaying = plat::kSoundStatusPlaying;

// Assembles the value byte by byte, so RIFF's little-endian fields read the same on any host.
uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Seeks to an absolute offset and succeeds only when every requested byte arrives. Negative
// offsets and offsets past 32 bits are refused before the 32-bit seek, so the cast cannot wrap.
bool ReadAt(plat::FileHandle h, int64_t offset, void* dest, uint32_t count) {
    if (offset < 0 || offset > 0xFFFFFFFEll) return false;
    if (plat::SetFilePointer(h, static_cast<uint32_t>(offset), plat::kFileBegin) ==
        plat::kInvalidSetFilePointer)
        return false;
    uint32_t got = 0;
    return plat::ReadFile(h, dest, count, &got) && got == count;
}

// The equaliser bands' centres.
constexpr float kEqCentres[10] = {80, 160, 320, 600, 1000, 3000, 6000, 12000, 14000, 16000};

}  // namespace

CWaveSoundThread::~CWaveSoundThread() {
    // A channel deleted without Destroy still stops its thread first.
    if (thread_.joinable()) CWaveSoundThread::Destroy();
}

// A zero size counts as an allocation failure. The buffer comes before the effects installed on
// it, and quit_ must exist before the thread waits on it. ThreadMain is virtual, so a derived loop
// runs in the new thread; if the thread cannot start, Destroy undoes the rest.
bool CWaveSoundThread::Create(const WAVEFORMATEX& format, uint32_t workBytes) {
    work_ = workBytes ? static_cast<uint8_t*>(AllocWorkMemory(workBytes)) : nullptr;
    if (!work_) {
        error_ = kSoundErrorWorkMemory;
        return false;
    }
    workSize_ = workBytes;
    if (!CreateSoundBuffer(format)) return false;
    if (!InstallEffects()) return false;
    quit_.Create(true, false);
    if (!StartThread(thread_, [this] { ThreadMain(); })) {
        Destroy();
        error_ = kSoundErrorThread;
        return false;
    }
    return true;
}

// The thread is joined before the buffer goes, because Update uses the buffer. staging_ points
// into the work memory, so both are cleared together; a second call finds nothing to join or free.
bool CWaveSoundThread::Destroy() {
    Stop();
    if (thread_.joinable()) {
        quit_.Set();
        thread_.join();
    }
    ReleaseSoundBuffer();
    if (work_) {
        FreeWorkMemory(work_, workSize_);
        work_ = staging_ = nullptr;
        workSize_ = stagingSize_ = 0;
    }
    return true;
}

bool CWaveSoundThread::CreateSoundBuffer(const WAVEFORMATEX& format) {
    format_ = format;
    plat::WaveFormat pcm;
    pcm.formatTag = format.wFormatTag;
    pcm.channels = format.nChannels;
    pcm.samplesPerSec = format.nSamplesPerSec;
    pcm.avgBytesPerSec = format.nAvgBytesPerSec;
    pcm.blockAlign = format.nBlockAlign;
    pcm.bitsPerSample = format.wBitsPerSample;
    plat::Mixer* mixer = GetDirectSound();
    // With 44100 Hz 16-bit stereo (176400 bytes per second) and four blocks, the buffer is 705600
    // bytes.
    buffer_ = mixer ? mixer->CreateBuffer(pcm, kBlocks * format.nAvgBytesPerSec) : nullptr;
    if (!buffer_) {
        error_ = kSoundErrorCreateBuffer;
        return false;
    }
    return true;
}

void CWaveSoundThread::ReleaseSoundBuffer() {
    buffer_.reset();
}

// The entry starts at the handle's current position and spans entrySize bytes; parsing runs under
// lock_ after stopping playback.
bool CWaveSoundThread::OpenWave(plat::FileHandle handle, uint32_t entrySize) {
    if (handle == plat::kNoHandle) {
        error_ = kSoundErrorNoSource;
        return false;
    }
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    CLockGuard lock(lock_);
    Stop();
    samplerLoop_ = SAMPLER_LOOP{};

    uint32_t at = plat::SetFilePointer(handle, 0, plat::kFileCurrent);
    uint8_t header[12];
    if (at == plat::kInvalidSetFilePointer || !ReadAt(handle, at, header, 12) ||
        std::memcmp(header, "RIFF", 4) != 0) {
        error_ = kSoundErrorNotRiff;
        return false;
    }
    if (std::memcmp(header + 8, "WAVE", 4) != 0) {
        error_ = kSoundErrorNotWave;
        return false;
    }
    // The walk stays inside the entry whatever the RIFF size says, so a
    // corrupt size never reaches the next entry of an archive.
    const int64_t start = at;
    const int64_t riffLimit = start + ReadLe32(header + 4) - 4;
    const int64_t entryEnd = start + entrySize;
    bool haveData = false;
    int64_t dataOffset = 0;
    int64_t dataSize = 0;
    // The walk continues while a whole 8-byte chunk header fits in the entry. Bodies are padded to
    // an even size, so a 5-byte chunk at 100 moves pos to 114. A later data chunk replaces an
    // earlier one.
    for (int64_t pos = start + 12; pos < riffLimit && pos + 8 <= entryEnd;) {
        uint8_t chunk[8];
        if (!ReadAt(handle, pos, chunk, 8)) break;
        const uint32_t size = ReadLe32(chunk + 4);
        const int64_t body = pos + 8;
        if (std::memcmp(chunk, "data", 4) == 0) {
            haveData = true;
            dataOffset = body;
            dataSize = size;
        } else if (std::memcmp(chunk, "smpl", 4) == 0 && body + 36 <= entryEnd) {
            // The header and the first loop are read whatever size the chunk
            // declares (some writers count the header alone), as long as
            // they lie inside the entry.
            uint8_t smpl[36];
            // Offset 28 of the header holds the loop count, and the first 24-byte loop record
            // follows the 36-byte header.
            if (ReadAt(handle, body, smpl, 36) && ReadLe32(smpl + 28) != 0 &&
                body + 60 <= entryEnd) {
                uint8_t loop[24];
                if (ReadAt(handle, body + 36, loop, 24)) {
                    samplerLoop_ = {ReadLe32(loop),      ReadLe32(loop + 4),  ReadLe32(loop + 8),
                                    ReadLe32(loop + 12), ReadLe32(loop + 16), ReadLe32(loop + 20)};
                }
            }
        }
        pos = body + size + (size & 1);
    }
    // A data size reaching past the entry is cut to fit: data at 144 declared as 5000 bytes, in an
    // entry ending at 1100, keeps 956. Data starting past the end gives 0 and fails.
    dataSize = std::clamp<int64_t>(entryEnd - dataOffset, 0, dataSize);
    if (!haveData || dataSize == 0) {
        error_ = kSoundErrorNoData;
        return false;
    }
    // Loop bounds pass on in sample frames; the virtual OpenSource checks and scales them.
    const bool loop = samplerLoop_.start != 0xFFFFFFFFu;
    return OpenSource(handle, static_cast<uint32_t>(dataOffset), static_cast<uint32_t>(dataSize),
                      loop ? int64_t{samplerLoop_.start} : kNoLoop,
                      loop ? int64_t{samplerLoop_.end} : kNoLoop);
}

bool CWaveSoundThread::OpenSource(plat::FileHandle handle, uint32_t dataOffset, uint32_t dataSize,
                                  int64_t loopStart, int64_t loopEnd) {
    if (handle == plat::kNoHandle) {
        error_ = kSoundErrorNoSource;
        return false;
    }
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    CLockGuard lock(lock_);
    Stop();
    // A loop must lie inside the data, else the sound plays without one
    // (reads would run past the data, or loop on nothing for ever).
    const int64_t align = format_.nBlockAlign;
    // Frames become bytes here. With nBlockAlign 4, a loop of frames 100 to 300 becomes bytes 400
    // to 1200 and needs at least 1200 bytes of data. Without a loop, loopEnd_ holds the data size,
    // which RefillStaging treats as the end.
    if (loopStart >= 0 && loopEnd >= 0 && loopStart * align < loopEnd * align &&
        loopEnd * align <= dataSize) {
        loopStart_ = loopStart * align;
        loopEnd_ = loopEnd * align;
    } else {
        loopStart_ = kNoLoop;
        loopEnd_ = dataSize;
    }
    dataOffset_ = dataOffset;
    dataEnd_ = dataOffset + dataSize;
    // Each new source restarts staging at the start of the work memory, filled with silence, with
    // nothing staged and no data counted.
    staging_ = work_;
    stagingSize_ = workSize_;
    staged_ = 0;
    stagingOffset_ = 0;
    readPosition_ = 0;
    counter_ = 0;
    FillSilence(staging_, stagingSize_);
    // source_ keeps its own duplicate and closes that, not the caller's handle.
    plat::FileHandle duplicate = plat::DuplicateHandle(handle);
    if (duplicate == plat::kNoHandle) {
        error_ = kSoundErrorDuplicate;
        return false;
    }
    source_.Attach(duplicate);
    error_ = kSoundErrorNone;
    return true;
}

bool CWaveSoundThread::PlayFromStart() {
    return Prefill() && Play();
}

bool CWaveSoundThread::Play() {
    return StartBuffer(true);
}

bool CWaveSoundThread::Resume() {
    return StartBuffer(false);
}

bool CWaveSoundThread::StartBuffer(bool fromStart) {
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    CLockGuard lock(lock_);
    // Any fade is cancelled. Volume drops to the minimum while the position and pan change, and
    // only then returns to volume_; Resume keeps both position and pan.
    fadeState_ = 0;
    buffer_->SetVolume(plat::kVolumeMin);
    if (fromStart) {
        buffer_->SetPan(0);
        buffer_->SetCurrentPosition(0);
    }
    buffer_->SetVolume(volume_);
    if (fromStart) buffer_->SetPan(pan_);
    result_ = buffer_->Play();
    if (result_ != plat::kSoundOk) {
        error_ = kSoundErrorPlay;
        return false;
    }
    return true;
}

bool CWaveSoundThread::Prefill() {
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    CLockGuard lock(lock_);
    if (!source_.IsOpen()) {
        error_ = kSoundErrorNoSource;
        return false;
    }
    // Rewinds the source to the data start and clears the data-end tracking that Update tests.
    source_.Seek(dataOffset_, plat::kFileBegin);
    endState_ = 0;
    dataEndKnown_ = false;
    previousPlay_ = 0;
    dataEndPosition_ = 0;
    void *p1, *p2;
    uint32_t n1, n2;
    // Three blocks are written here; the refill pass continues from nextBlock_ 3.
    result_ = buffer_->Lock(0, 3 * BlockBytes(), &p1, &n1, &p2, &n2);
    if (result_ != plat::kSoundOk) {
        error_ = kSoundErrorLock;
        return false;
    }
    int32_t end = ReadSource(static_cast<uint8_t*>(p1), n1);
    // ReadSource gives where in its output the data ended, or -1. For the second part n1 is added,
    // so an end 200 bytes into it becomes n1 + 200.
    if (end >= 0) {
        dataEndPosition_ = static_cast<uint32_t>(end);
        dataEndKnown_ = true;
    }
    if (p2) {
        end = ReadSource(static_cast<uint8_t*>(p2), n2);
        if (end >= 0 && !dataEndKnown_) {
            dataEndPosition_ = static_cast<uint32_t>(end) + n1;
            dataEndKnown_ = true;
        }
    }
    result_ = buffer_->Unlock(p1, n1, p2, n2);
    if (result_ != plat::kSoundOk) {
        error_ = kSoundErrorLock;
        return false;
    }
    nextBlock_ = 3;
    return true;
}

bool CWaveSoundThread::Stop() {
    CLockGuard lock(lock_);
    return StopAndRewind();
}

// Unlike StopAndRewind, this keeps the source open, so Resume can carry on.
bool CWaveSoundThread::StopBuffer() {
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    CLockGuard lock(lock_);
    buffer_->Stop();
    fadeState_ = 0;
    return true;
}

// Callers hold lock_, as Stop does. The source is closed even when the stop fails, so Prefill
// reports no source until a new OpenSource.
bool CWaveSoundThread::StopAndRewind() {
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    result_ = buffer_->Stop();
    fadeState_ = 0;
    source_.Close();
    if (result_ != plat::kSoundOk) {
        error_ = kSoundErrorStop;
        return false;
    }
    return true;
}

void CWaveSoundThread::FillSilence(uint8_t* dest, uint32_t count) {
    // 8-bit PCM is unsigned, so its silence is the midpoint 0x80; wider samples are signed and
    // silent at 0.
    if (dest) std::memset(dest, format_.wBitsPerSample == 8 ? 0x80 : 0, count);
}

// The staging block from its start: a whole block of data when that much
// is left before the loop end; else the rest up to the loop end, going round
// the loop until the block is full; else the last of the data and silence.
// A short read ends the sound there.
void CWaveSoundThread::RefillStaging() {
    // Always stages a whole block, and runs only after the previous block has been fully
    // delivered.
    const uint32_t size = stagingSize_;
    stagingOffset_ = 0;
    staged_ = size;
    // counter_ becomes the bytes still to deliver before the data ends, and endState_ 1 tells
    // ReadSource to report that point. Dropping the loop and moving to loopEnd_ leaves only
    // silence for later refills.
    auto endHere = [&](uint32_t valid) {
        FillSilence(staging_ + valid, size - valid);
        if (endState_ == 0) {
            counter_ = valid;
            endState_ = 1;
        }
        readPosition_ = loopEnd_;
        loopStart_ = kNoLoop;
    };
    // Strictly more than a block must remain. With 1000-byte blocks and loopEnd_ 5000, position
    // 3999 reads a full block, while 4000 goes to the loop or end case.
    if (loopEnd_ - readPosition_ > size) {
        bool ok = source_.Read(staging_, size);
        uint32_t got = ok ? source_.Transferred() : 0;
        readPosition_ += got;
        if (got < size) return endHere(got);
        counter_ += size;
        return;
    }
    if (loopStart_ != kNoLoop) {
        uint32_t filled = 0;
        while (filled < size) {
            if (readPosition_ >= loopEnd_) {
                readPosition_ = loopStart_;
                source_.Seek(static_cast<uint32_t>(dataOffset_ + loopStart_), plat::kFileBegin);
            }
            // Reads stop at the loop end and wrap. With a 1000-byte block, a loop from 400 to 1200
            // and the position at 900, 300 bytes are read, then 700 from 400; a loop shorter than
            // a block wraps several times.
            uint32_t want =
                static_cast<uint32_t>(std::min<int64_t>(size - filled, loopEnd_ - readPosition_));
            bool ok = source_.Read(staging_ + filled, want);
            uint32_t got = ok ? source_.Transferred() : 0;
            filled += got;
            readPosition_ += got;
            if (got < want) return endHere(filled);
        }
        return;
    }
    uint32_t valid = 0;
    // Only the first pass here reads the tail and marks the end; later passes stage pure silence.
    if (endState_ == 0) {
        uint32_t rest = static_cast<uint32_t>(std::max<int64_t>(0, loopEnd_ - readPosition_));
        bool ok = source_.Read(staging_, rest);
        valid = ok ? source_.Transferred() : 0;
        counter_ += valid;
        endState_ = 1;
    }
    FillSilence(staging_ + valid, size - valid);
    readPosition_ = loopEnd_;
}

// Returns the offset in dest where the data ended during this call, or -1. With 300 bytes staged,
// the end 120 bytes ahead and count 500, the call returns 120.
int32_t CWaveSoundThread::ReadSource(uint8_t* dest, uint32_t count) {
    int32_t result = -1;
    uint32_t delivered = 0;
    auto deliver = [&](uint32_t n) {
        std::memcpy(dest + delivered, staging_ + stagingOffset_, n);
        stagingOffset_ += n;
        staged_ -= n;
        // Equality counts, so data ending exactly at the end of this piece is reported within it.
        if (endState_ == 1 && counter_ <= n) {
            if (result < 0) result = static_cast<int32_t>(delivered + counter_);
            counter_ = 0;
            endState_ = 2;
        } else {
            counter_ = counter_ > n ? counter_ - n : 0;
        }
        delivered += n;
    };
    if (count <= staged_) {
        deliver(count);
        return result;
    }
    if (staged_ > 0) deliver(staged_);
    while (delivered < count) {
        RefillStaging();
        deliver(std::min(count - delivered, stagingSize_));
    }
    return result;
}

void CWaveSoundThread::ThreadMain() {
    while (!quit_.Wait(kPollMs)) {
        CLockGuard lock(lock_);
        Update();
    }
}

void CWaveSoundThread::Update() {
    if (!buffer_ || !(buffer_->GetStatus() & kPlaying)) return;
    uint32_t play = 0, write = 0;
    if (buffer_->GetCurrentPosition(&play, &write) != plat::kSoundOk) return;
    const uint32_t block = BlockBytes();
    const uint32_t size = kBlocks * block;
    if (dataEndKnown_) {
        const uint32_t end = dataEndPosition_;
        // Tests whether the play cursor crossed the end since the last poll, including across the
        // wrap. In a 4000-byte buffer with the end at 3800, moving from 3500 to 300 counts as
        // passing it.
        bool passed = play >= previousPlay_ ? previousPlay_ <= end && end <= play
                                            : (previousPlay_ <= end && end < size) || end <= play;
        if (passed) {
            StopAndRewind();
            return;
        }
    }
    previousPlay_ = play;
    // The block the write cursor has just left: (w - 1) mod 4, never negative.
    const uint32_t behind = (write / block + kBlocks - 1) % kBlocks;
    // Fills at most one block per poll. After Prefill nextBlock_ is 3, so with the write cursor in
    // block 0 nothing happens; once it enters block 1, block 3 is filled and nextBlock_ becomes 0.
    if (behind != nextBlock_) {
        void *p1, *p2;
        uint32_t n1, n2;
        if (buffer_->Lock(nextBlock_ * block, block, &p1, &n1, &p2, &n2) == plat::kSoundOk) {
            int32_t end = ReadSource(static_cast<uint8_t*>(p1), n1);
            if (end >= 0 && !dataEndKnown_) {
                // The end is kept as a buffer position, wrapped to the buffer size, for the
                // crossing test above.
                dataEndPosition_ = (nextBlock_ * block + static_cast<uint32_t>(end)) % size;
                dataEndKnown_ = true;
            }
            if (p2) {
                end = ReadSource(static_cast<uint8_t*>(p2), n2);
                if (end >= 0 && !dataEndKnown_) {
                    dataEndPosition_ =
                        (nextBlock_ * block + static_cast<uint32_t>(end) + n1) % size;
                    dataEndKnown_ = true;
                }
            }
            buffer_->Unlock(p1, n1, p2, n2);
            nextBlock_ = (nextBlock_ + 1) % kBlocks;
        }
    }
    StepFade();
}

bool CWaveSoundThread::ApplyVolume(int32_t volume) {
    result_ = buffer_->SetVolume(volume);
    return result_ == plat::kSoundOk;
}

bool CWaveSoundThread::FadeTo(uint32_t ticks, int32_t target, bool stopAtEnd) {
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    // Only a playing buffer fades; otherwise the call returns false and leaves error_ as it was.
    if (!(buffer_->GetStatus() & kPlaying)) return false;
    target = std::clamp(target, int32_t{plat::kVolumeMin}, int32_t{plat::kVolumeMax});
    CLockGuard lock(lock_);
    // No ticks means the next tick reaches the target.
    const int32_t n = static_cast<int32_t>(std::clamp<uint32_t>(ticks, 1, 0x7FFFFFFF));
    fadeTicks_ = static_cast<uint32_t>(n);
    fadeTarget_ = target;
    error_ = kSoundErrorNone;
    fadeState_ = 0;
    stopAtEnd_ = stopAtEnd;
    fadeVolume_ = buffer_->GetVolume();
    // A rise with stopAtEnd stops the sound at once instead. A rise from -3000 to 0 over 7 ticks
    // steps 428, and the eighth step is clipped to 0.
    if (target > fadeVolume_) {
        if (stopAtEnd) return StopAndRewind();
        // At least one step, so that a small rise still arrives.
        fadeStep_ = std::max((target - fadeVolume_) / n, 1);
        fadeState_ = 1;
    } else if (target < fadeVolume_) {
        // A fall smaller than the tick count gives a step of 0, which stops the sound at once; so
        // does an unchanged volume with stopAtEnd.
        fadeStep_ = (fadeVolume_ - target) / n;
        fadeState_ = 2;
        if (fadeStep_ == 0) {
            fadeState_ = 0;
            return StopAndRewind();
        }
    } else if (stopAtEnd) {
        return StopAndRewind();
    }
    return true;
}

bool CWaveSoundThread::StepFade() {
    // State 1 rises and state 2 falls. Reaching the target ends the fade, and a falling fade with
    // stopAtEnd then stops the sound.
    if (fadeState_ == 1) {
        fadeVolume_ += fadeStep_;
        if (fadeVolume_ >= fadeTarget_) {
            fadeVolume_ = fadeTarget_;
            fadeState_ = 0;
        }
    } else if (fadeState_ == 2) {
        fadeVolume_ -= fadeStep_;
        if (fadeVolume_ <= fadeTarget_) {
            fadeVolume_ = fadeTarget_;
            fadeState_ = 0;
            if (stopAtEnd_) StopAndRewind();
        }
    } else {
        return true;
    }
    // From the first step, volume_ reports the fade's target, while the buffer gets the current
    // level.
    volume_ = fadeTarget_;
    if (buffer_) ApplyVolume(fadeVolume_);
    return true;
}

bool CWaveSoundThread::EndFade() {
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    CLockGuard lock(lock_);
    // Jumps straight to the target, with the stop the fade would have made.
    if (fadeState_ == 0) return true;
    fadeState_ = 0;
    fadeStep_ = 0;
    if (!ApplyVolume(fadeTarget_)) {
        error_ = kSoundErrorFadeVolume;
        return false;
    }
    return stopAtEnd_ ? StopAndRewind() : true;
}

bool CWaveSoundThread::SetVolume(int32_t volume) {
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    volume = std::clamp(volume, int32_t{plat::kVolumeMin}, int32_t{plat::kVolumeMax});
    CLockGuard lock(lock_);
    volume_ = volume;
    fadeState_ = 0;
    if (!ApplyVolume(volume)) {
        error_ = kSoundErrorSetVolume;
        return false;
    }
    return true;
}

int32_t CWaveSoundThread::GetVolume() {
    CLockGuard lock(lock_);
    return volume_;
}

uint32_t CWaveSoundThread::GetFadeState() {
    CLockGuard lock(lock_);
    return fadeState_;
}

bool CWaveSoundThread::IsFadingToStop() {
    CLockGuard lock(lock_);
    return fadeState_ == 2 && stopAtEnd_;
}

bool CWaveSoundThread::SetPan(int32_t pan) {
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    pan = std::clamp(pan, int32_t{plat::kPanLeft}, int32_t{plat::kPanRight});
    CLockGuard lock(lock_);
    pan_ = pan;
    result_ = buffer_->SetPan(pan);
    if (result_ != plat::kSoundOk) {
        error_ = kSoundErrorSetPan;
        return false;
    }
    return true;
}

bool CWaveSoundThread::SetFrequency(uint32_t frequency) {
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return false;
    }
    // 0 passes through unclamped as the value for the buffer's own rate; frequency_ is stored even
    // if the buffer refuses it.
    if (frequency != 0)
        frequency = std::clamp<uint32_t>(frequency, plat::kFrequencyMin, plat::kFrequencyMax);
    frequency_ = frequency;
    result_ = buffer_->SetFrequency(frequency);
    if (result_ != plat::kSoundOk) {
        error_ = kSoundErrorSetFrequency;
        return false;
    }
    return true;
}

bool CWaveSoundThread::GetFrequency(uint32_t* frequency) {
    if (!buffer_ || !frequency) {
        error_ = kSoundErrorGetFrequency;
        return false;
    }
    *frequency = buffer_->GetFrequency();
    return true;
}

bool CWaveSoundThread::SetSpeed(float speed) {
    // 0 is the normal speed, 1 twice as fast, -1 the buffer's own rate (a
    // frequency of 0); any other rate slower than the lowest stays at the
    // lowest. The terms are read by the refill pass: under the lock.
    CLockGuard lock(lock_);
    // Speed 0 gives 44100 Hz, 1 gives 88200 and -0.5 gives 22050; -1 gives 0, and results above
    // 100000 are capped.
    const float f = 44100.0f * speed + 44100.0f;
    uint32_t frequency = 0;
    if (!(f > -1.0f && f < 1.0f)) {
        frequency = f <= static_cast<float>(plat::kFrequencyMin)
                        ? static_cast<uint32_t>(plat::kFrequencyMin)
                        : static_cast<uint32_t>(std::min(f, 100000.0f));
    }
    bool ok = SetFrequency(frequency);
    speed_ = -12.0f * speed;
    return ok;
}

bool CWaveSoundThread::SetPitch(float pitch) {
    CLockGuard lock(lock_);
    pitch_ = 12.0f * pitch;
    return true;
}

bool CWaveSoundThread::InstallEffects() {
    using K = plat::SoundEffectKind;
    // The chain is echo, then compressor, then ten equaliser instances, one per band.
    K chain[12] = {K::Echo, K::Compressor};
    std::fill(chain + 2, chain + 12, K::ParamEq);
    if (!buffer_ || buffer_->SetEffects(12, chain) != plat::kSoundOk) return false;
    if (buffer_->GetEcho(0, &echo_) != plat::kSoundOk) return false;
    echo_.wetDryMix = 0;
    if (buffer_->SetEcho(0, echo_) != plat::kSoundOk) return false;
    // Only the gain: the compressor keeps its other defaults and so works
    // on every channel.
    if (buffer_->GetCompressor(0, &compressor_) != plat::kSoundOk) return false;
    compressor_.gain = 0;
    if (buffer_->SetCompressor(0, compressor_) != plat::kSoundOk) return false;
    // Set only after the compressor is configured, so SetCompressorGain refuses before that point.
    hasCompressor_ = true;
    for (uint32_t band = 0; band < 10; ++band) {
        if (buffer_->GetParamEq(band, &eq_[band]) != plat::kSoundOk) return false;
        eq_[band].center = kEqCentres[band];
        if (buffer_->SetParamEq(band, eq_[band]) != plat::kSoundOk) return false;
        buffer_->GetParamEq(band, &eq_[band]);
    }
    return true;
}

bool CWaveSoundThread::SetEchoMix(float mix) {
    if (!buffer_ || buffer_->GetEcho(0, &echo_) != plat::kSoundOk) return false;
    echo_.wetDryMix = mix;
    return buffer_->SetEcho(0, echo_) == plat::kSoundOk;
}

bool CWaveSoundThread::SetEqGain(uint32_t band, float gain) {
    if (!buffer_ || band >= 10 || buffer_->GetParamEq(band, &eq_[band]) != plat::kSoundOk)
        return false;
    eq_[band].gain = gain;
    return buffer_->SetParamEq(band, eq_[band]) == plat::kSoundOk;
}

bool CWaveSoundThread::SetCompressorGain(float gain) {
    if (!buffer_ || !hasCompressor_) return false;
    if (buffer_->GetCompressor(0, &compressor_) != plat::kSoundOk) return false;
    compressor_.gain = gain;
    return buffer_->SetCompressor(0, compressor_) == plat::kSoundOk;
}

bool CWaveSoundThread::EnableEffects(bool on) {
    CLockGuard lock(lock_);
    effectsEnabled_ = on;
    // Enabling reinstalls the chain with the settings above; disabling sets speed, echo mix,
    // compressor gain, pitch and every band gain to 0. Those calls take lock_ again, which the
    // re-entrant lock allows.
    if (on) return InstallEffects();
    SetSpeed(0);
    SetEchoMix(0);
    SetCompressorGain(0);
    SetPitch(0);
    for (uint32_t band = 0; band < 10; ++band) SetEqGain(band, 0);
    return true;
}
