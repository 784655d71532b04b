// CConfig: the system-settings screen. One page of controls, 1450 x 1800,
// seen through a window of 900 rows that scrolls by the arrows, the track
// and the wheel; two tabs (this screen and the sound settings), reset and
// leave. The controls edit the screen's own copy of the settings record
// (config_controls.h says which field each edits); the whole record is
// written to config.xml on every way out, cancel included, and the
// settings chain then opens at this page again.
//
// Pictures: "setting_bg.akb" (the screen's background), "setting_p.akb"
// (every control face in its states, knobs, scroll-bar pieces, buttons,
// tabs and a free strip for the sample text) and "setting_cover.akb" (the
// page under the controls, with the window-colour sample painted into it).
// The page's controls are drawn into the page sprite, which is never shown:
// the part in the window is copied into the View Image Layer, and the cover
// is blended into the View Layer over the background, with a hole where the
// colour sample lets the game picture show through.
//
// The text-speed preview types the sample text in the box under the colour
// sample at the message window's rate, pausing 500 ms at its end.
#pragma once
#include <cstdint>

#include "core/config.h"
#include "screens/config_controls.h"
#include "screens/system_parts.h"

class CSprite;
class CSpriteLayer;

class CConfig : public ISystemParts, public CONFIG_STATE {
public:
    CConfig();
    ~CConfig() override;

    // The record from config.xml, then the modal run.
    SCRIPT_VALUE& Run(SCRIPT_VALUE& out) override;
    void Show() override;
    void Hide() override;
    void Close() override;
    void Open() override;
    void Update() override;
    // Bounded by the preview's next character while it types.
    uint32_t IdleWait() override;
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

    int32_t hover = -1;
    int32_t scroll = 0;  // 0 to config_page::kScrollMax, 2 page rows a unit
    config_page::PreviewState preview;

    // The page sprite (never shown) and the cover picture, for tests.
    CSpriteLayer* Page() const;
    CSpriteLayer* Cover() const;

private:
    CSpriteLayer* Parts() const;
    void WarpTo(int32_t x, int32_t y);

    // Drawing. States: 0 normal, 1 pointed at, 2 pressed.
    void DrawPage();
    void DrawControl(int32_t id, int32_t state);
    void DrawSwitch(int32_t id, int32_t state);
    void DrawSlider(int32_t id, int32_t state, float value);
    void DrawFixed(int32_t id, int32_t state);
    void DrawThumb(int32_t state);
    void DrawHelp(int32_t id);
    void DrawColourSample();
    void DrawSampleText();
    void ShowWholeSample();
    void ClearPreviewBox();
    void BuildThumb();
    // The page window, the cover and the colour sample composed on screen;
    // presented when asked.
    void Compose(bool present);
    void Present();
    // One step of the text-speed preview; composes when it drew.
    void StepPreview(bool present);

    void SpeedDrag(int32_t id);
    void ColourDrag(int32_t id);
    void TrackLoop();
    void ScrollTo(int32_t position, int32_t thumbState, bool present);
    void MoveHover(config_page::Direction direction, uint32_t key);
    // Waits for the decide inputs to be let go.
    void Press(int32_t id);

    CSprite* parts_ = nullptr;
    CSprite* cover_ = nullptr;
    CSprite* help_ = nullptr;
    CSprite* page_ = nullptr;
    CSprite* scrollBar_ = nullptr;
    int32_t sampleCount_ = 0;
    int32_t sampleX_ = 0;
    bool sampleWide_[40] = {};
};
