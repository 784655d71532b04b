// The four sound libraries over real channels: a mixer without output, the
// sound work memory and archives written by our own writers.
#include <gtest/gtest.h>

#include "library_fixture.h"
#include "media/direct_sound.h"
#include "script/lib/func_sound.h"
#include "script/system_values.h"
#include "tests/tools/fake_settings.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/ogg_writer.h"
#include "tests/tools/wave_writer.h"

namespace {

constexpr int kMusic = 15, kEffect = 16, kHEffect = 17, kVoice = 18;

class SoundLibraryThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectSound(false));
        ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
        WaveSpec wave;
        wave.samples = QuietPattern(3 * 44100, 1);
        ArchiveWriter music;
        music.Add("BGM01.WAV", WriteWave(wave));
        ASSERT_TRUE(music.Save(doc.dir.File("music.arc")));
        ArchiveWriter voices;
        voices.Add("A0001.OGG", WriteOggVorbis(SineSamples(330, 44100, 1, 44100, 0.05), {}));
        voices.Add("B0001.OGG", WriteOggVorbis(SineSamples(440, 44100, 1, 44100, 0.05), {}));
        ASSERT_TRUE(voices.Save(doc.dir.File("voice.arc")));
        settings.fileInfo.SetString("/GameFile/MusicArchive/File", doc.dir.File("music.arc"));
        settings.fileInfo.SetString("/GameFile/EffectArchive/File", doc.dir.File("music.arc"));
        settings.fileInfo.SetString("/GameFile/VoiceArchive/File", doc.dir.File("voice.arc"));
    }
    void TearDown() override {
        doc.sound.Release();
        ReleaseDirectSound();
    }
    // Runs the calls, then pushes nothing more: what is left on the stack
    // is what the calls pushed.
    void Run(const std::string& calls) { doc.RunSource(calls + "end\n"); }
    std::vector<int32_t> Results() {
        std::vector<int32_t> v;
        for (const SCRIPT_VALUE& s : doc.Stack()) v.push_back(s.integer);
        return v;
    }
    bool Playing(std::vector<std::unique_ptr<IWaveManager>>& list, size_t i) {
        return list.at(i)->IsPlaying();
    }

    FakeSettings settings;
    LibraryDocument doc;
};

TEST_F(SoundLibraryThreadedTest, VolumesFollowTheSettings) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> config;
        int library;
        int32_t volume;
    };
    const Case cases[] = {
        {"music at full", {}, kMusic, 0},
        {"music 50 % of master 50 %",
         {{"/Config/Music/Volume", 50}, {"/Config/Master/Volume", 50}},
         kMusic,
         -3750},
        {"music switched off", {{"/Config/Music/Enable", 0}}, kMusic, -10000},
        {"all sound switched off", {{"/Config/Sound/Enable", 0}}, kEffect, -10000},
        {"effects at 20 %", {{"/Config/Effect/Volume", 20}}, kEffect, -4000},
        {"H effects by their own volume", {{"/Config/HEffect/Volume", 50}}, kHEffect, -2500},
        {"voice 50 % of master 50 %",
         {{"/Config/Voice/Volume", 50}, {"/Config/Master/Volume", 50}},
         kVoice,
         -3375},
        {"the speaker at 50 %", {{"/Config/CharVoice/00/Volume", 50}}, kVoice, -2250},
        {"the speaker switched off", {{"/Config/CharVoice/00/Enable", 0}}, kVoice, -10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSettings fresh;
        for (const char* key :
             {"/Config/Master/Volume", "/Config/Music/Volume", "/Config/Effect/Volume",
              "/Config/Voice/Volume", "/Config/CharVoice/00/Volume"})
            fresh.Set(key, 100);
        for (const auto& [key, value] : c.config) fresh.Set(key, value);
        doc.sound.voiceNames[0] = "A0001.OGG";
        CFuncMusic music(doc);
        CFuncEffect effect(doc);
        CFuncHEffect hEffect(doc);
        CFuncVoice voice(doc);
        IFuncMusic* library = c.library == kMusic     ? static_cast<IFuncMusic*>(&music)
                              : c.library == kEffect  ? static_cast<IFuncMusic*>(&effect)
                              : c.library == kHEffect ? static_cast<IFuncMusic*>(&hEffect)
                                                      : static_cast<IFuncMusic*>(&voice);
        EXPECT_EQ(library->GetVolume(0), c.volume);
    }
}

TEST_F(SoundLibraryThreadedTest, SubCommandsPlayStopReserveAndFade) {
    Run(Call(kMusic, 0, {2}));
    ASSERT_EQ(doc.sound.music.size(), 2u);
    // Play, playing?, stop, playing?
    Run("push 1\npush \"BGM01.WAV\"\npush 1\nlib 15\n" + Call(kMusic, 7, {1}));
    EXPECT_EQ(Results(), std::vector<int32_t>{1});
    doc.Stack().clear();
    Run(Call(kMusic, 2, {1}) + Call(kMusic, 7, {1}));
    EXPECT_EQ(Results(), std::vector<int32_t>{0});
    doc.Stack().clear();

    // Reserve, then play the reserved file: the reservation is used up.
    Run("push 0\npush \"BGM01.WAV\"\npush 5\nlib 15\n" + Call(kMusic, 8, {0}));
    EXPECT_EQ(Results(), std::vector<int32_t>{1});
    doc.Stack().clear();
    Run(Call(kMusic, 6, {0}) + Call(kMusic, 7, {0}) + Call(kMusic, 8, {0}));
    EXPECT_EQ(Results(), (std::vector<int32_t>{1, 0}));
    doc.Stack().clear();

    // A fade-out drops a reservation made meanwhile and fades toward -5000.
    Run("push 0\npush \"BGM01.WAV\"\npush 5\nlib 15\n" + Call(kMusic, 3, {100, 0}));
    EXPECT_FALSE(doc.sound.music[0]->HasPending());
    EXPECT_EQ(doc.sound.music[0]->GetFadeState(), 2u);

    // Fading in the reserved file on a channel: it starts at -5000 and rises
    // from there, one step per tick.
    Run("push 1\npush \"BGM01.WAV\"\npush 5\nlib 15\n" + Call(kMusic, 4, {100, 1}));
    EXPECT_TRUE(Playing(doc.sound.music, 1));
    EXPECT_EQ(doc.sound.music[1]->GetFadeState(), 1u);
    EXPECT_LT(doc.sound.music[1]->Wave()->Buffer()->GetVolume(), -4500);
    EXPECT_TRUE(doc.errors.empty()) << doc.errors.front();
}

TEST_F(SoundLibraryThreadedTest, UnknownChannelsAreReportedWithTheStackBalanced) {
    Run(Call(kMusic, 0, {1}) + Call(kMusic, 7, {5}) + Call(kMusic, 8, {-1}) + Call(kMusic, 2, {3}) +
        Call(kVoice, 7, {0}));
    EXPECT_EQ(Results(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(doc.ErrorsWith("Music channel 5 does not exist"), 1u);
    EXPECT_EQ(doc.ErrorsWith("Music channel -1 does not exist"), 1u);
    EXPECT_EQ(doc.ErrorsWith("Music channel 3 does not exist"), 1u);
    EXPECT_EQ(doc.ErrorsWith("Voice channel 0 does not exist"), 1u);
}

TEST_F(SoundLibraryThreadedTest, ChannelCountIsBoundedAndReported) {
    // A script asking for more channels than a library keeps gets the ones
    // there is room for and an error, not memory exhausted.
    Run(Call(kEffect, 0, {250}) + Call(kEffect, 0, {1000000}) + Call(kEffect, 0, {1}));
    EXPECT_EQ(doc.sound.effect.size(), 256u);
    EXPECT_EQ(doc.ErrorsWith("Sound effect channels: 1000000 more asked for, 256 kept at most"),
              1u);
    EXPECT_EQ(doc.ErrorsWith("Sound effect channels: 1 more asked for"), 1u);
}

TEST_F(SoundLibraryThreadedTest, VoicesPlayForTheirSpeakerAndAreRemembered) {
    Run(Call(kVoice, 0, {1}));
    Run("push 0\npush \"A0001.OGG\"\npush 1\nlib 18\n" + Call(kVoice, 7, {0}));
    EXPECT_EQ(Results(), std::vector<int32_t>{1});
    EXPECT_EQ(doc.sound.voiceNames[0].Str(), "A0001.OGG");
    doc.Stack().clear();
    // A speaker whose voice is off is not started; the name stays.
    settings.Set("/Config/CharVoice/01/Enable", 0);
    Run(Call(kVoice, 2, {0}) + "push 0\npush \"B0001.OGG\"\npush 1\nlib 18\n" +
        Call(kVoice, 7, {0}));
    EXPECT_EQ(Results(), std::vector<int32_t>{0});
    EXPECT_TRUE(doc.sound.voiceNames[0].IsEmpty());
    doc.Stack().clear();
    // A name that no archive holds plays nothing and ends nothing.
    Run("push 0\npush \"A9999.OGG\"\npush 1\nlib 18\n" + Call(kVoice, 7, {0}));
    EXPECT_EQ(Results(), std::vector<int32_t>{0});
    EXPECT_TRUE(doc.errors.empty()) << doc.errors.front();
}

TEST_F(SoundLibraryThreadedTest, ReservedVoicesGoToTheBacklog) {
    Run(Call(kVoice, 0, {1}));
    doc.Manager().log.Append(2);
    auto flags = [&](uint32_t bits) {
        doc.variables.systemValues[kSysFlags] = SCRIPT_VALUE(static_cast<int32_t>(bits));
    };
    flags(kSysFlagRecord | kSysFlagRecordCode);
    Run("push 0\npush \"A0001.OGG\"\npush 5\nlib 18\n");
    ASSERT_NE(doc.Manager().log.Current(), nullptr);
    EXPECT_EQ(doc.Manager().log.Current()->hasVoice, 1);
    EXPECT_EQ(doc.Manager().log.Current()->voiceFile.Str(), "A0001.OGG");
    flags(kSysFlagBacklogMode);
    Run("push 0\npush \"B0001.OGG\"\npush 5\nlib 18\n");
    EXPECT_EQ(doc.Manager().collectedVoices.size(), 1u);
    EXPECT_EQ(doc.sound.voice[0]->GetPendingName().Str(), "B0001.OGG");
    // Playing the reservation keeps it (the voice library's rule).
    Run(Call(kVoice, 6, {0}));
    EXPECT_TRUE(doc.sound.voice[0]->IsPlaying());
    EXPECT_TRUE(doc.sound.voice[0]->HasPending());
}

}  // namespace

namespace {

// An archive of a sound kind that cannot be opened is told once, in one
// box that keeps the engine's words and names the file and why, when the
// kind's "Error" setting is 1 (as it is when absent); with 0 nothing is
// shown. The channels are made all the same.
TEST_F(SoundLibraryThreadedTest, AMissingArchiveIsToldAsItsErrorSettingSays) {
    const std::string missing = doc.dir.File("no-voice.arc");
    settings.fileInfo.SetString("/GameFile/VoiceArchive/File", missing);
    settings.fileInfo.SetString("/GameFile/EffectArchive/File", doc.dir.File("no-effect.arc"));
    settings.Set("/Config/Effect/Error", 0);
    settings.Set("/Config/HEffect/Error", 0);
    Run(Call(kVoice, 0, {2}) + Call(kVoice, 0, {1}) + Call(kEffect, 0, {2}) +
        Call(kHEffect, 0, {1}));
    EXPECT_EQ(doc.sound.voice.size(), 3u);
    EXPECT_EQ(doc.sound.effect.size(), 2u);
    EXPECT_TRUE(doc.errors.empty());
    ASSERT_EQ(doc.boxes.size(), 1u);
    EXPECT_EQ(doc.boxes[0], "Failed to create the Sound Archive File\nファイルが見つかりません\n" +
                                missing + "\n指定されたファイルが見つかりません。");
}

}  // namespace
