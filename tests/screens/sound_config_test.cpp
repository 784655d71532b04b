// The sound settings screen: its volume laws by a table of cases, the
// controls' geometry and arrow-key neighbours, and the screen itself on the
// real document over real channels (a mixer without output, pulled by the
// test): sliders heard in the mixed samples, samples that play while a
// slider is dragged and stop on release, switches that silence a group, the
// wheel and the arrows, restore, and the settings written on every way out.
#include "screens/sound_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "app/screen_manager.h"
#include "core/xml.h"
#include "media/direct_sound.h"
#include "media/movie_player.h"
#include "mix_peak.h"
#include "screens/sound_volume.h"
#include "script/lib/func_sound.h"
#include "tests/tools/wave_writer.h"
#include "tests/ui/screen_harness.h"

namespace {

using namespace sound_page;

CONFIG_STATE Record(float master, float music, float effect, float voice) {
    CONFIG_STATE s{};
    s.ResetSoundDefaults();
    s.masterVolume = master;
    s.musicVolume = music;
    s.effectVolume = effect;
    s.voiceVolume = voice;
    for (float& character : s.charVoiceVolume) character = 1.0f;
    return s;
}

TEST(SoundSettingsLaw, ChannelLevelsFollowTheSwitchesAndVolumesInSinglePrecision) {
    struct Case {
        const char* name;
        CONFIG_STATE state;
        int32_t music, effect, voice, character3;
    };
    std::vector<Case> cases;
    cases.push_back({"full", Record(1, 1, 1, 1), 0, 0, 0, 0});
    cases.push_back(
        {"sliders at 0 are quiet, not silent", Record(1, 0, 0, 0), -5000, -5000, -4500, -4500});
    cases.push_back({"master at 0", Record(0, 1, 1, 1), -5000, -5000, -4500, -4500});
    // 0.65f x -5000.0f rounds to -3250.0f in single precision.
    cases.push_back({"sixty-five", Record(1, 0.65f, 0.65f, 1), -1750, -1750, 0, 0});
    // -4500 x 0.75 x 0.5 = -1687.5, truncated toward zero.
    cases.push_back(
        {"half of three quarters", Record(0.75f, 0.5f, 0.5f, 0.5f), -3125, -3125, -2813, -2813});
    {
        CONFIG_STATE s = Record(1, 1, 1, 1);
        s.charVoiceVolume[0] = 0.5f;
        s.charVoiceVolume[3] = 0.2f;
        // The voices as a group take the first character's volume.
        cases.push_back({"characters' own volumes", s, 0, 0, -2250, -3600});
    }
    {
        CONFIG_STATE s = Record(1, 1, 1, 1);
        s.musicEnable = 0;
        s.charVoiceEnable[3] = 0;
        cases.push_back({"music and one character off", s, -10000, 0, 0, -10000});
    }
    {
        CONFIG_STATE s = Record(1, 1, 1, 1);
        s.soundEnable = 0;
        cases.push_back({"all sound off", s, -10000, -10000, -10000, -10000});
    }
    {
        CONFIG_STATE s = Record(1, 1, 1, 1);
        s.effectEnable = 0;
        s.voiceEnable = 0;
        cases.push_back({"effects and voices off", s, 0, -10000, -10000, -10000});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsMusicLevel(c.state), c.music);
        EXPECT_EQ(SettingsEffectLevel(c.state), c.effect);
        EXPECT_EQ(SettingsVoiceLevel(c.state, -1), c.voice);
        EXPECT_EQ(SettingsVoiceLevel(c.state, 3), c.character3);
    }
}

TEST(SoundSettingsControls, PointerMappingSlidersAndWheel) {
    const HotSpotList spots = MakeHotSpots();
    struct Hit {
        int32_t x, y, scroll, id;
    } hits[] = {
        {600, 160, 0, kAllSwitch},
        {1300, 180, 0, kBgmSlider},
        {200, 650, 0, kCharSlider + 0},
        {800, 650, 0, kCharSlider + 1},
        {200, 650, 100, -1},
        {200, 450, 100, kCharSlider + 0},
        {1530, 500, 353, kScrollTrack},
        {1700, 950, 200, kLeave},
        {400, 1000, 0, -1},  // below the content window
        {500, 1630, 353, -1},
        {100, 930, 353, kCharSlider + 14},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(ControlAt(spots, h.x, h.y, h.scroll), h.id)
            << h.x << "," << h.y << "@" << h.scroll;

    EXPECT_FLOAT_EQ(GroupSliderValue(kGroupAll, 64), 0.0f);
    EXPECT_FLOAT_EQ(GroupSliderValue(kGroupAll, 64 + 252), 0.5f);
    EXPECT_FLOAT_EQ(GroupSliderValue(kGroupBgm, 2000), 1.0f);
    EXPECT_FLOAT_EQ(GroupSliderValue(kGroupVoice, 0), 0.0f);
    EXPECT_FLOAT_EQ(CharSliderValue(1, 720 + 56 + 130), 0.5f);
    EXPECT_FLOAT_EQ(CharSliderValue(2, 56 + 260), 1.0f);

    EXPECT_EQ(WheelScroll(10, 1), 0);
    EXPECT_EQ(WheelScroll(0, 1), 0);
    EXPECT_EQ(WheelScroll(340, -1), kScrollMax);
    EXPECT_EQ(WheelScroll(100, -2), 140);

    EXPECT_EQ(HelpText(kBgmSlider).Str(), "BGMの音量調整");
    EXPECT_EQ(HelpText(kCharSwitch + 0).Str(), "「真琴」音声の「ON/OFF」設定");
    EXPECT_EQ(HelpText(kCharSlider + 13).Str(), "「その他女」音声の音量調整");
}

TEST(SoundSettingsControls, ArrowKeysPassOverSlidersThatAreOff) {
    CONFIG_STATE on{};
    on.ResetSoundDefaults();
    CONFIG_STATE off = on;
    off.musicEnable = 0;
    off.charVoiceEnable[2] = 0;
    struct Case {
        int32_t from;
        Direction d;
        bool musicOff;
        int32_t to;
    } cases[] = {
        {-1, kUp, false, kLeave},
        {kAllSwitch, kRight, false, kBgmSlider},
        {kAllSwitch, kRight, true, kBgmSwitch},  // the BGM slider is off
        {kBgmSwitch, kLeft, true, kAllSwitch},
        {kBgmSwitch, kRight, false, kScrollUp},
        {kSeSlider, kUp, false, kAllSlider},
        {kVoiceSwitch, kUp, true, kBgmSwitch},
        {kSeSlider, kDown, false, kClickStop},
        {kClickStop, kDown, false, kCharSwitch + 0},
        {kCharSwitch + 0, kDown, false, kCharSwitch + 2},
        {kCharSlider + 0, kDown, false, kCharSlider + 2},
        {kCharSlider + 0, kDown, true, kCharSwitch + 2},  // character 2 is off
        {kCharSwitch + 2, kLeft, true, kLeave},           // only its slider, off, on the left
        {kCharSwitch + 2, kLeft, false, kCharSlider + 2},
        {kCharSwitch + 13, kDown, false, kCharSwitch + 14},
        {kCharSwitch + 14, kRight, false, kScrollDown},
        {kCharSwitch + 14, kDown, false, kCharSwitch + 14},
        {kLeave, kUp, false, kRestore},
        {kScrollUp, kRight, false, kTabSystem},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Neighbour(c.from, c.d, c.musicOff ? off : on), c.to)
            << std::hex << c.from << " " << c.d << " " << c.musicOff;
}

// ---- the screen ---------------------------------------------------------------

// Window pixels (the design screen at half size) of a design point.
constexpr int W(int design) {
    return design / 2;
}
// The knob's centre of a group slider at a volume (design pixels).
int KnobX(int32_t group, float volume) {
    const int left = group == kGroupAll || group == kGroupSe ? 44 : 770;
    return left + static_cast<int>(volume * 504) + 20;
}

class SoundConfigThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectSound(false));
        WaveSpec wave;
        wave.samples = QuietPattern(44100);
        wave.sampler = true;
        wave.loopEnd = 44100;
        ArchiveWriter music, effects;
        for (const char* name : {"JAZZ_OP2.WAV", "TRACK.WAV"}) music.Add(name, WriteWave(wave));
        effects.Add("TRURURU.WAV", WriteWave(wave));
        effects.Add("SES_001.WAV", WriteWave(wave));
        ASSERT_TRUE(music.Save(h.dir.File("music.arc")));
        ASSERT_TRUE(effects.Save(h.dir.File("effect.arc")));
        ASSERT_TRUE(ArchiveWriter().Save(h.dir.File("voice.arc")));
        h.settings.fileInfo.SetString("/GameFile/VoiceArchive/File", h.dir.File("voice.arc"));
        h.settings.fileInfo.SetString("/GameFile/MusicArchive/File", h.dir.File("music.arc"));
        h.settings.fileInfo.SetString("/GameFile/EffectArchive/File", h.dir.File("effect.arc"));
        for (const char* key :
             {"/Config/Music/Volume", "/Config/Master/Volume", "/Config/Effect/Volume"})
            h.settings.Set(key, 100);
        h.settings.Set("/Config/TopPage", 0);
        // These tests read volumes, files and the page's record, never its
        // pixels: plain pictures of the sheets' sizes stand for the drawn ones.
        for (const char* sheet :
             {"MESSAGE_P.AKB", "SETTING_P.AKB", "SOUNDCOVER_P.AKB", "SETTING_BG.AKB"})
            h.AddLayer(sheet, PlainSheet(sheet));
        h.Start();
        // Made once the document has its archives, as the program does.
        screen = std::make_unique<CSoundConfig>();
        ASSERT_EQ(screen->AcquireSharedParts(), 1);
        CFuncMusic(*h.doc).CreateManager(1);
        CFuncEffect(*h.doc).CreateManager(3);
        CFuncVoice(*h.doc).CreateManager(1);
        ASSERT_EQ(h.doc->sound.music.size(), 1u);
    }
    void TearDown() override {
        for (int i = 0; i < 100; ++i) h.PumpOnce();
        h.doc->sound.Release();
    }
    IWaveManager& Music() { return *h.doc->sound.music[0]; }
    int32_t MusicLevel() { return Music().Wave()->Buffer()->GetVolume(); }
    // Config.xml as the page wrote it to its file, read back.
    int Stored(const char* key) {
        CXMLDocument reread(h.dir.File("config.xml"));
        EXPECT_EQ(reread.Load(), 1);
        return reread.GetInt(key, -1);
    }
    void ClickAt(int x, int y, uint32_t time) {
        h.MouseMove(W(x), W(y), time);
        h.Click(W(x), W(y), time + 50, 1, 60);
    }
    // Presses at (x, y), moves to x2 in steps and lets go at `release`.
    void Drag(int x, int y, int x2, uint32_t time, uint32_t release) {
        h.MouseMove(W(x), W(y), time);
        h.MouseButton(W(x), W(y), time + 50, true);
        for (uint32_t k = 1; k <= 4; ++k) {
            const int xk = x + (x2 - x) * static_cast<int>(k) / 4;
            h.MouseMove(W(xk), W(y), time + 50 + 50 * k);
        }
        h.MouseButton(W(x2), W(y), release, false);
    }
    void Escape(uint32_t time) {
        h.KeyDown(plat::VK_ESCAPE, time);
        h.KeyUp(plat::VK_ESCAPE, time + 60);
    }

    ScreenHarness h;
    std::unique_ptr<CSoundConfig> screen;
};

TEST_F(SoundConfigThreadedTest, TheBgmSliderChangesThePlayingMusicAtOnceAndIsKept) {
    CFuncMusic(*h.doc).Play("TRACK.WAV", 0, 1);
    int loud = 0, quiet = 0;
    bool sampleDuringDrag = true;
    const uint32_t t = h.now + 800;
    h.At(t, [&] { loud = MixPeak(); });
    Drag(KnobX(kGroupBgm, 1.0f), 183, 700, t + 100, t + 800);
    h.At(t + 600, [&] { sampleDuringDrag = screen->sampleStarted; });
    h.At(t + 1000, [&] { quiet = MixPeak(); });
    Escape(t + 1100);
    h.limit = h.now + 10000;
    EXPECT_EQ(h.Run(*screen).integer, -1);
    // -5000 is a hundredth of the amplitude; the pattern peaks near 2000.
    EXPECT_GT(loud, 1000);
    EXPECT_LT(quiet, loud / 20);
    // The music was playing: no sample, and the track plays on.
    EXPECT_FALSE(sampleDuringDrag);
    EXPECT_TRUE(Music().IsPlaying());
    EXPECT_EQ(MusicLevel(), -5000);
    EXPECT_EQ(Stored("/Config/Music/Volume"), 0);
    EXPECT_EQ(Stored("/Config/TopPage"), 1);
}

TEST_F(SoundConfigThreadedTest, WithNoMusicTheSamplePlaysWhileDraggingAndStopsOnRelease) {
    bool playingDuringDrag = false;
    int peakDuringDrag = 0;
    const uint32_t t = h.now + 800;
    Drag(KnobX(kGroupBgm, 1.0f), 183, KnobX(kGroupBgm, 0.5f), t, t + 800);
    h.At(t + 500, [&] {
        playingDuringDrag = Music().IsPlaying() && screen->sampleStarted;
        peakDuringDrag = MixPeak();
    });
    bool playingAfter = true;
    h.At(t + 1000, [&] { playingAfter = Music().IsPlaying(); });
    Escape(t + 1100);
    h.limit = h.now + 10000;
    h.Run(*screen);
    EXPECT_TRUE(playingDuringDrag);
    // -25 dB of a pattern that peaks near 2000.
    EXPECT_GT(peakDuringDrag, 50);
    EXPECT_FALSE(playingAfter);
    EXPECT_EQ(Stored("/Config/Music/Volume"), 50);
}

TEST_F(SoundConfigThreadedTest, AGroupSwitchedOffSilencesItsChannelsAndHidesItsSlider) {
    CFuncMusic(*h.doc).Play("TRACK.WAV", 0, 1);
    CFuncEffect(*h.doc).Play("TRURURU.WAV", 1, 1);
    h.settings.Set("/Config/Music/Volume", 65);
    int32_t musicOff = 0, effectOff = 0, musicBack = 0;
    CStringUTF8 digitsOn, digitsOff;
    const uint32_t t = h.now + 800;
    h.At(t, [&] { digitsOn = screen->DrawnDigits(kBgmSlider); });
    ClickAt(1370, 180, t + 100);  // BGM off
    ClickAt(640, 180, t + 400);   // all sound off
    h.At(t + 700, [&] {
        musicOff = MusicLevel();
        effectOff = h.doc->sound.effect[1]->Wave()->Buffer()->GetVolume();
        digitsOff = screen->DrawnDigits(kBgmSlider);
    });
    // A press on the hidden slider does nothing.
    ClickAt(KnobX(kGroupBgm, 0.65f), 183, t + 800);
    ClickAt(640, 180, t + 1100);  // all sound on again: the music stays off
    h.At(t + 1400, [&] { musicBack = MusicLevel(); });
    ClickAt(1729, 941, t + 1500);  // leave
    h.limit = h.now + 10000;
    EXPECT_EQ(h.Run(*screen).integer, -1);
    EXPECT_EQ(digitsOn.Str(), "65%");
    EXPECT_EQ(digitsOff.Str(), "");
    EXPECT_EQ(musicOff, kVolumeSilent);
    EXPECT_EQ(effectOff, kVolumeSilent);
    EXPECT_EQ(musicBack, kVolumeSilent);
    EXPECT_EQ(Stored("/Config/Music/Enable"), 0);
    EXPECT_EQ(Stored("/Config/Music/Volume"), 65);
    EXPECT_EQ(Stored("/Config/Sound/Enable"), 1);
    EXPECT_EQ(Stored("/Config/TopPage"), 1);
}

TEST_F(SoundConfigThreadedTest, EveryWayOutWritesTheSettingsAndOnlyTheTabKeepsTheTopPage) {
    struct Case {
        const char* name;
        int x, y;  // where to click; none for cancel
        int32_t result, topPage, keepView;
    } cases[] = {
        {"leave", 1729, 941, -1, 1, 0},
        {"cancel", 0, 0, -1, 1, 0},
        {"system-settings tab", 1729, 393, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.settings.Set("/Config/TopPage", 0);
        h.settings.Set("/Config/Voice/CickEnd", 0);
        const uint32_t t = h.now + 800;
        ClickAt(647, 396, t);  // stop voice on click: on
        int32_t before = -1, writesBefore = -1;
        const int writes = h.settings.fileWrites;
        h.At(t + 300, [&] {
            before = h.settings.Get("/Config/Voice/CickEnd", -1);
            writesBefore = h.settings.fileWrites;
        });
        if (c.x == 0)
            Escape(t + 400);
        else
            ClickAt(c.x, c.y, t + 400);
        h.limit = h.now + 10000;
        EXPECT_EQ(h.Run(*screen).integer, c.result);
        EXPECT_EQ(before, 0);  // nothing written before leaving
        EXPECT_EQ(writesBefore, writes);
        EXPECT_EQ(h.settings.fileWrites, writes + 1);  // the file once, as it is left
        EXPECT_EQ(Stored("/Config/Voice/CickEnd"), 1);
        EXPECT_EQ(Stored("/Config/TopPage"), c.topPage);
        EXPECT_EQ(screen->keepView, c.keepView);
    }
}

// The program ending with the page open (the window gone, or a confirmed
// quit from the menu thrown through the page) keeps what the page shows,
// as leaving it does, and the music plays on at it; the next top page
// stays as it was.
TEST_F(SoundConfigThreadedTest, TheProgramsEndKeepsWhatThePageShows) {
    CFuncMusic(*h.doc).Play("TRACK.WAV", 0, 1);
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit confirmed" : "window gone");
        h.settings.Set("/Config/TopPage", 0);
        h.settings.Set("/Config/Music/Volume", 100);
        SetConfigDialogEnable(1, 0);  // the quit asks nothing
        const uint32_t t = h.now + 800;
        Drag(KnobX(kGroupBgm, 1.0f), 183, 700, t, t + 400);
        if (quit) {
            h.At(t + 600, [&] { *h.doc->RequestWord() |= CScreenManager::kRequestQuit; });
            h.limit = h.now + 10000;
        } else {
            h.limit = t + 600;
        }
        int64_t code = -1;
        try {
            h.Run(*screen);
        } catch (tagDOCUMENT_CODE thrown) {
            code = thrown;
        }
        EXPECT_EQ(code, quit ? int64_t{kDocEndProgram} : -1);
        EXPECT_EQ(Stored("/Config/Music/Volume"), 0);
        EXPECT_EQ(MusicLevel(), -5000);
        EXPECT_EQ(Stored("/Config/TopPage"), 0);
    }
}

TEST_F(SoundConfigThreadedTest, RestoreStaysOpenWithTheFactorySettings) {
    h.settings.Set("/Config/Music/Enable", 0);
    h.settings.Set("/Config/Master/Volume", 20);
    h.settings.Set("/Config/CharVoice/03/Volume", 10);
    bool open = false;
    CStringUTF8 master, music;
    const uint32_t t = h.now + 800;
    ClickAt(1729, 807, t);
    h.At(t + 400, [&] {
        open = screen->running == 1 && screen->musicEnable == 1 && screen->masterVolume == 0.75f;
        master = screen->DrawnDigits(kAllSlider);
        music = screen->DrawnDigits(kBgmSlider);
    });
    Escape(t + 500);
    h.limit = h.now + 10000;
    h.Run(*screen);
    EXPECT_TRUE(open);
    EXPECT_EQ(master.Str(), "75%");
    EXPECT_EQ(music.Str(), "65%");
    EXPECT_EQ(Stored("/Config/Master/Volume"), 75);
    EXPECT_EQ(Stored("/Config/Music/Enable"), 1);
    EXPECT_NE(Stored("/Config/CharVoice/03/Volume"), 10);
}

// The BGM slider let go at a position shows a percentage, and the page's
// record keeps that one for config.xml (79.8 % showed 79 and kept 80); left
// at the last position, the file holds it and the next visit shows it.
// Positions in design pixels along the track (504 wide); the test window
// halves them, so they are even.
TEST_F(SoundConfigThreadedTest, TheSliderKeepsThePercentageItShows) {
    struct Case {
        int offset;
        const char* shown;
        int stored;
    } cases[] = {
        {0, "0%", 0},     {4, "0%", 0},     {126, "25%", 25},   {442, "87%", 87},
        {444, "88%", 88}, {502, "99%", 99}, {504, "100%", 100}, {402, "79%", 79},
    };
    constexpr size_t kCases = std::size(cases);
    std::string shown[kCases];
    int kept[kCases] = {};
    uint32_t t = h.now + 800;
    for (size_t i = 0; i < kCases; ++i, t += 500) {
        const int x = KnobX(kGroupBgm, 0.0f) + cases[i].offset;
        Drag(x, 183, x, t, t + 300);
        h.At(t + 400, [&, i] {
            shown[i] = screen->DrawnDigits(kBgmSlider).Str();
            WriteAllConfig(*screen);
            kept[i] = h.settings.Get("/Config/Music/Volume", -1);
        });
    }
    Escape(t);
    h.limit = h.now + 20000;
    h.Run(*screen);
    for (size_t i = 0; i < kCases; ++i) {
        SCOPED_TRACE(cases[i].offset);
        EXPECT_EQ(shown[i], cases[i].shown);
        EXPECT_EQ(kept[i], cases[i].stored);
    }
    EXPECT_EQ(Stored("/Config/Music/Volume"), 79);
    std::string again;
    h.At(h.now + 800, [&] { again = screen->DrawnDigits(kBgmSlider).Str(); });
    Escape(h.now + 900);
    h.limit = h.now + 10000;
    h.Run(*screen);
    EXPECT_EQ(again, "79%");
}

TEST_F(SoundConfigThreadedTest, TheWheelAndTheArrowsScrollWithinTheirEnds) {
    std::vector<int32_t> seen;
    auto look = [&] { seen.push_back(screen->scroll); };
    const uint32_t t = h.now + 800;
    h.MouseMove(W(700), W(600), t - 100);
    ClickAt(1532, 93, t);  // the up arrow at 0: inert
    h.At(t + 300, look);
    h.Wheel(-1, t + 400);  // down 20
    h.At(t + 500, look);
    ClickAt(1532, 977, t + 600);  // the down arrow: one step
    h.At(t + 900, look);
    h.Wheel(1, t + 1000);  // up 20
    h.At(t + 1050, look);
    h.Wheel(1, t + 1100);  // to 0, not below
    h.At(t + 1150, look);
    for (uint32_t n = 0; n < 20; ++n) h.Wheel(-1, t + 1200 + 10 * n);
    h.At(t + 1500, look);
    ClickAt(1532, 977, t + 1600);  // the down arrow at the end: inert
    h.At(t + 1900, look);
    Escape(t + 2000);
    h.limit = h.now + 10000;
    h.Run(*screen);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 20, 21, 1, 0, kScrollMax, kScrollMax}));
}

TEST_F(SoundConfigThreadedTest, GroupVolumesReachTheChannelsAndTheMovieSoundFollowsTheMusic) {
    MOVIE_VOLUME* holder = CScreenManager::GetInstance()->GetMovieVolume();
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(h.doc->moviePlayer);
    CFuncMusic(*h.doc).Play("TRACK.WAV", 0, 1);
    CFuncEffect(*h.doc).Play("TRURURU.WAV", 0, 1);
    LoadExtraConfig(*screen);  // everything at 100 %
    holder->active = 1;
    struct Case {
        const char* name;
        int32_t on, id;
        float volume;
        int32_t music, effect, movie;
    } cases[] = {
        {"BGM at half", 1, kBgmSlider, 0.5f, -2500, 0, -2000},
        {"master at half: music and effects", 1, kAllSlider, 0.5f, -2500, -2500, -2000},
        {"BGM off", 0, kBgmSwitch, 1.0f, -10000, -2500, -8000},
        {"SE at a fifth leaves the music", 1, kSeSlider, 0.2f, -10000, -4000, -8000},
        {"all sound off", 0, kAllSwitch, 1.0f, -10000, -10000, -8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->ApplyGroupVolume(c.on, c.id, c.volume);
        EXPECT_EQ(MusicLevel(), c.music);
        EXPECT_EQ(h.doc->sound.effect[0]->Wave()->Buffer()->GetVolume(), c.effect);
        EXPECT_EQ(h.doc->moviePlayer->Stream(0)->GetVolume(), c.movie);
        EXPECT_EQ(h.doc->moviePlayer->Stream(1)->GetVolume(), c.movie);
    }
    holder->active = 0;

    // Voices: the group at the first character's volume, a character at its own.
    screen->charVoiceVolume[0] = 1.0f;
    screen->charVoiceVolume[3] = 1.0f;
    struct VoiceCase {
        const char* name;
        int32_t on, id;
        float volume;
        int32_t level;
    } voiceCases[] = {
        {"voices at half", 1, kVoiceSlider, 0.5f, -2250},
        {"character 3 at a fifth", 1, kCharSlider + 3, 0.2f, -3600},
        {"character 3 off", 0, kCharSwitch + 3, 1.0f, -10000},
        {"voices off", 0, kVoiceSwitch, 1.0f, -10000},
        {"voices full", 1, kVoiceSlider, 1.0f, 0},
    };
    for (const VoiceCase& c : voiceCases) {
        SCOPED_TRACE(c.name);
        screen->ApplyGroupVolume(c.on, c.id, c.volume);
        EXPECT_EQ(h.doc->sound.voice[0]->Wave()->Buffer()->GetVolume(), c.level);
    }
}

}  // namespace
