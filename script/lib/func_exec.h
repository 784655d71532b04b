// Library 29, the extended library: the bridge from scripts to the system
// side. One object lives as long as the interpreter: blank
// thumbnails (-1), a file name localised for the player's language (5), the
// language-table texts (6, the base name is the interpreter's), the
// speaker's name of the newest recorded backlog entry (7), the message
// window's text cleared, the window hidden or hidden at once (10), the scene
// pictures (11), the user-animation layers (12), the auto save (14),
// animation entries (15), the data-driven animation list (16), the title
// screen (17), the band wipes (18, 19), the layer-snapshot fades (20), the
// background music by track (21), the extra modes (22) and the script's
// confirmation dialogs (23, dialog n + 9). Any other number does nothing and
// takes nothing more from the stack.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "script/lib/func.h"

struct LOG_ENTRY;

class CFuncExec : public IFunc {
public:
    explicit CFuncExec(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;

    // The game's background-music tracks, in order; track i (0 to 17) counts
    // as heard once byte flag 2000 + i is set.
    static constexpr int32_t kBgmTracks = 18;
    static const char* BgmTrackName(int32_t track);
    // Starts background music by name: a name of the track table (any case)
    // becomes the current track (word flag 0, 1-based) and is marked heard;
    // flag 4015 records the request. A track is started, on music channel 0
    // at the music volume, unless it is the current one and still plays.
    static void PlayBgm(CScriptDocument& doc, const CStringUTF8& fileName);
    // General value 54: while set, the next auto save is skipped (and the
    // value cleared).
    static constexpr size_t kValueSkipAutoSave = 54;

    // The band wipe's geometry: thirty bands start at x = 60 k and grow by a
    // 4-pixel strip a step, band k from step k on; step s paints the strips
    // whose x lies on the screen. Calls paint(x) for each; true when any was.
    template <typename Paint>
    static bool PaintBandStep(int32_t step, Paint paint) {
        bool painted = false;
        for (int32_t k = 0; k < kBands && k <= step; ++k) {
            if (step - k >= kBandSteps) continue;
            const int32_t x = kStripWidth * (step - k) + kBandSpacing * k;
            if (x >= kWipeWidth) continue;
            paint(x);
            painted = true;
        }
        return painted;
    }
    static constexpr int32_t kBands = 30;
    static constexpr int32_t kBandSpacing = 60;
    static constexpr int32_t kStripWidth = 4;
    static constexpr int32_t kBandSteps = 64;
    static constexpr int32_t kWipeSteps = 46;
    static constexpr int32_t kWipeWidth = 1920;
    static constexpr int32_t kWipeHeight = 1080;

private:
    void LanguageText();
    void SpeakerName(const CStringUTF8& name);
    void MessageWindow(int32_t sub);
    void Confirmation(int32_t n);
    // The title screen in the start mode popped; its result is pushed (1,
    // "start", when there is no title screen to run).
    void RunTitle();
    void ScenePictures();
    void UserAnimeLayers();
    void AnimeEntry();
    void AnimeList();
    void BandWipe();
    void BandTransition();
    void SnapshotFade();
    void ExtraModes();
    // Runs the 46 steps of a band wipe, painting each step's strips with
    // `paint`; ends early on a skip input, on Shift (unless the script
    // forbids the skip keys) or when the program closes.
    template <typename Paint>
    void RunBandSteps(Paint paint);
    // -1 (slot, width, height): width x height x 4 zero bytes as the slot's
    // thumbnail file.
    void BlankThumbnail();
    // 14: the document's auto save, unless general value 54 skips it.
    void AutoSave();
};
