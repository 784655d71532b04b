/*
 * Streams a WAVE source through the base class's block buffer, but the refill thread sleeps on
 * buffer notification events instead of polling. It waits on one event per block start, one at the
 * data end, one for the buffer stopping, and the shared quit event; entering a block refills the
 * block before it. A second thread steps fades on a timer that FadeTo arms and that StopAndRewind
 * and SetVolume disarm. Each OpenSource places the positions anew, because the data-end position
 * depends on the data's length.
 */
#include "media/wave_sound_notify.h"

CWaveSoundNotify::~CWaveSoundNotify() {
    if (thread_.joinable() || fadeThread_.joinable()) CWaveSoundNotify::Destroy();
}

// The base Create calls the virtual CreateSoundBuffer, so the notify events exist before
// ThreadMain starts waiting on them.
bool CWaveSoundNotify::Create(const WAVEFORMATEX& format, uint32_t workBytes) {
    if (!CWaveSoundThread::Create(format, workBytes)) return false;
    fade_.Create(false, false);
    if (!StartThread(fadeThread_, [this] { FadeThreadMain(); })) {
        Destroy();
        error_ = kSoundErrorThread;
        return false;
    }
    return true;
}

// quit_ is set here and again by the base Destroy, so the refill thread still gets it after the
// fade thread is joined. Setting fade_ wakes a fade thread that is blocked with an infinite
// timeout.
bool CWaveSoundNotify::Destroy() {
    Stop();
    if (fadeThread_.joinable()) {
        quit_.Set();
        fade_.Set();
        fadeThread_.join();
    }
    return CWaveSoundThread::Destroy();
}

bool CWaveSoundNotify::CreateSoundBuffer(const WAVEFORMATEX& format) {
    if (!CWaveSoundThread::CreateSoundBuffer(format)) return false;
    for (CEvent& e : quarters_) e.Create(true, false);
    end_.Create(true, false);
    stop_.Create(true, false);
    return true;
}

void CWaveSoundNotify::ReleaseSoundBuffer() {
    if (buffer_) buffer_->SetNotificationPositions(0, nullptr);
    CWaveSoundThread::ReleaseSoundBuffer();
}

bool CWaveSoundNotify::OpenSource(plat::FileHandle handle, uint32_t dataOffset, uint32_t dataSize,
                                  int64_t loopStart, int64_t loopEnd) {
    // lock_ is taken again inside the base OpenSource and its Stop, so the lock is re-entrant.
    // Holding it across both calls keeps the refill thread from seeing the new source with the old
    // positions.
    CLockGuard lock(lock_);
    return CWaveSoundThread::OpenSource(handle, dataOffset, dataSize, loopStart, loopEnd) &&
           SetNotifyPositions();
}

void CWaveSoundNotify::ResetEvents() {
    for (CEvent& e : quarters_) e.Reset();
    end_.Reset();
    stop_.Reset();
}

bool CWaveSoundNotify::SetNotifyPositions() {
    ResetEvents();
    const uint32_t block = BlockBytes();
    plat::SoundNotify positions[6];
    uint32_t count = 0;
    for (uint32_t i = 0; i < kBlocks; ++i) positions[count++] = {block * i, quarters_[i].Get()};
    if (loopStart_ == kNoLoop) {
        const uint32_t size = static_cast<uint32_t>(loopEnd_);
        // Without a loop, loopEnd_ holds the data size, and the end position is passed once per
        // trip round the buffer, so repeat_ counts the passes to ignore. With four 1000-byte
        // blocks, 9500 bytes give repeat_ 2 and position 1500, while 9000 bytes give 1000, which
        // is moved on by one frame.
        repeat_ = static_cast<int32_t>(size / (kBlocks * block));
        uint32_t end = size % (kBlocks * block);
        // Never on a block start, where the quarter event already sits.
        if (size % block == 0) end += format_.nBlockAlign;
        positions[count++] = {end, end_.Get()};
    } else {
        repeat_ = -1;
    }
    positions[count++] = {plat::kNotifyOffsetStop, stop_.Get()};
    result_ = buffer_->SetNotificationPositions(count, positions);
    if (result_ != plat::kSoundOk) {
        error_ = kSoundErrorNotifyPositions;
        return false;
    }
    return true;
}

void CWaveSoundNotify::RefillQuarter(uint32_t block) {
    void *p1, *p2;
    uint32_t n1, n2;
    const uint32_t bytes = BlockBytes();
    // If the lock fails, the block keeps its old samples.
    if (buffer_->Lock(block * bytes, bytes, &p1, &n1, &p2, &n2) != plat::kSoundOk) return;
    ReadSource(static_cast<uint8_t*>(p1), n1);
    if (p2) ReadSource(static_cast<uint8_t*>(p2), n2);
    buffer_->Unlock(p1, n1, p2, n2);
}

void CWaveSoundNotify::ThreadMain() {
    plat::Event* events[7] = {quarters_[0].Get(), quarters_[1].Get(), quarters_[2].Get(),
                              quarters_[3].Get(), end_.Get(),         stop_.Get(),
                              quit_.Get()};
    for (;;) {
        // Indices follow the events array: 0 to 3 are block starts, 4 the data end, 5 the stop, 6
        // quit.
        const uint32_t signalled = plat::Event::WaitAny(events, 7, plat::kInfinite);
        CLockGuard lock(lock_);
        if (signalled < kBlocks) {
            // The cursor entered block i: the block before it is free. Only
            // while playing: a block start left over from before a stop
            // must not feed the next source before its pre-fill.
            if (buffer_ && (buffer_->GetStatus() & plat::kSoundStatusPlaying))
                RefillQuarter((signalled + kBlocks - 1) % kBlocks);
            quarters_[signalled].Reset();
        } else if (signalled == 4) {
            // Only the last pass ends the sound; earlier passes count repeat_ down. After the
            // stop, ResetEvents drops pending block starts so they refill nothing.
            if (repeat_ < 1) {
                StopAndRewind();
                ResetEvents();
            } else {
                end_.Reset();
                --repeat_;
            }
        } else if (signalled == 5) {
            // The buffer stopped, so pending block starts are dropped.
            ResetEvents();
        } else if (signalled == 6) {
            StopAndRewind();
            return;
        }
    }
}

void CWaveSoundNotify::FadeThreadMain() {
    // Each wake, whether by timeout or by fade_ being set, takes one fade step under the lock.
    while (!quit_.Wait(0)) {
        fade_.Wait(fadeTimeout_.load());
        CLockGuard lock(lock_);
        if (!StepFade()) fadeTimeout_ = plat::kInfinite;
    }
}

bool CWaveSoundNotify::FadeTo(uint32_t ticks, int32_t target, bool stopAtEnd) {
    bool ok = CWaveSoundThread::FadeTo(ticks, target, stopAtEnd);
    CLockGuard lock(lock_);
    // Only a started fade arms the timer. fade_ is set so that a wait already blocked with an
    // infinite timeout picks up the 15 ms one.
    if (fadeState_ != 0) {
        fadeTimeout_ = kFadeTickMs;
        fade_.Set();
    }
    return ok;
}

bool CWaveSoundNotify::SetVolume(int32_t volume) {
    {
        CLockGuard lock(lock_);
        // The base cancels any fade, so the tick timer is disarmed with it.
        fadeTimeout_ = plat::kInfinite;
    }
    return CWaveSoundThread::SetVolume(volume);
}

bool CWaveSoundNotify::StopAndRewind() {
    bool ok = CWaveSoundThread::StopAndRewind();
    // Runs with lock_ held, from ThreadMain and from the base Stop; no fade outlives a stop, so
    // the timer is disarmed.
    fadeTimeout_ = plat::kInfinite;
    return ok;
}
