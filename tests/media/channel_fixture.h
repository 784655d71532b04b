// What the channel tests of both sound kinds share: a hand on the channel's
// thread, and a fixture with the sound device, the work memory, an archive
// of entries and one channel, whose mixer the tests pump by hand.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/archive.h"
#include "media/direct_sound.h"
#include "media/wave_sound_notify.h"
#include "platform/system.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"

namespace channel_test {

constexpr uint32_t kChunk = 2205;  // 50 ms per pump

// One pass of the polling thread, or a wait until the event thread has
// served every event; a fade run to its end.
template <class Channel>
class Probe : public Channel {
public:
    static constexpr bool kEvents = std::is_base_of_v<CWaveSoundNotify, Channel>;

    void Settle() {
        if constexpr (kEvents) {
            auto busy = [&] {
                for (CEvent& e : this->quarters_)
                    if (e.Wait(0)) return true;
                return this->end_.Wait(0) || this->stop_.Wait(0);
            };
            while (busy()) std::this_thread::yield();
            CLockGuard lock(this->lock_);  // and out of its last step
        } else {
            CLockGuard lock(this->lock_);
            this->Update();
        }
    }
    void FinishFade() {
        for (int i = 0; i < 2000 && this->GetFadeState() != 0; ++i) {
            if constexpr (kEvents) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            } else {
                CLockGuard lock(this->lock_);
                this->StepFade();
            }
        }
    }
};

template <class Channel>
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectSound(false));
        ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
        plat::TakePostedMessageBoxes();
    }
    void TearDown() override {
        if (channel_) {
            channel_->Destroy();
            delete channel_;
            channel_ = nullptr;
        }
        archive_.reset();
        ReleaseDirectSound();
    }

    // Writes the entries (name, bytes) into the archive `file` and makes the
    // channel in the format with `staging` bytes of staging.
    void MakeChannel(const std::vector<std::pair<std::string, std::string>>& entries,
                     const char* file, const WAVEFORMATEX& format, uint32_t staging) {
        ArchiveWriter writer;
        for (const auto& [name, bytes] : entries) writer.Add(name, bytes);
        const std::string path = dir_.File(file);
        ASSERT_TRUE(writer.Save(path));
        archive_ = std::make_unique<CArchiveManager>(path.c_str(), false, true);
        channel_ = new Probe<Channel>();
        ASSERT_TRUE(channel_->Create(format, staging)) << channel_->LastError();
    }

    // The interleaved stereo mix, pumped 50 ms at a time with the channel's
    // thread acting between pumps.
    std::vector<int16_t> PumpMix(uint32_t frames) {
        std::vector<int16_t> out(size_t{frames} * 2);
        for (uint32_t done = 0; done < frames; done += kChunk) {
            const uint32_t n = std::min(kChunk, frames - done);
            GetDirectSound()->Mix(out.data() + size_t{done} * 2, n);
            channel_->Settle();
        }
        return out;
    }

    bool Playing() { return (channel_->GetStatus() & plat::kSoundStatusPlaying) != 0; }

    TempDir dir_;
    std::unique_ptr<CArchiveManager> archive_;
    Probe<Channel>* channel_ = nullptr;
};

}  // namespace channel_test
