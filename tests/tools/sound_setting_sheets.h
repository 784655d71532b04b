// Draws the sound settings screen's pictures: its pieces in the first rows
// of the settings' parts sheet ("setting_p.akb", which the settings
// screen's writer completes below them) and the page under its controls
// ("soundcover_p.akb": 1440 x 1648 of headings, labels and slider grooves).
// Where each piece lies is what the sound settings screen reads.
#pragma once
#include <cstdint>
#include <string>

class SheetCanvas;

struct SoundSheetLayout {
    static constexpr int kRows = 860;  // rows of the parts sheet taken
    // Switches 96 x 57 at (690, 336 + 57 x state) when on and (690, 507 +
    // 57 x state) when off.
    static constexpr int kSwitchX = 690, kSwitchOnY = 336, kSwitchOffY = 507;
    // Knobs 40 x 40 at (570, 524 + 40 x state); digits 24 x 35 at (24 x
    // digit, 724), the percent sign at (240, 724).
    static constexpr int kKnobX = 570, kKnobY = 524, kDigitY = 724;
    // Scroll arrows 60 x 131 at (630, 131 x state) up and (570, 131 x state)
    // down, state 3 disabled; tabs 284 x 181 at (0, 181 x state) and (286,
    // 181 x state); restore 136 x 91 at (786, 336 + 91 x state); leave 284 x
    // 112 at (690, 112 x state).
    static constexpr int kUpX = 630, kDownX = 570, kSoundTabX = 286, kRestoreX = 786, kLeaveX = 690;
    // Thumb pieces 40 wide at x 288 + 40 x state: cap rows 728-747, middle
    // 748-821, end cap 824-843.
    static constexpr int kThumbX = 288, kThumbCapY = 728, kThumbMiddleY = 748, kThumbEndY = 824;
};
struct SoundSheetColours {
    static constexpr uint32_t kSwitchOn = 0xFF2E6EC8, kSwitchOff = 0xFF404858;
    static constexpr uint32_t kKnob = 0xFFF0F0F0;
    static constexpr uint32_t kPage = 0xD0101828;
};

// Draws the pieces into rows 0 to kRows - 1 of the parts sheet.
void DrawSoundSettingParts(SheetCanvas& sheet);
// Throws std::runtime_error when no Japanese font can be had.
std::string BuildSoundCover();
