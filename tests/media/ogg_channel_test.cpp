// Both Ogg channel kinds play voice entries into a mixer that the tests pump
// by hand; what comes out is compared with a plain libvorbis decode.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/archive.h"
#include "media/direct_sound.h"
#include "media/ogg_sound.h"
#include "platform/system.h"
#include "tests/media/ogg_fixture.h"
#include "tests/media/channel_fixture.h"
#include "tests/tools/archive_writer.h"

namespace {

// The rate of every test voice. Frame counts are derived from it, so Pump(2 * kRate) runs two
// seconds.
constexpr uint32_t kRate = 44100;
using channel_test::kChunk;
using channel_test::Probe;

// A quiet voice (below the compressor's threshold), so that the mixer passes
// its samples through unchanged.
std::string Voice(double seconds, std::vector<std::string> comments = {}) {
    // The comments become Vorbis comments in the stream, which is where the channels read
    // SampleStart and SampleEnd. The voice is a mono 330 Hz sine with amplitude 0.05.
    OggWriterOptions o;
    o.comments = std::move(comments);
    return WriteOggVorbis(SineSamples(330, kRate, 1, static_cast<size_t>(seconds * kRate), 0.05),
                          o);
}

// Rebuilds signed samples from little-endian byte pairs. For example, the bytes 0x34, 0x12 give
// 0x1234. Each byte is cast to uint8_t first so that sign extension cannot spill into the other
// byte, and a trailing odd byte is dropped.
std::vector<int16_t> Samples(const std::string& pcm) {
    std::vector<int16_t> s(pcm.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(static_cast<uint8_t>(pcm[2 * i]) |
                                    static_cast<uint8_t>(pcm[2 * i + 1]) << 8);
    return s;
}

// A typed fixture, so every test below runs once for each channel kind in OggKinds.
template <class Channel>
class OggChannelThreadedTest : public channel_test::ChannelTest<Channel> {
protected:
    void MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
        // Every entry goes into one archive, and each channel is opened as mono 16-bit.
        this->MakeChannel(entries, "voice.arc", PcmFormat(1, 16), 0);
    }

    // Opens an entry as the voice manager does and starts it.
    bool Start(const char* name) {
        // OpenEntry places the archive at the entry, so Tell gives the entry's offset and GetSize
        // its length. The duplicated handle is closed right after the start, whether the start
        // succeeded or not. Because of the &&, PlayFromStart is skipped when the open fails.
        this->archive_->OpenEntry(name);
        const plat::FileHandle h = this->archive_->DuplicateHandle();
        const bool ok =
            this->channel_->OpenOggEntry(h, this->archive_->Tell(), this->archive_->GetSize()) &&
            this->channel_->PlayFromStart();
        plat::CloseFile(h);
        return ok;
    }

    // The left channel of the mix, pumped 50 ms at a time.
    std::vector<int16_t> Pump(uint32_t frames) {
        // The mix is interleaved stereo, and the left channel is every even index. For example, 3
        // frames give 6 samples, and the left channel takes indices 0, 2 and 4.
        const std::vector<int16_t> out = this->PumpMix(frames);
        std::vector<int16_t> left(frames);
        for (uint32_t i = 0; i < frames; ++i) left[i] = out[2 * i];
        return left;
    }
};

using OggKinds = ::testing::Types<COggSoundThread, COggSoundNotify>;
TYPED_TEST_SUITE(OggChannelThreadedTest, OggKinds);

::testing::AssertionResult SameSamples(const std::vector<int16_t>& out, size_t from,
                                       const std::vector<int16_t>& expected, size_t start = 0,
                                       size_t count = SIZE_MAX) {
    // The count is clamped to what remains in expected after start, so the default compares
    // everything from start on. Running out of output counts as a failure that reports where the
    // output ended.
    count = std::min(count, expected.size() - start);
    for (size_t i = 0; i < count; ++i) {
        if (from + i >= out.size())
            return ::testing::AssertionFailure() << "output ends at " << out.size();
        if (out[from + i] != expected[start + i])
            return ::testing::AssertionFailure() << "sample " << from + i << ": " << out[from + i]
                                                 << " != " << expected[start + i];
    }
    return ::testing::AssertionSuccess();
}

bool AllZero(const std::vector<int16_t>& out, size_t from) {
    // A from value past the end is clamped to the size. The range is then empty, so the result is
    // true.
    return std::all_of(out.begin() + static_cast<long>(std::min(from, out.size())), out.end(),
                       [](int16_t v) { return v == 0; });
}

TYPED_TEST(OggChannelThreadedTest, VoicesPlayOnceThenStopInSilence) {
    // 1.5 s ends inside the pre-fill; 5 s passes its end position once
    // before it really ends (the notification channel's repeat counter).
    for (double seconds : {1.5, 5.0}) {
        SCOPED_TRACE(seconds);
        // Tearing down and setting up again gives each length a fresh mixer and channel.
        this->TearDown();
        this->SetUp();
        const std::string stream = Voice(seconds);
        const std::vector<int16_t> expected = Samples(ReferenceDecode(stream, 16));
        this->MakeArchive({{"A0001.OGG", stream}});
        ASSERT_TRUE(this->Start("A0001.OGG")) << this->channel_->LastError();
        // Pumping all but one chunk of the voice must leave it still playing.
        std::vector<int16_t> out = this->Pump(static_cast<uint32_t>(expected.size()) - kChunk);
        EXPECT_TRUE(this->Playing());
        // Two more seconds are enough for the voice to end and for the mix to fall silent.
        const std::vector<int16_t> rest = this->Pump(2 * kRate);
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_FALSE(this->Playing());
        EXPECT_TRUE(SameSamples(out, 0, expected));
        // Everything after the decoded length must be zero.
        EXPECT_TRUE(AllZero(out, expected.size()));
    }
    EXPECT_TRUE(plat::TakePostedMessageBoxes().empty());
}

TYPED_TEST(OggChannelThreadedTest, CommentsLoopTheVoiceAfterItsIntro) {
    // At 44100 Hz, 11025 is a quarter of a second and 33075 is three quarters. The loop body is
    // therefore 22050 samples.
    const std::string stream = Voice(1.0, {"SampleStart=11025", "SampleEnd=33075"});
    const std::vector<int16_t> decoded = Samples(ReferenceDecode(stream, 16));
    this->MakeArchive({{"LOOP.OGG", stream}});
    ASSERT_TRUE(this->Start("LOOP.OGG"));
    const std::vector<int16_t> out = this->Pump(5 * kRate);
    EXPECT_TRUE(this->Playing());
    // The intro runs to the loop end, and the body then repeats. Five seconds are 220500 frames,
    // and 33075 plus nine bodies of 22050 make 231525, which is then trimmed to the output length.
    std::vector<int16_t> expected(decoded.begin(), decoded.begin() + 33075);
    while (expected.size() < out.size())
        expected.insert(expected.end(), decoded.begin() + 11025, decoded.begin() + 33075);
    expected.resize(out.size());
    EXPECT_TRUE(SameSamples(out, 0, expected));
    EXPECT_TRUE(this->channel_->Stop());
    EXPECT_FALSE(this->Playing());
}

TYPED_TEST(OggChannelThreadedTest, BrokenEntryFailsWithItsCodeAndPlaysNothing) {
    const std::string good = Voice(1.0);
    // The first entry is a stream cut to 100 bytes, and the second is 3000 bytes that are not Ogg.
    this->MakeArchive({{"CUT.OGG", good.substr(0, 100)}, {"JUNK.OGG", std::string(3000, 'j')}});
    for (const char* name : {"CUT.OGG", "JUNK.OGG"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(this->Start(name));
        EXPECT_EQ(this->channel_->LastError(), kSoundErrorOggOpen);
        EXPECT_FALSE(this->channel_->DecoderError().empty());
        EXPECT_TRUE(plat::TakePostedMessageBoxes().empty());
        // A failed open leaves nothing to replay, so a second start also fails and a second of
        // mixing is silent.
        EXPECT_FALSE(this->channel_->PlayFromStart());
        EXPECT_FALSE(this->Playing());
        EXPECT_TRUE(AllZero(this->Pump(kRate), 0));
    }
}

TYPED_TEST(OggChannelThreadedTest, PitchUnderASemitonePassesSamplesAndAboveShiftsThem) {
    const std::string stream = Voice(2.0);
    const std::vector<int16_t> expected = Samples(ReferenceDecode(stream, 16));
    this->MakeArchive({{"A.OGG", stream}});
    this->channel_->EnableEffects(true);
    // Under a semitone the effect leaves samples untouched, so the first second matches the
    // reference exactly.
    this->channel_->SetPitch(0.08f);  // 0.96 semitones
    ASSERT_TRUE(this->Start("A.OGG"));
    EXPECT_TRUE(SameSamples(this->Pump(kRate), 0, expected, 0, kRate));
    this->channel_->Stop();
    this->channel_->SetPitch(0.25f);  // 3 semitones
    ASSERT_TRUE(this->Start("A.OGG"));
    const std::vector<int16_t> shifted = this->Pump(kRate);
    EXPECT_FALSE(SameSamples(shifted, 0, expected, 0, kRate));
    // The shifter delays its output: the start is silent.
    EXPECT_TRUE(AllZero(std::vector<int16_t>(shifted.begin(), shifted.begin() + 512), 0));
}

// The pitch, speed and effect switches are changed from the main thread
// while the refill pass reads them for every block it decodes.
TYPED_TEST(OggChannelThreadedTest, PitchChangesWhileAVoicePlays) {
    // The loop spans the whole second, so the voice cannot end during the three seconds of
    // pumping.
    const std::string stream = Voice(1.0, {"SampleStart=0", "SampleEnd=44100"});
    this->MakeArchive({{"A.OGG", stream}});
    this->channel_->EnableEffects(true);
    ASSERT_TRUE(this->Start("A.OGG"));
    std::atomic<bool> done{false};
    // Pitch toggles on every pass, speed changes on every third pass, and effects switch on every
    // fifth pass, turning on at multiples of ten.
    std::thread player([&] {
        for (int i = 0; !done; ++i) {
            this->channel_->SetPitch(i % 2 ? 0.25f : 0.0f);
            this->channel_->SetSpeed(i % 3 ? 0.0f : 0.1f);
            if (i % 5 == 0) this->channel_->EnableEffects(i % 10 == 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const std::vector<int16_t> out = this->Pump(3 * kRate);
    // The flag is set and the thread joined before the checks, so no setter runs while the results
    // are read.
    done = true;
    player.join();
    EXPECT_TRUE(this->Playing());
    // The output must not be entirely silent.
    EXPECT_FALSE(AllZero(out, 0));
}

}  // namespace
