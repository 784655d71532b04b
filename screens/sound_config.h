// CSoundConfig: the sound settings screen, the second page of the settings.
// Switches and volume sliders for all sound, the music (BGM), the sound
// effects (SE), all voices and each of fifteen characters' voices, and a
// switch that makes a left click stop the playing voice. Every change is
// applied to the playing channels at once (sound_volume.h gives the laws),
// a slider plays a sample of its channel while it is dragged, and the whole
// settings record is written to config.xml on every way out; leaving and
// cancelling make this page the one the settings open at next time.
//
// The controls are drawn into a content layer of 1440 x 1648 that is never
// shown: the part in the window (screen x 12 to 1451, rows 30 to 970) is
// copied into the View Image Layer, two content rows a scroll step. The
// cover ("soundcover_p.akb": labels and slider grooves) is blended into the
// View Layer over the background under it. Control faces come from the
// settings' parts sheet ("setting_p.akb"), the background is the settings'
// "setting_bg.akb".
//
// Ids are group << 8 | item: groups 0 to 3 all sound, BGM, SE and voices
// (item 0 the switch, 1 the slider), 5 and 6 the characters' switches and
// sliders (item = character), 7 the stop-on-click switch; from 0xD00 the
// fixed controls: scroll arrows and track, the two tabs, restore, leave.
#pragma once
#include <cstdint>
#include <map>

#include "core/config.h"
#include "core/hotspot.h"
#include "core/string.h"
#include "screens/sound_cast.h"
#include "screens/system_parts.h"

class CSprite;
class CSpriteLayer;

namespace sound_page {

enum : int32_t {
    kAllSwitch = 0x000,
    kAllSlider = 0x001,
    kBgmSwitch = 0x100,
    kBgmSlider = 0x101,
    kSeSwitch = 0x200,
    kSeSlider = 0x201,
    kVoiceSwitch = 0x300,
    kVoiceSlider = 0x301,
    kCharSwitch = 0x500,  // + character
    kCharSlider = 0x600,  // + character
    kClickStop = 0x700,
    kScrollUp = 0xD00,
    kScrollDown = 0xD01,
    kScrollTrack = 0xD02,
    kTabSystem = 0xE00,
    kTabSound = 0xE01,
    kRestore = 0xF00,
    kLeave = 0x1000,
};
enum Group : int32_t { kGroupAll = 0, kGroupBgm = 1, kGroupSe = 2, kGroupVoice = 3 };

constexpr int32_t kScrollMax = 353;  // a step is 2 content rows
constexpr int32_t kWheelStep = 20, kTrackStep = 20;
constexpr int32_t kWindowTop = 30, kWindowBottom = 971;  // screen rows of the content window
constexpr int32_t kContentLeft = 12;
constexpr int32_t kGroupRange = 504, kCharRange = 260;

// The hot spots in their order (screen pixels; content controls at scroll 0).
HotSpotList MakeHotSpots();
// The control under screen point (x, y): a fixed control anywhere, a
// content control only on rows 30 to 971; -1 none.
int32_t ControlAt(const HotSpotList& spots, int32_t x, int32_t y, int32_t scroll);
// The help line of a control; empty for ids without one.
CStringUTF8 HelpText(int32_t id);
// The value a pointer at screen x gives a group's or a character's slider.
float GroupSliderValue(int32_t group, int32_t x);
float CharSliderValue(int32_t character, int32_t x);
// The new scroll position for a wheel turn (scroll - 20 x w, clamped).
int32_t WheelScroll(int32_t scroll, int32_t wheel);
// The switch and volume fields of a group (0 to 3) or of a character's
// voice (kCharSwitch + i or kCharSlider + i).
int32_t* OnField(CONFIG_STATE& state, int32_t id);
float* VolumeField(CONFIG_STATE& state, int32_t id);

enum Direction { kUp, kDown, kLeft, kRight };
// The control an arrow key moves to from `from` (-1: the leave button). A
// slider whose switch is off is never a target: its row's switch is.
int32_t Neighbour(int32_t from, Direction direction, const CONFIG_STATE& state);

}  // namespace sound_page

class CSoundConfig : public ISystemParts, public CONFIG_STATE {
public:
    CSoundConfig();
    ~CSoundConfig() override;

    // Settles the channels' fades, stops the voices, loads the record from
    // config.xml and runs the screen (it does not join the screen manager's
    // list of active screens).
    SCRIPT_VALUE& Run(SCRIPT_VALUE& out) override;
    void Show() override;
    void Hide() override;
    // Fades out, loads the record from config.xml again and applies it to
    // the music and effect channels. A visit that the page did not end
    // itself writes the record first.
    void Close() override;
    void Open() override;
    void Update() override;
    void OnUpKey() override;
    void OnDownKey() override;
    void OnLeftKey() override;
    void OnRightKey() override;
    void OnPointerInput() override;
    void OnWheel(int32_t wheel) override;
    void OnDecide() override;
    void OnCancel() override;
    int32_t AcquireSharedParts() override;
    void ReleaseSharedParts() override;
    void LoadPictures() override;
    void ReleasePictures() override;

    // The channels of a group (sound_page::Group) or of a character's voice
    // (sound_page::kCharSlider + i) at the level the record gives with the
    // group's switch and volume replaced by `on` and `volume`; the music
    // groups also set the movie sound.
    void ApplyGroupVolume(int32_t on, int32_t id, float volume);
    // Plays the sample of a group or character on channel 0 of its kind,
    // unless something plays there already.
    void PlayChannelSample(int32_t id);

    int32_t hover = -1;
    int32_t scroll = 0;
    bool sampleStarted = false;

    // The content layer and the cover, for tests.
    CSpriteLayer* Content() const;
    CSpriteLayer* Cover() const;
    // The percentage drawn last on a slider ("" when it shows none).
    CStringUTF8 DrawnDigits(int32_t id) const;

private:
    CSpriteLayer* Parts() const;

    void DrawControl(int32_t id, int32_t state, bool present);
    void DrawSwitch(int32_t id, int32_t state);
    void DrawSlider(int32_t id, int32_t state, float volume);
    void DrawDigits(int32_t id, int32_t x, int32_t y, float volume, bool shown);
    void DrawFixed(int32_t id, int32_t state);
    void DrawScrollThumb(int32_t state);
    void DrawScrollBar(int32_t thumbState);
    void BuildScrollThumb();
    void WriteHelpText(int32_t id);
    void RedrawAll();
    void RedrawSoundControls();
    void Compose(bool present);

    void DragGroupSlider(int32_t group);
    void DragCharSlider(int32_t character);
    void DragSlider(int32_t id);
    void StopSample(int32_t id);
    void DragScrollThumb();
    void Press(int32_t id);
    void MoveHover(sound_page::Direction direction, uint32_t key);
    bool WarpToControl(int32_t id);

    CSprite* parts_ = nullptr;
    CSprite* cover_ = nullptr;
    CSprite* work_ = nullptr;
    CSprite* content_ = nullptr;
    CSprite* thumb_ = nullptr;
    std::map<int32_t, CStringUTF8> digits_;
};
