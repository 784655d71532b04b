// Draws the settings screen's pictures: the parts sheet ("setting_p.akb":
// every control face in its states, the knobs, the scroll-bar pieces, the
// buttons and tabs, and a free strip where the screen writes its sample
// text), the page under the controls ("setting_cover.akb": 1450 x 1800 of
// labels, slider tracks and frames) and the screen's background
// ("setting_bg.akb", 1920 x 1080). Where each piece lies is what the
// settings screen reads.
#pragma once
#include <cstdint>
#include <string>

#include "tests/tools/picture_source.h"

struct SettingSheetLayout {
    // The sound settings' pieces take the first kTop rows
    // (sound_setting_sheets.h); the settings screen's lie below them.
    static constexpr int kTop = 860;
    static constexpr int kWidth = 2200, kHeight = kTop + 1120;
    // Switch faces 96 x 57 at (96 x (value x 3 + state), kTop); the
    // choice faces of the effect speed at (96 x (chosen x 3 + state), kTop + 57).
    static constexpr int kSwitchWidth = 96, kSwitchHeight = 57, kSwitchY = kTop,
                         kRadioY = kTop + 57;
    // Slider knobs 40 x 40 at (40 x state, 114).
    static constexpr int kKnob = 40, kKnobY = kTop + 114;
    // Scroll arrows 60 x 131: up at (60 x state, 160), down at (180 + 60 x state, 160).
    static constexpr int kArrowWidth = 60, kArrowHeight = 131, kArrowY = kTop + 160, kDownX = 180;
    // The thumb's pieces, 40 wide, in columns 400 + 40 x state from row 160:
    // top cap 20, middle slice 74, bottom cap 20.
    static constexpr int kThumbX = 400, kThumbY = kTop + 160, kThumbCap = 20, kThumbSlice = 74;
    // Reset 136 x 91 at (136 x state, 300); leave 284 x 112 at (284 x state,
    // 400); tabs 284 x 181 at (284 x state, 520) for the system settings and
    // (284 x state, 701) for the sound settings, states 0 to 3.
    static constexpr int kResetWidth = 136, kResetHeight = 91, kResetY = kTop + 300;
    static constexpr int kLeaveWidth = 284, kLeaveHeight = 112, kLeaveY = kTop + 400;
    static constexpr int kTabWidth = 284, kTabHeight = 181, kTabY = kTop + 520,
                         kSoundTabY = kTop + 701;
    // Right-click choice faces 720 x 94 at (720 x state, 882 + 94 x chosen).
    static constexpr int kChoiceWidth = 720, kChoiceHeight = 94, kChoiceY = kTop + 882;
    // Rows kTop + 1077 to kTop + 1116 are left empty for the sample text.
    static constexpr int kSampleY = kTop + 1077;
};
// Colours tests look for, 0xAARRGGBB.
struct SettingSheetColours {
    static constexpr uint32_t kSwitchOff = 0xFF404858, kSwitchOn = 0xFF2E6EC8;
    static constexpr uint32_t kKnob = 0xFFF0F0F0;
    static constexpr uint32_t kPage = 0xD0101828;
};

// Each throws std::runtime_error when no Japanese font can be had.
std::string BuildSettingParts();
std::string BuildSettingCover();
std::string BuildSettingBackground();
// The background as a picture (the end-to-end runs' reference of the screen).
SourcePicture SettingBackgroundPicture();
