// Extra screen 2, the music room: the game's 18 background-music tracks in
// two columns, of which the heard ones (byte flag 2000 + i) can be played;
// play, previous, next and stop buttons; a music-volume slider that edits the
// same setting as the sound settings and writes it to config.xml. Tracks
// start on music channel 0 through the extended library's track bookkeeping,
// so the room shows the track the game last started as current.
#pragma once
#include <cstdint>
#include <string>

#include "core/config.h"
#include "screens/mode_base.h"

class CSprite;

class CMusicMode : public CModeBase, public CONFIG_STATE {
public:
    enum : int32_t {
        kPlayId = 0x100,
        kPrevId = 0x101,
        kNextId = 0x102,
        kStopId = 0x103,
        kSliderId = 0x200,
    };
    static constexpr int32_t kTracks = 18;
    // The slider: the knob's left edge runs from kSliderX over kSliderRange.
    static constexpr int32_t kSliderX = 1087, kSliderY = 965, kSliderRange = 504;

    CMusicMode();
    ~CMusicMode() override;
    // Opens "musiclist.akb" and lays out the hot spots.
    void Create();

    SCRIPT_VALUE& Run(SCRIPT_VALUE& out) override;
    void Show() override { FadeIn(nullptr); }
    void Hide() override { HideToBlack(); }
    void Close() override;
    void Open() override;
    void Update() override;
    void OnUpKey() override { Arrow(kKeyUp); }
    void OnDownKey() override { Arrow(kKeyDown); }
    void OnLeftKey() override { Arrow(kKeyLeft); }
    void OnRightKey() override { Arrow(kKeyRight); }
    void OnPointerInput() override;
    void OnDecide() override;
    void OnCancel() override;

    void PlayTrack(int32_t track);
    void DrawButton(int32_t id, int32_t look, bool redraw) override;
    void DrawSlider(int32_t look, bool redraw);
    void DragSlider();
    // The music channels (and the movie sound) at volume v of the music.
    void ApplyMusicVolume(float v);

    int32_t CurrentTrack() const { return current_; }
    // The percentage digits drawn last ("" when the slider is off), for tests.
    const std::string& DrawnDigits() const { return drawnDigits_; }
    // The track list's picture (null before Create), for tests.
    CSprite* TrackList() const { return trackList_; }

private:
    bool Heard(int32_t track) const;
    bool Channel0Playing() const;
    // The nearest heard track before or after the current one; -1 for none.
    int32_t HeardBefore() const;
    int32_t HeardAfter() const;
    void DrawPlayerButtons(bool redraw);
    void Arrow(uint32_t key);
    int32_t ArrowTarget(uint32_t key) const;
    void WarpToKnob();
    void DecideTrack(int32_t next);

    CSprite* trackList_ = nullptr;
    int32_t current_ = -1;
    float drawnVolume_ = -1.0f;
    int32_t musicOnAtOpen_ = 0;
    bool playingDrawn_ = false;
    std::string drawnDigits_;
};
