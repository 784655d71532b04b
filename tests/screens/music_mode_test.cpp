// The music room over real music channels (a mixer without output, pulled
// by the test): playing, stepping and stopping the heard tracks, the volume
// slider's law and the movie sound that follows it, the slider's digits,
// and a drag of the slider heard in the mixed samples and kept in the
// settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/direct_sound.h"
#include "mix_peak.h"
#include "mode_fixture.h"
#include "render/layer.h"
#include "render/sprite_layer.h"
#include "screens/music_mode.h"
#include "script/lib/func_sound.h"
#include "script/system_values.h"
#include "tests/tools/wave_writer.h"

namespace {

using namespace plat;

int32_t TrackX(int32_t i) {
    return 364 + 766 * (i % 2) + 360;
}
int32_t TrackY(int32_t i) {
    return 35 + 100 * (i / 2) + 47;
}
int32_t ButtonX(int32_t k) {
    return 478 + 144 * k + 68;
}
constexpr int32_t kButtonY = 941 + 45;

// These tests read the channels, flags and the room's record, never its
// pixels.
class MusicModeThreadedTest : public ModeScreenTest {
protected:
    MusicModeThreadedTest() : ModeScreenTest(true) {}
    void SetUp() override {
        ASSERT_TRUE(CreateDirectSound(false));
        WaveSpec wave;
        wave.samples = QuietPattern(44100);
        wave.sampler = true;
        wave.loopEnd = 44100;
        ArchiveWriter music;
        for (const char* name : {"AYAC_OP.WAV", "KOWAI.WAV", "JAZZ_OP.WAV", "AKANE.WAV"})
            music.Add(name, WriteWave(wave));
        ASSERT_TRUE(music.Save(h.dir.File("music.arc")));
        h.settings.fileInfo.SetString("/GameFile/MusicArchive/File", h.dir.File("music.arc"));
        h.settings.Set("/Config/Music/Volume", 100);
        h.settings.Set("/Config/Master/Volume", 100);
        Begin();
        CFuncMusic(*h.doc).CreateManager(1);
        ASSERT_EQ(h.doc->sound.music.size(), 1u);
        for (uint32_t i : {0u, 1u, 3u}) Flag(kFlagMusicHeard + i) = 1;
        h.doc->variables.wordFlags[kWordFlagCurrentTrack] = 2;  // track 1, not playing
    }
    void TearDown() override {
        ModeScreenTest::TearDown();
        h.doc->sound.Release();
    }
    IWaveManager& Channel() { return *h.doc->sound.music[0]; }
};

// The track list keeps only the looks the room can show while it is open:
// a heard track's first three, the disabled look of one not heard and the
// pressed look of the current track. The rows of looks that neither track
// of a row shows give their memory back (they read cleared); every track
// still shows its look.
TEST_F(ModeScreenTest, TheTrackListKeepsOnlyTheLooksItCanShow) {
    Begin();
    const bool heard[CMusicMode::kTracks] = {true, false, false, true};  // the rest not heard
    for (int32_t i = 0; i < CMusicMode::kTracks; ++i) Flag(kFlagMusicHeard + i) = heard[i];
    h.doc->variables.wordFlags[kWordFlagCurrentTrack] = 6;  // track 5, not heard
    Opened<CMusicMode> screen;
    screen.Create();
    std::vector<uint32_t> frame;
    OnceOpen(screen, [&](uint32_t t) {
        frame = h.Frame();
        Key(VK_ESCAPE, t + 100);
    });
    EXPECT_EQ(h.Run(screen).integer, -1);
    ASSERT_FALSE(frame.empty());
    auto* list = dynamic_cast<CSpriteLayer*>(screen.TrackList());
    ASSERT_NE(list, nullptr);
    ILayer* layer = list->GetLayer();
    // Per row of two tracks, whether each look (normal, pointed, pressed,
    // disabled) is kept.
    const bool kept[CMusicMode::kTracks / 2][4] = {
        {true, true, true, true},     // 0 heard, 1 not: a heard track's three, disabled
        {true, true, true, true},     // 2 not, 3 heard
        {false, false, true, true},   // 4 not, 5 not but current: pressed, disabled
        {false, false, false, true},  // 6 and 7 not heard: disabled only
        {false, false, false, true},  // 8, 9
        {false, false, false, true},  // 10, 11
        {false, false, false, true},  // 12, 13
        {false, false, false, true},  // 14, 15
        {false, false, false, true},  // 16, 17
    };
    for (int32_t r = 0; r < CMusicMode::kTracks / 2; ++r) {
        for (int32_t look = 0; look < 4; ++look) {
            const int32_t y = 94 * (4 * r + look) + 47;
            uint32_t pixel = 0;
            std::memcpy(&pixel, layer->GetPixelPtr(700, y), 4);
            EXPECT_EQ(pixel != 0, kept[r][look]) << "row " << r << ", look " << look;
        }
    }
    for (int32_t i = 0; i < CMusicMode::kTracks; ++i)
        EXPECT_EQ(h.Pixel(frame, TrackX(i), TrackY(i)) & 0xFFFFFF, 0x203040u) << i;
}

TEST_F(MusicModeThreadedTest, PlayStepAndStopTheHeardTracks) {
    struct Seen {
        int32_t current;
        bool playing;
        uint16_t word;
    };
    std::vector<Seen> seen;
    Opened<CMusicMode> screen;
    screen.Create();
    auto look = [&] {
        seen.push_back({screen.CurrentTrack(), Channel().IsPlaying(),
                        h.doc->variables.wordFlags[kWordFlagCurrentTrack]});
    };
    OnceOpen(screen, [&](uint32_t t) {
        look();                                      // the game's last track, silent
        ClickDesign(ButtonX(0), kButtonY, t + 100);  // play
        h.At(t + 400, look);
        ClickDesign(ButtonX(2), kButtonY, t + 500);  // next heard: track 3
        h.At(t + 800, look);
        ClickDesign(ButtonX(1), kButtonY, t + 900);  // previous heard: track 1
        h.At(t + 1200, look);
        ClickDesign(TrackX(2), TrackY(2), t + 1300);  // not heard: nothing
        h.At(t + 1600, look);
        ClickDesign(ButtonX(3), kButtonY, t + 1700);  // stop; the track stays current
        h.At(t + 2000, look);
        ClickDesign(ButtonX(0), kButtonY, t + 2100);  // play starts it again
        h.At(t + 2400, look);
        ClickDesign(TrackX(0), TrackY(0), t + 2500);  // a heard track by its row
        h.At(t + 2800, look);
        Key(VK_ESCAPE, t + 2900);
    });
    EXPECT_EQ(h.Run(screen).integer, -1);
    Settle();
    ASSERT_EQ(seen.size(), 8u);
    const Seen expected[] = {{1, false, 2}, {1, true, 2},  {3, true, 4}, {1, true, 2},
                             {1, true, 2},  {1, false, 2}, {1, true, 2}, {0, true, 1}};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].current, expected[i].current);
        EXPECT_EQ(seen[i].playing, expected[i].playing);
        EXPECT_EQ(seen[i].word, expected[i].word);
    }
    // Playing through the room marks the track heard and the request made.
    EXPECT_EQ(Flag(kFlagMusicRequested), 1);
}

TEST_F(MusicModeThreadedTest, TheSliderLawAndTheMovieSoundThatFollowsIt) {
    MOVIE_VOLUME* holder = CScreenManager::GetInstance()->GetMovieVolume();
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(h.doc->moviePlayer);
    struct Case {
        const char* name;
        float v, master;
        int musicOn, soundOn;
        int32_t channel, movie;
        const char* digits;
    } cases[] = {
        {"far left is quiet, not silent", 0.0f, 1.0f, 1, 1, -5000, -4000, "0%"},
        {"full", 1.0f, 1.0f, 1, 1, 0, 0, "100%"},
        {"half of half", 0.5f, 0.5f, 1, 1, -3750, -3000, "50%"},
        // 0.65f x -5000.0 is -3249.99..., truncated to -3249.
        {"sixty-five", 0.65f, 1.0f, 1, 1, -1751, -1400, "65%"},
        {"five", 0.05f, 1.0f, 1, 1, -4750, -3800, "5%"},
        {"music off", 0.8f, 1.0f, 0, 1, -10000, -8000, ""},
        {"all sound off, music on", 0.8f, 1.0f, 1, 0, -10000, -8000, "80%"},
    };
    CMusicMode screen;
    screen.Create();
    LoadExtraConfig(screen);
    holder->active = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.masterVolume = c.master;
        screen.musicEnable = c.musicOn;
        screen.soundEnable = c.soundOn;
        screen.ApplyMusicVolume(c.v);
        EXPECT_EQ(Channel().Wave()->Buffer()->GetVolume(), c.channel);
        EXPECT_EQ(h.doc->moviePlayer->Stream(0)->GetVolume(), c.movie);
        EXPECT_EQ(h.doc->moviePlayer->Stream(1)->GetVolume(), c.movie);
        screen.DrawSlider(0, false);
        // The knob and digits show while the music switch is on.
        EXPECT_EQ(screen.DrawnDigits(), c.musicOn ? c.digits : "");
    }
    // Without a movie following the music, the movie sound is left alone.
    holder->active = 0;
    screen.musicEnable = screen.soundEnable = 1;
    screen.ApplyMusicVolume(1.0f);
    EXPECT_EQ(h.doc->moviePlayer->Stream(0)->GetVolume(), -8000);
}

TEST_F(MusicModeThreadedTest, DraggingTheSliderIsHeardAndKept) {
    int loud = 0, quiet = 0;
    Opened<CMusicMode> screen;
    screen.Create();
    // The knob's centre at 100 %: 1087 + 504 + 20.
    constexpr int32_t kKnobX = 1611, kKnobY = 985;
    OnceOpen(screen, [&](uint32_t t) {
        ClickDesign(TrackX(3), TrackY(3), t + 100);
        h.At(t + 400, [&] { loud = MixPeak(); });
        MoveDesign(kKnobX, kKnobY, t + 500);
        ButtonDesign(kKnobX, kKnobY, true, t + 550);
        MoveDesign(1300, kKnobY, t + 650);
        MoveDesign(1000, kKnobY, t + 750);  // past the left end
        ButtonDesign(1000, kKnobY, false, t + 900);
        h.At(t + 1200, [&] { quiet = MixPeak(); });
        Key(VK_ESCAPE, t + 1300);
    });
    EXPECT_EQ(h.Run(screen).integer, -1);
    Settle();
    // -5000 is a hundredth of the amplitude; the pattern peaks near 2000.
    EXPECT_GT(loud, 1000);
    EXPECT_LT(quiet, loud / 20);
    EXPECT_EQ(h.settings.Get("/Config/Music/Volume", -1), 0);
    EXPECT_EQ(Channel().Wave()->Buffer()->GetVolume(), -5000);
}

}  // namespace
