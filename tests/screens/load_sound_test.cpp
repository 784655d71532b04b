// What a load leaves sounding, heard in the mixed samples (a mixer without
// output, pulled by the test): the play a load replaces, on an ending page
// with its music loop, a looping effect and a voice, goes quiet, and the
// loaded game has what its own point has.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "media/direct_sound.h"
#include "mix_peak.h"
#include "screens/save_load.h"
#include "script/document_code.h"
#include "script/lib/func_sound.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/message_boxes.h"
#include "tests/tools/ogg_writer.h"
#include "tests/tools/wave_writer.h"
#include "tests/ui/screen_harness.h"

namespace {

int QuietMessage(uint32_t, const CStringUTF8&) {
    return 0;
}

// The play: a story page, where the game is silent, waits while general
// value 20 is 0; then an ending page, which asks for its music after its
// checkpoint, as every page of the sample game's endings does. After a load
// the script jumps to the loaded checkpoint first.
const char kPlay[] =
    "push 10\nlib 27\n"
    "checkpoint 1\n"
    "story:\nread val 20\njz story\n"
    "checkpoint 2\n"
    "push \"end_3.wav\"\npush 21\nlib 29\n"
    "ending:\njmp ending\n";

constexpr int32_t kLoopEffect = 0, kScreensEffect = 2;

class LoadSoundThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectSound(false));
        // Every sound loops, so that whatever goes quiet was stopped.
        WaveSpec wave;
        wave.samples = QuietPattern(44100);
        wave.sampler = true;
        wave.loopEnd = 44100;
        ArchiveWriter music, effects, voices;
        music.Add("END_3.WAV", WriteWave(wave));
        effects.Add("WAVES.WAV", WriteWave(wave));
        effects.Add("SES_004.WAV", WriteWave(wave));
        voices.Add("A0001.OGG", WriteOggVorbis(SineSamples(330, 44100, 1, 5 * 44100, 0.3), {}));
        ASSERT_TRUE(music.Save(h.dir.File("music.arc")));
        ASSERT_TRUE(effects.Save(h.dir.File("effect.arc")));
        ASSERT_TRUE(voices.Save(h.dir.File("voice.arc")));
        h.settings.fileInfo.SetString("/GameFile/MusicArchive/File", h.dir.File("music.arc"));
        h.settings.fileInfo.SetString("/GameFile/EffectArchive/File", h.dir.File("effect.arc"));
        h.settings.fileInfo.SetString("/GameFile/VoiceArchive/File", h.dir.File("voice.arc"));
        h.step = 1;
        h.Start(kPlay);
        h.ShapeSaveStore(h.dir.Path());
        CFuncMusic(*h.doc).CreateManager(1);
        CFuncEffect(*h.doc).CreateManager(3);
        CFuncVoice(*h.doc).CreateManager(1);
        SetMessageBoxRoute(&QuietMessage);
        slots = std::make_unique<ISaveLoad>();
    }
    void TearDown() override {
        slots.reset();
        SetMessageBoxRoute(nullptr);
        h.doc->sound.Release();
    }
    // Runs the play on until it waits at its page.
    void RunOn() { h.RunScript(2000); }
    std::vector<std::unique_ptr<IWaveManager>>& Effects() { return h.doc->sound.effect; }
    IWaveManager& Music() { return *h.doc->sound.music[0]; }
    IWaveManager& Voice() { return *h.doc->sound.voice[0]; }

    ScreenHarness h;
    std::unique_ptr<ISaveLoad> slots;
};

// Saves of the story page (a normal save and the auto save) and of the
// ending page (a quick save), each loaded from the ending page while its
// music, a looping effect and a voice sound and a screen's press sounds on
// the screens' own channel. The load stops the play's sounds and lets the
// press play out; the loaded story page is silent, the loaded ending page
// has its music again (and only it).
TEST_F(LoadSoundThreadedTest, ALoadStopsThePlaysSoundsAndTheLoadedPointStartsItsOwn) {
    RunOn();
    ASSERT_TRUE(slots->WriteSlot(1, CStringUTF8("story")));
    ASSERT_TRUE(slots->AutoSave());
    h.doc->variables.values[20] = SCRIPT_VALUE(1);
    RunOn();
    ASSERT_TRUE(Music().IsPlaying());
    ASSERT_TRUE(slots->QuickSave());

    struct Case {
        const char* name;
        std::function<void(ISaveLoad&)> load;
        bool musicAfter;
    };
    const Case cases[] = {
        {"a normal save of the story page", [](ISaveLoad& s) { s.LoadSlot(1, false); }, false},
        {"the auto save", [](ISaveLoad& s) { s.LoadSlot(101, false); }, false},
        {"the quick save of the ending page", [](ISaveLoad& s) { s.QuickLoad(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The play on its ending page, with everything sounding.
        h.doc->variables.values[20] = SCRIPT_VALUE(1);
        RunOn();
        CFuncEffect(*h.doc).Play("waves.wav", kLoopEffect, 1);
        CFuncVoice(*h.doc).Play("a0001.ogg", 0, 1);
        CFuncEffect(*h.doc).Play("ses_004.wav", kScreensEffect, 1);
        ASSERT_TRUE(Music().IsPlaying());
        ASSERT_TRUE(Effects()[kLoopEffect]->IsPlaying());
        ASSERT_TRUE(Voice().IsPlaying());
        EXPECT_GT(MixPeak(), 0);

        bool thrown = false;
        try {
            c.load(*slots);
        } catch (tagDOCUMENT_CODE code) {
            thrown = code == kDocRestore;
        }
        ASSERT_TRUE(thrown);
        EXPECT_FALSE(Music().IsPlaying());
        EXPECT_FALSE(Effects()[kLoopEffect]->IsPlaying());
        EXPECT_FALSE(Voice().IsPlaying());
        EXPECT_TRUE(h.doc->sound.voiceNames[0].IsEmpty());
        EXPECT_TRUE(Effects()[kScreensEffect]->IsPlaying());  // the press plays out
        Effects()[kScreensEffect]->Stop(true);

        // The loaded game runs on to its page, and the mix is what it has.
        EXPECT_EQ(h.doc->HandleDocumentCode(kDocRestore), 1);
        RunOn();
        EXPECT_EQ(h.doc->variables.values[20].integer, c.musicAfter ? 1 : 0);
        EXPECT_EQ(Music().IsPlaying(), c.musicAfter);
        int peak = 0;
        for (int i = 0; i < 10; ++i) peak = std::max(peak, MixPeak());
        EXPECT_EQ(peak > 0, c.musicAfter);
        EXPECT_FALSE(Effects()[kLoopEffect]->IsPlaying());
        EXPECT_FALSE(Voice().IsPlaying());
        Music().Stop(true);
    }
}

}  // namespace
