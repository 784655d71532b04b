// The channel managers over real channels and archives.
#include <gtest/gtest.h>

#include "core/broken_file_text.h"
#include "media/direct_sound.h"
#include "media/wave_manager.h"
#include "tests/media/ogg_fixture.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/message_boxes.h"
#include "tests/tools/wave_writer.h"

namespace {

class WaveManagerThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectSound(false));
        ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
        WaveSpec wave;
        wave.samples = QuietPattern(44100, 3);
        ArchiveWriter music;
        music.Add("SE.WAV", WriteWave(wave));
        ASSERT_TRUE(music.Save(dir.File("effect.arc")));
        ArchiveWriter voices;
        voices.Add("A.OGG", WriteOggVorbis(SineSamples(330, 44100, 1, 44100, 0.05), {}));
        voices.Add("BAD.OGG", std::string(3000, 'j'));
        ASSERT_TRUE(voices.Save(dir.File("voice.arc")));
        pcm.CreateWave(dir.File("effect.arc").c_str(), true);
        ASSERT_TRUE(pcm.CreateBuffer(PcmFormat(2, 16), 1 << 20));
        ogg.CreateWave(dir.File("voice.arc").c_str(), true);
        ASSERT_TRUE(ogg.CreateBuffer(PcmFormat(1, 16), 0));
    }
    void TearDown() override {
        pcm.Release();
        ogg.Release();
        ReleaseDirectSound();
    }

    TempDir dir;
    CWavePcmManager pcm;
    CWaveOggManager ogg;
};

TEST_F(WaveManagerThreadedTest, PrepareThenPlayPreparedAndPauseResume) {
    pcm.Prepare("SE.WAV");
    EXPECT_FALSE(pcm.IsPlaying());
    pcm.PlayPrepared();
    EXPECT_TRUE(pcm.IsPlaying());
    pcm.Pause();
    EXPECT_TRUE(pcm.IsPaused());
    EXPECT_FALSE(pcm.IsPlaying());
    pcm.Resume();
    EXPECT_FALSE(pcm.IsPaused());
    EXPECT_TRUE(pcm.IsPlaying());
    pcm.Stop(true);
    // Pause on a stopped channel leaves the flag clear; Resume then does nothing.
    pcm.Pause();
    EXPECT_FALSE(pcm.IsPaused());
    pcm.Resume();
    EXPECT_FALSE(pcm.IsPlaying());
    // A voice manager neither prepares nor plays a prepared voice.
    ogg.Prepare("A.OGG");
    ogg.PlayPrepared();
    EXPECT_FALSE(ogg.IsPlaying());
    ogg.Play("A.OGG");
    EXPECT_TRUE(ogg.IsPlaying());
}

TEST_F(WaveManagerThreadedTest, ReservationsAndMissingNames) {
    pcm.PlayPending();  // nothing reserved: nothing happens
    EXPECT_FALSE(pcm.IsPlaying());
    pcm.Reserve("SE.WAV");
    // A fade clears the reservation even when it cannot start.
    pcm.FadeTo(10, -5000, true);
    EXPECT_FALSE(pcm.HasPending());
    pcm.Reserve("SE.WAV");
    pcm.PlayPending();
    EXPECT_TRUE(pcm.IsPlaying());
    EXPECT_FALSE(pcm.HasPending());
    // A name no archive holds is logged; the channel stops and stays usable.
    testing::internal::CaptureStderr();
    pcm.Play("NONE.WAV");
    ogg.Play("NONE.OGG");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("NONE.WAV"), std::string::npos) << log;
    EXPECT_NE(log.find("NONE.OGG"), std::string::npos) << log;
    EXPECT_FALSE(pcm.IsPlaying());
    EXPECT_TRUE(pcm.HasEntry("SE.WAV"));
    pcm.Play("SE.WAV");
    EXPECT_TRUE(pcm.IsPlaying());
}

// A broken voice is told once, naming the file, however often it is asked
// for; the channel plays the next voice as before.
TEST_F(WaveManagerThreadedTest, ABrokenVoiceIsToldOnce) {
    MessageBoxes boxes;
    for (int i = 0; i < 3; ++i) {
        ogg.Play("BAD.OGG");
        EXPECT_FALSE(ogg.IsPlaying());
    }
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              "音声ファイルが壊れているため再生できません\nBAD.OGG\n"
              "return error [ ogg_sync_pageout() ]");
    EXPECT_TRUE(plat::TakePostedMessageBoxes().empty());
    ogg.Play("A.OGG");
    EXPECT_TRUE(ogg.IsPlaying());
}

// In the player's language.
TEST_F(WaveManagerThreadedTest, ABrokenVoiceIsToldInThePlayersLanguage) {
    MessageBoxes boxes;
    SetPlayerLanguage(1);
    ogg.Play("BAD.OGG");
    SetPlayerLanguage(3);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              "语音文件已损坏，无法播放\nBAD.OGG\n"
              "return error [ ogg_sync_pageout() ]");
}

TEST(WaveManagerTest, AMissingArchiveIsLoggedNotThrown) {
    ASSERT_TRUE(CreateDirectSound(false));
    ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
    {
        CWaveOggManager voices;
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(voices.CreateWave("no-such-voice.arc", true));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("no-such-voice.arc"),
                  std::string::npos);
        // Kept for the caller to tell, since it was asked to be reported.
        EXPECT_EQ(
            voices.UnopenedArchiveMessage(),
            "ファイルが見つかりません\nno-such-voice.arc\n指定されたファイルが見つかりません。");
        voices.CreateBuffer(PcmFormat(1, 16), 0);
        voices.Play("A.OGG");
        EXPECT_FALSE(voices.IsPlaying());
        CWaveOggManager quiet;
        testing::internal::CaptureStderr();
        quiet.CreateWave("no-such-voice.arc", false);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(quiet.UnopenedArchiveMessage().IsEmpty());
    }
    ReleaseDirectSound();
}

}  // namespace
