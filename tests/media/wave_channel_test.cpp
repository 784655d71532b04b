// Both WAVE channel kinds play archive entries into a mixer that the tests
// pump by hand, so every sample that comes out can be checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/archive.h"
#include "media/direct_sound.h"
#include "media/wave_sound_notify.h"
#include "media/wave_sound_thread.h"
#include "tests/media/channel_fixture.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"
#include "tests/tools/wave_writer.h"

namespace {

constexpr uint32_t kRate = 44100;
using channel_test::kChunk;
using channel_test::Probe;
constexpr uint32_t kStaging = 1048576;

// The music channels' format: 44100 Hz, 16-bit stereo.
WAVEFORMATEX MusicFormat() {
    WAVEFORMATEX f;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.nAvgBytesPerSec = 176400;
    f.nBlockAlign = 4;
    f.wBitsPerSample = 16;
    return f;
}

// The sound device with the work memory, without an output, and an archive
// of WAVE entries.
template <class Channel>
class WaveChannelThreadedTest : public channel_test::ChannelTest<Channel> {
protected:
    // Writes the entries (name, bytes) into "sound.arc" and makes the channel.
    void MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries,
                     uint32_t staging = kStaging) {
        this->MakeChannel(entries, "sound.arc", MusicFormat(), staging);
    }

    // Opens an entry as a channel manager does and starts it.
    bool Start(const char* name) {
        this->archive_->OpenEntry(name);
        plat::FileHandle h = this->archive_->DuplicateHandle();
        bool ok = this->channel_->OpenWave(h, this->archive_->GetSize()) &&
                  this->channel_->PlayFromStart();
        plat::CloseFile(h);
        return ok;
    }

    // Pumps the mixer 50 ms at a time, letting the channel's thread act
    // between pumps.
    std::vector<int16_t> Pump(uint32_t frames) { return this->PumpMix(frames); }
};

using ChannelKinds = ::testing::Types<CWaveSoundThread, CWaveSoundNotify>;
TYPED_TEST_SUITE(WaveChannelThreadedTest, ChannelKinds);

std::string Wave(const std::vector<int16_t>& samples) {
    WaveSpec spec;
    spec.samples = samples;
    return WriteWave(spec);
}

// The first `frames` frames of `out` against `expected`, frame by frame.
::testing::AssertionResult SameFrames(const std::vector<int16_t>& out, size_t from,
                                      const std::vector<int16_t>& expected) {
    for (size_t i = 0; i < expected.size(); ++i) {
        if (from + i >= out.size())
            return ::testing::AssertionFailure() << "output ends at sample " << out.size();
        if (out[from + i] != expected[i])
            return ::testing::AssertionFailure()
                   << "sample " << from + i << ": " << out[from + i] << " != " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

bool AllZero(const std::vector<int16_t>& out, size_t from) {
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] != 0) return false;
    return true;
}

TYPED_TEST(WaveChannelThreadedTest, EntriesPlayOnceAndStopAtTheirEnd) {
    struct Case {
        uint32_t seconds;
        uint32_t staging;
    };
    for (Case c : {Case{2, kStaging}, Case{4, kStaging}, Case{4, 40000}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, staging " << c.staging);
        const std::vector<int16_t> data = QuietPattern(c.seconds * kRate, 5);
        this->TearDown();
        this->SetUp();
        this->MakeArchive({{"A.WAV", Wave(data)}, {"NEXT.WAV", Wave(QuietPattern(kRate, 99))}},
                          c.staging);
        ASSERT_TRUE(this->Start("A.WAV")) << this->channel_->LastError();

        // Still playing a little before the end (a 4 s entry has passed its
        // end position once, at the start).
        std::vector<int16_t> out = this->Pump(c.seconds * kRate - kChunk);
        EXPECT_TRUE(this->Playing());
        std::vector<int16_t> rest = this->Pump(2 * kRate);
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_FALSE(this->Playing());
        EXPECT_TRUE(SameFrames(out, 0, data));
        EXPECT_TRUE(AllZero(out, data.size()));
        // Stopped within a pump or two of the end.
        uint32_t play = 0;
        this->channel_->Buffer()->GetCurrentPosition(&play, nullptr);
        uint32_t end = static_cast<uint32_t>(data.size() * 2) % (4 * 176400);
        EXPECT_LE((play + 4 * 176400 - end) % (4 * 176400), 3 * kChunk * 4);
    }
}

TYPED_TEST(WaveChannelThreadedTest, SamplerLoopPlaysTheIntroOnceThenLoops) {
    const std::vector<int16_t> data = QuietPattern(kRate, 1);
    WaveSpec spec;
    spec.samples = data;
    spec.sampler = true;
    spec.loopStart = kRate / 4;
    spec.loopEnd = kRate;
    spec.extraChunks = {{"LIST", std::string(7, 'x')}};  // odd: padded
    for (uint32_t staging : {kStaging, 40000u}) {
        SCOPED_TRACE(staging);
        this->TearDown();
        this->SetUp();
        this->MakeArchive({{"LOOP.WAV", WriteWave(spec)}}, staging);
        ASSERT_TRUE(this->Start("LOOP.WAV"));
        EXPECT_EQ(this->channel_->LoopStartBytes(), int64_t{kRate});
        std::vector<int16_t> out = this->Pump(5 * kRate);
        EXPECT_TRUE(this->Playing());
        std::vector<int16_t> expected = data;
        const std::vector<int16_t> loop(data.begin() + kRate / 2, data.end());
        while (expected.size() < out.size())
            expected.insert(expected.end(), loop.begin(), loop.end());
        expected.resize(out.size());
        EXPECT_TRUE(SameFrames(out, 0, expected));
        EXPECT_TRUE(this->channel_->Stop());
        EXPECT_FALSE(this->Playing());
    }
}

TYPED_TEST(WaveChannelThreadedTest, FadesKeepTheirTargetAndStopAtTheEndWhenAsked) {
    WaveSpec spec;
    spec.samples = std::vector<int16_t>(2 * kRate, 2000);
    spec.sampler = true;
    spec.loopStart = 0;
    spec.loopEnd = kRate;
    this->MakeArchive({{"TONE.WAV", WriteWave(spec)}});
    auto& ch = *this->channel_;
    EXPECT_FALSE(ch.FadeTo(10, -2000, false));  // not playing: nothing changes
    EXPECT_EQ(ch.GetFadeState(), 0u);
    ASSERT_TRUE(this->Start("TONE.WAV"));

    struct Case {
        uint32_t ticks;
        int32_t target;
        bool stop;
        int32_t kept;    // the kept volume afterwards
        bool playing;    // afterwards
        int16_t sample;  // what plays afterwards
    };
    const Case cases[] = {
        {10, -2000, false, -2000, true, 200},   // a fade-out to a tenth
        {0, -600, false, -600, true, 1002},     // no ticks: one step
        {1000, -595, false, -595, true, 1008},  // a rise smaller than the ticks still arrives
        {20, -10000, true, -10000, false, 0},   // out to silence and stop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticks << " ticks to " << c.target);
        ASSERT_TRUE(ch.FadeTo(c.ticks, c.target, c.stop));
        ch.FinishFade();
        EXPECT_EQ(ch.GetFadeState(), 0u);
        EXPECT_EQ(ch.GetVolume(), c.kept);
        std::vector<int16_t> out = this->Pump(kChunk);
        EXPECT_EQ(this->Playing(), c.playing);
        EXPECT_NEAR(out.back(), c.sample, 1);
    }

    // A fade-out whose difference is smaller than its ticks stops at once.
    ASSERT_TRUE(this->Start("TONE.WAV"));
    ch.SetVolume(0);
    ASSERT_TRUE(ch.FadeTo(1000, -999, false));
    EXPECT_FALSE(this->Playing());
    EXPECT_EQ(ch.GetVolume(), 0);
}

// Entries that are not sounds, and sizes that lie.
TEST(WaveEntryThreadedTest, BrokenEntriesAreRefusedOrKeptInsideTheirEntry) {
    ASSERT_TRUE(CreateDirectSound(false));
    ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
    TempDir dir;
    const std::vector<int16_t> data = QuietPattern(kRate / 2, 3);
    auto spec = [&](auto change) {
        WaveSpec s;
        s.samples = data;
        change(s);
        return WriteWave(s);
    };
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t error;
    };
    const Case refused[] = {
        {"not RIFF", spec([](WaveSpec& s) { s.riffTag = "RIFX"; }), kSoundErrorNotRiff},
        {"not WAVE", spec([](WaveSpec& s) { s.formTag = "AVI "; }), kSoundErrorNotWave},
        {"no data", spec([](WaveSpec& s) { s.writeData = false; }), kSoundErrorNoData},
        {"empty data", spec([](WaveSpec& s) { s.samples.clear(); }), kSoundErrorNoData},
        {"short", "RIFF", kSoundErrorNotRiff},
    };
    auto* ch = new Probe<CWaveSoundThread>();
    ASSERT_TRUE(ch->Create(MusicFormat(), kStaging));
    for (const Case& c : refused) {
        std::string path = dir.Write("bad.wav", c.bytes);
        plat::FileHandle h = plat::OpenFile(path, plat::FileAccess::Read, plat::kOpenExisting);
        EXPECT_FALSE(ch->OpenWave(h, static_cast<uint32_t>(c.bytes.size()))) << c.name;
        EXPECT_EQ(ch->LastError(), c.error) << c.name;
        plat::CloseFile(h);
    }
    EXPECT_FALSE(ch->OpenWave(plat::kNoHandle, 100));
    EXPECT_EQ(ch->LastError(), kSoundErrorNoSource);

    // Corrupt sizes: the RIFF and data sizes claim far more than the entry;
    // loop points outside the data are dropped. What plays is the entry's
    // data and then silence, never the next entry's bytes.
    const std::string liar = spec([](WaveSpec& s) {
        s.riffSize = 0x7FFFFFF0;
        s.dataSize = 0x7FFFFFF0;
    });
    const std::string badLoop = spec([&](WaveSpec& s) {
        s.sampler = true;
        s.loopStart = 10;
        s.loopEnd = kRate;  // past the half second of data
    });
    ArchiveWriter writer;
    writer.Add("LIAR.WAV", liar);
    writer.Add("BADLOOP.WAV", badLoop);
    writer.Add("NEXT.WAV", Wave(std::vector<int16_t>(2 * kRate, 12345)));
    std::string path = dir.File("sound.arc");
    ASSERT_TRUE(writer.Save(path));
    CArchiveManager archive(path.c_str(), false, true);
    for (const char* name : {"LIAR.WAV", "BADLOOP.WAV"}) {
        SCOPED_TRACE(name);
        archive.OpenEntry(name);
        plat::FileHandle h = archive.DuplicateHandle();
        ASSERT_TRUE(ch->OpenWave(h, archive.GetSize()));
        plat::CloseFile(h);
        EXPECT_EQ(ch->LoopStartBytes(), CWaveSoundThread::kNoLoop);
        ASSERT_TRUE(ch->PlayFromStart());
        std::vector<int16_t> out(2 * 2 * kRate);
        for (uint32_t done = 0; done < 2 * kRate; done += kChunk) {
            GetDirectSound()->Mix(out.data() + 2 * done, kChunk);
            ch->Settle();
        }
        EXPECT_TRUE(SameFrames(out, 0, data));
        EXPECT_TRUE(AllZero(out, data.size()));
        EXPECT_EQ(ch->GetStatus() & plat::kSoundStatusPlaying, 0u);
    }

    // A source shorter than it claims, looping over the missing part: the
    // read comes up short and the sound ends instead of spinning.
    std::string raw = dir.Write(
        "raw.pcm", std::string(reinterpret_cast<const char*>(data.data()), data.size() * 2));
    plat::FileHandle h = plat::OpenFile(raw, plat::FileAccess::Read, plat::kOpenExisting);
    ASSERT_TRUE(ch->OpenSource(h, 0, 10 * 176400, 0, 10 * kRate));
    plat::CloseFile(h);
    EXPECT_EQ(ch->LoopStartBytes(), 0);
    ASSERT_TRUE(ch->PlayFromStart());
    std::vector<int16_t> out(2 * 2 * kRate);
    for (uint32_t done = 0; done < 2 * kRate; done += kChunk) {
        GetDirectSound()->Mix(out.data() + 2 * done, kChunk);
        ch->Settle();
    }
    EXPECT_TRUE(SameFrames(out, 0, data));
    EXPECT_TRUE(AllZero(out, data.size()));
    EXPECT_EQ(ch->GetStatus() & plat::kSoundStatusPlaying, 0u);

    ch->Destroy();
    delete ch;
    ReleaseDirectSound();
}

// The first loop of a "smpl" chunk counts whatever size the chunk declares,
// as long as its bytes lie inside the entry.
TEST(WaveEntryThreadedTest, SamplerLoopIsReadWhateverSizeTheChunkDeclares) {
    ASSERT_TRUE(CreateDirectSound(false));
    ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
    TempDir dir;
    struct Case {
        const char* what;
        std::optional<uint32_t> declared;
        uint32_t loopCount;
        size_t cut;  // bytes cut off the end of the entry
        int64_t loopStart;
    };
    const Case cases[] = {
        {"its true size", std::nullopt, 1, 0, 400},
        {"the header alone", 36, 1, 0, 400},
        {"nothing", 0, 1, 0, 400},
        {"no loops", 36, 0, 0, CWaveSoundThread::kNoLoop},
        {"the loop cut off by the entry's end", std::nullopt, 1, 4, CWaveSoundThread::kNoLoop},
    };
    auto* ch = new Probe<CWaveSoundThread>();
    ASSERT_TRUE(ch->Create(MusicFormat(), kStaging));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveSpec spec;
        spec.samples = QuietPattern(kRate / 2, 4);
        spec.sampler = true;
        spec.samplerAfterData = true;
        spec.samplerSize = c.declared;
        spec.loopCount = c.loopCount;
        spec.loopStart = 100;
        spec.loopEnd = 200;
        std::string bytes = WriteWave(spec);
        bytes.resize(bytes.size() - c.cut);
        const std::string path = dir.Write("loop.wav", bytes);
        plat::FileHandle h = plat::OpenFile(path, plat::FileAccess::Read, plat::kOpenExisting);
        EXPECT_TRUE(ch->OpenWave(h, static_cast<uint32_t>(bytes.size())));
        plat::CloseFile(h);
        EXPECT_EQ(ch->LoopStartBytes(), c.loopStart);
    }
    ch->Destroy();
    delete ch;
    ReleaseDirectSound();
}

// Speed 0 is the format's rate, 1 twice it, -1 the buffer's own rate
// (here 22050 Hz); other rates stay inside 100..100000 Hz.
TEST(WaveEntryThreadedTest, SpeedSetsTheRateAndMinusOneGivesTheBuffersOwn) {
    ASSERT_TRUE(CreateDirectSound(false));
    ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
    WAVEFORMATEX format = MusicFormat();
    format.nSamplesPerSec = 22050;
    format.nAvgBytesPerSec = 88200;
    auto* ch = new Probe<CWaveSoundThread>();
    ASSERT_TRUE(ch->Create(format, kStaging));
    const std::pair<float, uint32_t> cases[] = {
        {0.0f, 44100}, {1.0f, 88200}, {-1.0f, 22050}, {-0.999f, 100}, {-3.0f, 100}, {2.0f, 100000},
    };
    for (const auto& [speed, rate] : cases) {
        SCOPED_TRACE(speed);
        EXPECT_TRUE(ch->SetSpeed(speed));
        uint32_t frequency = 0;
        ASSERT_TRUE(ch->GetFrequency(&frequency));
        EXPECT_EQ(frequency, rate);
    }
    ch->Destroy();
    delete ch;
    ReleaseDirectSound();
}

// The refill rule at the start of the buffer: with the write cursor in
// block 0 the block before it is block 3, and block 3 is the next to write
// after the pre-fill, so nothing is written yet.
TEST(WaveEntryThreadedTest, PollingRefillWaitsUntilTheCursorLeavesBlockZero) {
    ASSERT_TRUE(CreateDirectSound(false));
    ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
    TempDir dir;
    const std::vector<int16_t> data = QuietPattern(8 * kRate, 2);
    ArchiveWriter writer;
    writer.Add("LONG.WAV", Wave(data));
    std::string path = dir.File("sound.arc");
    ASSERT_TRUE(writer.Save(path));
    CArchiveManager archive(path.c_str(), false, true);
    auto* ch = new Probe<CWaveSoundThread>();
    ASSERT_TRUE(ch->Create(MusicFormat(), kStaging));
    archive.OpenEntry("LONG.WAV");
    plat::FileHandle h = archive.DuplicateHandle();
    ASSERT_TRUE(ch->OpenWave(h, archive.GetSize()));
    plat::CloseFile(h);
    ASSERT_TRUE(ch->PlayFromStart());
    // Block 3 still holds the silence of a fresh buffer while the cursor is
    // in block 0.
    std::vector<int16_t> out(2 * kChunk);
    GetDirectSound()->Mix(out.data(), kChunk);
    ch->Settle();
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(ch->Buffer()->Lock(3 * 176400, 8, &p1, &n1, &p2, &n2), plat::kSoundOk);
    EXPECT_EQ(*static_cast<int16_t*>(p1), 0);
    ch->Buffer()->Unlock(p1, n1, p2, n2);
    ch->Destroy();
    delete ch;
    ReleaseDirectSound();
}

}  // namespace
