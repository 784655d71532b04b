/*
 * Runs the music room on the shared extra-screen layers. Create lays out the hot spots once. Open
 * reads the current track from a word flag, frees unused rows of the track list picture and draws
 * every button into the mask twins before EndOpen shows them. Update polls channel 0 and the
 * stored music settings each frame and redraws the player buttons or slider when they change. The
 * decide, pointer and arrow handlers play, stop or step through heard tracks, drag the volume
 * slider, and leave through the tabs or the back button.
 */
#include "screens/music_mode.h"

#include <algorithm>
#include <cmath>

#include "app/document.h"
#include "app/input.h"
#include "app/view_object.h"
#include "core/hotspot.h"
#include "render/create_part.h"
#include "render/sprite_layer.h"
#include "screens/sound_volume.h"
#include "script/lib/func_exec.h"
#include "script/lib/func_sound.h"
#include "script/system_values.h"

namespace {

// Track spots form two columns of nine rows: track i sits in column i % 2 and row i / 2, so track
// 5 spans x 1130 to 1850 and y 235 to 329.
constexpr int32_t kTrackX = 364, kTrackY = 35, kTrackStepX = 766, kTrackStepY = 100;
constexpr int32_t kTrackW = 720, kTrackH = 94;
constexpr int32_t kButtonX = 478, kButtonY = 941, kButtonStep = 144, kButtonW = 136, kButtonH = 91;
constexpr int32_t kKnobSize = 40, kKnobSheetX = 1152, kKnobSheetY = 736;
constexpr int32_t kSliderW = 644;
constexpr int32_t kDigitsX = 1658, kDigitsY = 967, kDigitsW = 75;
// The percentage uses four 24-pixel slots from kDigitsX; digit d comes from x 24 * d of the parts
// row at kDigitSheetY, and the percent sign from x 240, just after digit nine.
constexpr int32_t kDigitW = 24, kDigitH = 35, kDigitSheetY = 809, kPercentSheetX = 240;
// The pointer's x maps to the knob's centre.
constexpr int32_t kKnobGrip = 20;

// The player buttons' places in "mode_p.akb" for look L: {x, row offset}.
constexpr int32_t kPlayerSheet[4][2] = {{852, 4}, {852, 0}, {988, 0}, {988, 4}};

}  // namespace

CMusicMode::CMusicMode() : CONFIG_STATE() {}

CMusicMode::~CMusicMode() {
    FreePart(trackList_);
}

void CMusicMode::Create() {
    trackList_ = OpenLayerFile("musiclist.akb", nullptr, 0, 0, -1, nullptr, 0, 0);
    // Earlier hot spots are dropped before the tracks, player buttons, slider strip and tabs are
    // added.
    hotSpots.clear();
    for (int32_t i = 0; i < kTracks; ++i) {
        const int32_t x = kTrackX + kTrackStepX * (i % 2), y = kTrackY + kTrackStepY * (i / 2);
        AddSpot(i, x, y, x + kTrackW, y + kTrackH);
    }
    for (int32_t k = 0; k < 4; ++k)
        AddSpot(kPlayId + k, kButtonX + kButtonStep * k, kButtonY,
                kButtonX + kButtonStep * k + kButtonW, kButtonY + kButtonH);
    // The slider spot spans 644 design pixels from kSliderX, wider than the knob's 504-pixel
    // travel.
    AddSpot(kSliderId, kSliderX, kSliderY, kSliderX + kSliderW, kSliderY + kKnobSize);
    AddTabSpots();
}

SCRIPT_VALUE& CMusicMode::Run(SCRIPT_VALUE& out) {
    // The settings are loaded into this object's CONFIG_STATE before the base run, so the slider
    // and ApplyMusicVolume start from the stored music volume.
    LoadExtraConfig(*this);
    return CModeBase::Run(out);
}

void CMusicMode::Close() {
    // Writing the settings back keeps any volume the slider changed.
    WriteAllConfig(*this);
    CModeBase::Close();
}

bool CMusicMode::Heard(int32_t track) const {
    if (track < 0 || track >= kTracks) return false;
    const uint32_t index = kFlagMusicHeard + static_cast<uint32_t>(track);
    // The index is checked against the byte flag array's size, so a short array reads as not heard
    // rather than out of range.
    return index < variables_->byteFlags.size() && variables_->byteFlags[index] != 0;
}

bool CMusicMode::Channel0Playing() const {
    const auto& music = document_->sound.music;
    // Channel 0 counts as playing only when it exists and holds a non-null sound whose IsPlaying
    // is true.
    return !music.empty() && music[0] && music[0]->IsPlaying();
}

int32_t CMusicMode::HeardBefore() const {
    // With no current track (-1) the loop never runs, so the result is -1.
    for (int32_t i = current_ - 1; i >= 0; --i)
        if (Heard(i)) return i;
    return -1;
}

int32_t CMusicMode::HeardAfter() const {
    // No current track, or the last track, leaves nothing after; otherwise the scan moves upward
    // and skips tracks not heard.
    if (current_ < 0 || current_ >= kTracks - 1) return -1;
    for (int32_t i = current_ + 1; i < kTracks; ++i)
        if (Heard(i)) return i;
    return -1;
}

void CMusicMode::Open() {
    BeginOpen();
    const auto& words = variables_->wordFlags;
    // Word flag value n names track n - 1, so 0 means no current track; a short flag array or a
    // value past the last track also gives -1.
    current_ = words.size() > kWordFlagCurrentTrack ? words[kWordFlagCurrentTrack] - 1 : -1;
    if (current_ >= kTracks) current_ = -1;
    // A heard track shows its first three looks, one not heard only its
    // disabled look (or its pressed look as the current track), and neither
    // changes while the room is open: the rows of looks that neither track
    // of a row shows give their memory back.
    for (int32_t r = 0; r < (kTracks + 1) / 2; ++r) {
        for (int32_t look = kLookNormal; look <= kLookDisabled; ++look) {
            bool shown = false;
            for (int32_t track = 2 * r; track < std::min(2 * r + 2, kTracks); ++track)
                shown = shown || Heard(track) == (look != kLookDisabled) ||
                        (track == current_ && look == kLookPressed);
            // The list picture keeps four look rows per track row, so look l of row r starts at 94
            // * (4r + l); with tracks 2 and 3 both heard and neither current, look 3 of row 1 is
            // unused and rows 658 to 752 are released.
            const int32_t top = kTrackH * (4 * r + look);
            if (!shown) ReleasePartRows(trackList_, top, top + kTrackH);
        }
    }
    // The enable setting and channel 0's state are remembered so Update can notice later changes.
    musicOnAtOpen_ = musicEnable;
    playingDrawn_ = Channel0Playing();
    // While first drawing lasts, the background and every button go into the mask twins; EndOpen
    // then shows them.
    if (MaskLayer() != nullptr)
        OpenLayerFile("musicmode_bg.akb", MaskLayer(), 0, 0, -1, nullptr, 0, 0);
    for (int32_t i = 0; i < kTracks; ++i) DrawButton(i, kLookNormal, false);
    DrawPlayerButtons(false);
    DrawSlider(kLookNormal, false);
    for (int32_t t = 0; t < 3; ++t) DrawButton(kTabId + t, kLookNormal, false);
    DrawButton(kBackId, kLookNormal, false);
    EndOpen();
}

void CMusicMode::DrawPlayerButtons(bool redraw) {
    // Normal is only requested here; DrawButton itself derives each player button's real look from
    // the playing state and current track.
    for (int32_t k = 0; k < 4; ++k) DrawButton(kPlayId + k, kLookNormal, false);
    if (redraw) Redraw();
}

void CMusicMode::DrawButton(int32_t id, int32_t look, bool redraw) {
    // A track's own state overrides the requested look: the current track is always pressed and a
    // track not heard always disabled, which is why Open could release the other rows.
    if (id >= 0 && id < kTracks) {
        int32_t l = look;
        if (id == current_)
            l = kLookPressed;
        else if (!Heard(id))
            l = kLookDisabled;
        CSpriteLayer* list = AsLayer(trackList_);
        CSpriteLayer* image = Image();
        if (list != nullptr && image != nullptr) {
            const int32_t r = id / 2, c = id % 2;
            CLockGuard render(RenderLock);
            // Example: track 5 pointed at is copied from x 720, y 94 * (4 * 2 + 1) = 846 of the
            // list to x 1130, y 235.
            image->BltCopy(kTrackX + kTrackStepX * c, kTrackY + kTrackStepY * r, kTrackW, kTrackH,
                           list, kTrackW * c, kTrackH * (4 * r + l), 1);
        }
    } else if (id >= kPlayId && id <= kStopId) {
        const int32_t k = id - kPlayId;
        int32_t l = look;
        switch (id) {
            case kPlayId:
                // Play is pressed while channel 0 plays and disabled with no current track;
                // previous and next need a heard track in their direction; stop is enabled only
                // while playing.
                l = Channel0Playing() ? kLookPressed : current_ < 0 ? kLookDisabled : look;
                break;
            case kPrevId:
                l = HeardBefore() < 0 ? kLookDisabled : look;
                break;
            case kNextId:
                l = HeardAfter() < 0 ? kLookDisabled : look;
                break;
            default:
                l = Channel0Playing() ? look : kLookDisabled;
                break;
        }
        // Each button takes its column and a four-row block from kPlayerSheet; stop disabled, for
        // example, comes from x 988, y 91 * (3 + 4) = 637.
        DrawPart(kButtonX + kButtonStep * k, kButtonY, kButtonW, kButtonH, kPlayerSheet[k][0],
                 kButtonH * (l + kPlayerSheet[k][1]));
    } else if (id == kSliderId) {
        DrawSlider(look, false);
    } else if (id == kTabId) {
        DrawTab(0, GetFlagByte(kFlagGalleryOpen) == 0 ? kLookDisabled : look);
    } else if (id == kTabId + 1) {
        DrawTab(1, GetFlagByte(kFlagSceneReplayOpen) == 0 ? kLookDisabled : look);
    } else if (id == kTabId + 2) {
        // The music room's own tab is always pressed; the other two stay disabled until their byte
        // flags open them.
        DrawTab(2, kLookPressed);
    } else if (id == kBackId) {
        DrawBack(look);
    }
    if (redraw) Redraw();
}

void CMusicMode::DrawSlider(int32_t look, bool redraw) {
    const float v = musicVolume;
    CSpriteLayer* image = Image();
    CSpriteLayer* parts = Parts();
    drawnDigits_.clear();
    if (image != nullptr) {
        CLockGuard render(RenderLock);
        // The strip and digit area are cleared first, so with music switched off only empty space
        // remains and drawnDigits_ stays empty.
        image->FillRect(kSliderX, kSliderY, kSliderW, kKnobSize, 0, 1);
        image->FillRect(kDigitsX, kDigitsY, kDigitsW, kDigitH, 0, 1);
        if (musicEnable != 0 && parts != nullptr) {
            // The knob's left edge moves 504 pixels over volumes 0 to 1; at 0.5 it sits at 1087 +
            // 252 = 1339.
            const auto knobX = static_cast<int32_t>(v * kSliderRange + kSliderX);
            image->BltCopy(knobX, kSliderY, kKnobSize, kKnobSize, parts, kKnobSheetX,
                           kKnobSheetY + kKnobSize * look, 1);
            const int32_t p = FractionToPercent(v);
            auto digit = [&](int32_t d, int32_t x) {
                image->BltCopy(x, kDigitsY, kDigitW, kDigitH, parts, kDigitW * d, kDigitSheetY, 1);
                drawnDigits_ += static_cast<char>('0' + d);
            };
            // Digits are right-aligned in three slots: 100 fills all three, 42 the second and
            // third, 7 only the third.
            if (p >= 100) {
                digit(1, kDigitsX);
                digit(0, kDigitsX + kDigitW);
                digit(0, kDigitsX + 2 * kDigitW);
            } else {
                if (p >= 10) digit(p / 10, kDigitsX + kDigitW);
                digit(p % 10, kDigitsX + 2 * kDigitW);
            }
            image->BltCopy(kDigitsX + 3 * kDigitW, kDigitsY, kDigitW, kDigitH, parts,
                           kPercentSheetX, kDigitSheetY, 1);
            drawnDigits_ += '%';
        }
    }
    // drawnVolume_ is set even when nothing is drawn, because Update compares the stored volume
    // against it.
    drawnVolume_ = v;
    if (redraw) Redraw();
}

void CMusicMode::Update() {
    TrackPointer();
    const bool playing = Channel0Playing();
    // When channel 0 starts or stops outside the handlers, the player buttons are redrawn once per
    // change.
    if (playing != playingDrawn_) {
        playingDrawn_ = playing;
        DrawPlayerButtons(true);
    }
    const int32_t musicOn = GetConfigMusicEnable() ? 1 : 0;
    // A volume or enable setting that differs from what was drawn reloads the configuration and
    // redraws the slider.
    if (GetConfigMusicVolume() != drawnVolume_ || musicOn != musicOnAtOpen_) {
        LoadExtraConfig(*this);
        musicOnAtOpen_ = musicOn;
        DrawSlider(kLookNormal, true);
    }
}

void CMusicMode::PlayTrack(int32_t track) {
    if (!Heard(track)) return;
    // Choosing the track that already plays does not restart it; otherwise it starts on channel 0
    // and its name is also passed to PlayBgm.
    if (!Channel0Playing() || track != current_) {
        const CStringUTF8 name = CFuncExec::BgmTrackName(track);
        CFuncMusic music(*document_);
        music.Play(name, 0, 1);
        CFuncExec::PlayBgm(*document_, name);
    }
    // current_ follows the request even without a restart, and the player buttons are redrawn for
    // the new state.
    current_ = track;
    playingDrawn_ = Channel0Playing();
    DrawPlayerButtons(true);
}

void CMusicMode::ApplyMusicVolume(float v) {
    // The volume is stored in this object's settings before they are passed to the global
    // ApplyMusicVolume.
    musicVolume = v;
    ::ApplyMusicVolume(*document_, *this);
}

void CMusicMode::DragSlider() {
    auto pointerX = [this]() {
        plat::Point pt{};
        if (viewObject_->mouse != nullptr) viewObject_->mouse->GetCursorPos(pt);
        int32_t x = 0, y = 0;
        if (!WindowToDesign(GetHotSpotViewport(), pt.x, pt.y, x, y)) return kSliderX;
        return x;
    };
    DrawSlider(kLookPointed, true);
    // Applying the current volume first keeps the audio matching the slider even if the pointer
    // never moves.
    ApplyMusicVolume(musicVolume);
    float last = musicVolume;
    // The drag lasts while decide or a touch drag is held and PumpFrame returns nonzero; an
    // unchanged value skips the audio and redraw work.
    while ((IsInputDown(INPUT_DECIDE) || IsInputDown(INPUT_TOUCH_DRAG)) && PumpFrame() != 0) {
        // The pointer is taken as the knob's centre: x 1359 gives 1359 - 1087 - 20 = 252, clamped
        // to 0..504, so the volume is 252 / 504 = 0.5.
        const float v =
            static_cast<float>(std::clamp(pointerX() - kSliderX - kKnobGrip, 0, kSliderRange)) /
            static_cast<float>(kSliderRange);
        if (v == last) continue;
        last = v;
        ApplyMusicVolume(v);
        DrawSlider(kLookPressed, true);
    }
    // After release the last value is applied again, the knob returns to its normal look and the
    // setting is written.
    ApplyMusicVolume(last);
    DrawSlider(kLookNormal, true);
    WriteAllConfig(*this);
}

void CMusicMode::DecideTrack(int32_t next) {
    const int32_t old = current_;
    // current_ is cleared first because DrawButton always draws the current track pressed, so the
    // old track would otherwise stay pressed.
    current_ = -1;
    if (old >= 0) DrawButton(old, kLookNormal, false);
    DrawButton(next, kLookPressed, true);
    // PlayTrack then makes next current and redraws the player buttons.
    PlayTrack(next);
}

void CMusicMode::OnDecide() {
    const int32_t id = pointed_;
    if (id == -1) return;
    if (id >= 0 && id < kTracks) {
        // Unheard tracks and the current track ignore decide.
        if (Heard(id) && id != current_) {
            PlayOkSound(2);
            DecideTrack(id);
        }
    } else if (id == kPlayId) {
        Press(id);
        // Play starts the current track again only while channel 0 is idle.
        if (current_ >= 0 && !Channel0Playing()) PlayTrack(current_);
    } else if (id == kPrevId || id == kNextId) {
        Press(id);
        const int32_t next = id == kPrevId ? HeardBefore() : HeardAfter();
        if (next >= 0) DecideTrack(next);
    } else if (id == kStopId) {
        Press(id);
        if (Channel0Playing()) {
            // playingDrawn_ is reset at once so the buttons switch without waiting for Update.
            document_->sound.music[0]->Stop(true);
            playingDrawn_ = false;
            DrawPlayerButtons(true);
        }
    } else if (id == kSliderId) {
        if (musicEnable != 0) DragSlider();
        // The volume is applied again even when music is off and no drag happened.
        ApplyMusicVolume(musicVolume);
    } else if (id == kTabId || id == kTabId + 1) {
        // A locked tab returns without a pressed look and without ISelect::OnDecide.
        if (GetFlagByte(id == kTabId ? kFlagGalleryOpen : kFlagSceneReplayOpen) == 0) return;
        PressAndWait(id);
        // Tabs finish with their number and no fade to black, so the next extra screen can
        // cross-fade from this one.
        Finish(id - kTabId, false);
        return;
    } else if (id == kBackId) {
        PressAndWait(id);
        Finish(-1, true);
        return;
    }
    ISelect::OnDecide();
}

void CMusicMode::OnPointerInput() {
    // Pointer input matters only on the slider, where a press starts a drag without a decide.
    if (pointed_ != kSliderId) return;
    DragSlider();
    ApplyMusicVolume(musicVolume);
    ISelect::OnDecide();
}

void CMusicMode::OnCancel() {
    PlayCancelSound(2);
    WriteAllConfig(*this);
    ISelect::OnCancel();
    Finish(-1, true);
}

// The result is the id to warp to, or -2 for the slider's knob; with nothing pointed at it is
// track 0.
int32_t CMusicMode::ArrowTarget(uint32_t key) const {
    const int32_t id = pointed_;
    const bool on = musicEnable != 0;
    constexpr int32_t kKnob = -2;  // onto the slider's knob
    if (id == -1) return 0;
    if (id >= 0 && id < kTracks) {
        const int32_t r = id / 2;
        switch (key) {
            case kKeyUp:
                return r > 0 ? id - 2 : id;
            case kKeyDown:
                // Down moves two tracks on; track 16 goes to play, and track 17 to the knob when
                // music is on, otherwise staying.
                if (id < 16) return id + 2;
                if (id == 16) return kPlayId;
                return on ? kKnob : id;
            case kKeyLeft:
                if (id % 2 != 0) return id - 1;
                if (id == 16) return kBackId;
                // Left from the left column goes to a tab by row: rows 0 to 3 to tab 0, rows 4 and
                // 5 to tab 1, later rows to tab 2; track 16 goes to back instead.
                return kTabId + (r < 4 ? 0 : r < 6 ? 1 : 2);
            default:
                // Right, or any other key, moves from the left column to the right one; a
                // right-column track stays.
                return id % 2 == 0 ? id + 1 : id;
        }
    }
    if (id >= kPlayId && id <= kStopId) {
        switch (key) {
            case kKeyUp:
                return 16;
            case kKeyLeft:
                return id == kPlayId ? kBackId : id - 1;
            case kKeyRight:
                if (id < kStopId) return id + 1;
                return on ? kKnob : id;
            default:
                return id;
        }
    }
    if (id == kSliderId) {
        // With music off, every arrow from the slider goes to track 0.
        if (!on) return 0;
        if (key == kKeyUp) return 17;
        if (key == kKeyLeft) return kStopId;
        return kKnob;
    }
    if (id >= kTabId && id <= kTabId + 2) {
        const int32_t t = id - kTabId;
        switch (key) {
            case kKeyUp:
                return t == 0 ? id : id - 1;
            case kKeyDown:
                return t == 2 ? kBackId : id + 1;
            case kKeyRight:
                // Right from tab t goes to the left track of row 2t + 2: track 4, 8 or 12.
                return 4 * t + 4;
            default:
                return id;
        }
    }
    if (id == kBackId) {
        // Back goes up to the music tab and right to play; other keys keep it.
        if (key == kKeyUp) return kTabId + 2;
        if (key == kKeyRight) return kPlayId;
    }
    return id;
}

void CMusicMode::WarpToKnob() {
    // The pointer goes to the knob's centre, 20 pixels in from its left and top edges, then
    // Update's hover test makes the slider pointed at.
    const auto x = static_cast<int32_t>(musicVolume * kSliderRange + kSliderX) + kKnobGrip;
    int32_t wx = 0, wy = 0;
    if (viewObject_->mouse != nullptr &&
        DesignToWindow(GetHotSpotViewport(), x, kSliderY + kKnobGrip, wx, wy))
        viewObject_->mouse->SetCursorPos(wx, wy);
    Update();
}

void CMusicMode::Arrow(uint32_t key) {
    const int32_t target = ArrowTarget(key);
    if (target == -2)
        WarpToKnob();
    else
        WarpTo(target);
    // Waiting for the key's release makes each press move one step.
    WaitInputRelease(key);
}
