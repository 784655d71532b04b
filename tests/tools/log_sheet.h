// Draws the backlog's pictures: the controls sheet ("log_p.akb") with every
// control in its four looks (normal, under the pointer, pressed, disabled)
// at the places the screen reads them from, and the background
// ("log_bg.akb"): three page strips, the scroll track and the control
// column. Labels are set in the installed Japanese font.
#pragma once
#include <string>

struct LogSheetLayout {
    static constexpr int kWidth = 824, kHeight = 728;
    static constexpr int kBackgroundWidth = 1920, kBackgroundHeight = 1080;
};

// Colours the tests look for, 0xAARRGGBB.
struct LogSheetColours {
    static constexpr unsigned kThumb = 0xFFB8C8F0;  // the thumb's normal look, opaque
    static constexpr unsigned kTrack = 0xFF141C30;  // the track's groove in the background
};

// Both throw std::runtime_error when no Japanese font can be had.
std::string BuildLogControlsSheet();
std::string BuildLogBackground();
