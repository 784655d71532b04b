// The extended library's background music by track (function 21) and the
// extra modes (function 22): the track table and its heard flags over real
// music channels, and the sub-commands of the extra modes with their
// results and the clean-up when a document code passes through.
#include <gtest/gtest.h>

#include <chrono>

#include "library_fixture.h"
#include "media/direct_sound.h"
#include "script/document_code.h"
#include "script/lib/func_exec.h"
#include "script/lib/func_sound.h"
#include "script/system_values.h"
#include "tests/screens/mix_peak.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/fake_settings.h"
#include "tests/tools/wave_writer.h"

namespace {

class FakeModes : public IScriptExtraModes {
public:
    bool CreateModeLayers() override {
        calls.push_back("create");
        return true;
    }
    void ReleaseModeLayers() override { calls.push_back("release"); }
    bool RunMode(int32_t n, SCRIPT_VALUE& result) override {
        calls.push_back("run " + std::to_string(n));
        if (n == 9) throw kDocEndProgram;
        if (n < 0 || n > 4) return false;
        result = SCRIPT_VALUE(n == 0 ? 2 : -1);
        return true;
    }
    void FadeOut() override { calls.push_back("fade"); }
    std::vector<std::string> calls;
};

class ModesDocument : public LibraryDocument {
public:
    IScriptExtraModes* ExtraModes() override { return withModes ? &modes : nullptr; }
    FakeModes modes;
    bool withModes = true;
};

TEST(ExtendedLibraryModes, SubCommandsRunTheScreensAndPushTheirResults) {
    ModesDocument doc;
    doc.RunSource(Call(29, 22, {0}) + Call(29, 22, {2, 0}) + Call(29, 22, {2, 5}) +
                  Call(29, 22, {2, 1}) + Call(29, 22, {3}) + Call(29, 22, {1}) + Call(29, 22, {7}) +
                  "end\n");
    EXPECT_EQ(doc.modes.calls,
              (std::vector<std::string>{"create", "run 0", "run 5", "run 1", "fade", "release"}));
    // Screen 5 pushes nothing; 0 and 1 push their results.
    ASSERT_EQ(doc.Stack().size(), 2u);
    EXPECT_EQ(doc.Stack()[0].integer, 2);
    EXPECT_EQ(doc.Stack()[1].integer, -1);
    EXPECT_TRUE(doc.errors.empty());
}

TEST(ExtendedLibraryModes, ADocumentCodeReleasesTheLayersAndGoesOn) {
    ModesDocument doc;
    // The code leaves the script at once: the fade after it never runs.
    doc.RunSource(Call(29, 22, {2, 9}) + Call(29, 22, {3}) + "end\n");
    EXPECT_EQ(doc.modes.calls, (std::vector<std::string>{"run 9", "release"}));

    // Without the system screens: reported, the stack balanced.
    ModesDocument bare;
    bare.withModes = false;
    bare.RunSource(Call(29, 22, {2, 1}) + "end\n");
    EXPECT_TRUE(bare.Stack().empty());
    EXPECT_GE(bare.ErrorsWith("extra modes are not available"), 1u);
}

class BgmThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectSound(false));
        ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
        WaveSpec wave;
        wave.samples = QuietPattern(44100, 2);
        wave.sampler = true;  // loops, as a game's music does
        wave.loopEnd = 44100;
        ArchiveWriter music;
        music.Add("KOWAI.WAV", WriteWave(wave));
        music.Add("OTHER.WAV", WriteWave(wave));
        ASSERT_TRUE(music.Save(doc.dir.File("music.arc")));
        settings.fileInfo.SetString("/GameFile/MusicArchive/File", doc.dir.File("music.arc"));
        doc.variables.byteFlags.assign(4100, 0);
        doc.variables.wordFlags.assign(16, 0);
        doc.RunSource(Call(15, 0, {1}) + "end\n");
        ASSERT_EQ(doc.sound.music.size(), 1u);
    }
    void TearDown() override {
        doc.sound.Release();
        ReleaseDirectSound();
    }
    void PlayBgm(const char* name) {
        doc.RunSource(std::string("push \"") + name + "\"\npush 21\nlib 29\nend\n");
    }
    bool Playing() { return doc.sound.music[0]->IsPlaying(); }

    FakeSettings settings;
    LibraryDocument doc;
};

TEST_F(BgmThreadedTest, TracksOfTheTableStartOnceAndAreMarkedHeard) {
    PlayBgm("KOWAI.WAV");  // the second name of the table, in upper case
    EXPECT_EQ(doc.variables.wordFlags[kWordFlagCurrentTrack], 2);
    EXPECT_EQ(doc.variables.byteFlags[kFlagMusicHeard + 1], 1);
    EXPECT_EQ(doc.variables.byteFlags[kFlagMusicRequested], 1);
    EXPECT_TRUE(Playing());

    // The same track again while it plays is not started again: a restart
    // would set the channel's volume from the settings and be heard.
    doc.sound.music[0]->SetVolume(-10000);
    PlayBgm("kowai.wav");
    EXPECT_EQ(MixPeak(), 0);
    doc.sound.music[0]->Stop(true);

    // A name not in the table: only the request flag; nothing starts and
    // the current track stays.
    doc.variables.byteFlags[kFlagMusicRequested] = 0;
    PlayBgm("other.wav");
    EXPECT_FALSE(Playing());
    EXPECT_EQ(doc.variables.wordFlags[kWordFlagCurrentTrack], 2);
    EXPECT_EQ(doc.variables.byteFlags[kFlagMusicRequested], 1);
    for (int i = 0; i < CFuncExec::kBgmTracks; ++i)
        EXPECT_EQ(doc.variables.byteFlags[kFlagMusicHeard + i], i == 1) << i;
    EXPECT_TRUE(doc.errors.empty());
}

// A replayed scene asks for the track it asked for before, which is still
// the current one: played again at once after the scene faded its music out,
// or after a straight play whose music the title stopped, it is heard again.
// Asked for while its fade out still runs (a loaded page asking for the
// track that the page left behind was fading), it is started again rather
// than left to the fade's end, which would stop it: mixed past where that
// end would have come, it still sounds.
TEST_F(BgmThreadedTest, TheCurrentTrackPlaysAgainOnceItsMusicEnded) {
    struct Case {
        const char* name;
        std::string end;  // how the first play's music ends
        bool askWhileFading;
    } cases[] = {
        {"faded out, as a scene ends", Call(15, 3, {10, 0}), false},
        {"stopped, as the title does", Call(15, 2, {0}), false},
        // 40 ticks: 0.6 s of the notified channel's fade.
        {"asked for while it fades out", Call(15, 3, {40, 0}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.variables.wordFlags[kWordFlagCurrentTrack] = 0;
        PlayBgm("kowai.wav");
        const int first = MixPeak();
        EXPECT_GT(first, 0);
        const auto fadeStart = std::chrono::steady_clock::now();
        doc.RunSource(c.end + "end\n");
        if (c.askWhileFading) {
            ASSERT_EQ(doc.sound.music[0]->GetFadeState(), 2u);
            PlayBgm("kowai.wav");
            while (std::chrono::steady_clock::now() - fadeStart < std::chrono::milliseconds(1500))
                MixPeak();
        } else {
            for (int i = 0; i < 200 && Playing(); ++i) MixPeak();
            ASSERT_FALSE(Playing());
            EXPECT_EQ(MixPeak(), 0);
            PlayBgm("kowai.wav");
        }
        // At the music volume again, not at the floor the fade left.
        EXPECT_TRUE(Playing());
        EXPECT_GT(MixPeak(), first / 2);
        EXPECT_EQ(doc.sound.music[0]->GetFadeState(), 0u);
        EXPECT_EQ(doc.variables.wordFlags[kWordFlagCurrentTrack], 2);
        doc.sound.music[0]->Stop(true);
    }
    EXPECT_TRUE(doc.errors.empty());
}

}  // namespace
