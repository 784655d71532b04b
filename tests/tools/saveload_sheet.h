// Draws the save and load screens' pictures: the parts sheet
// ("saveload_p.akb": buttons, tabs, rows, digits, the scroll thumb's pieces
// and the title plates, each where the screens read it) and the background
// ("saveload_bg.akb", 1920 x 1080), with the texts set in the installed
// Japanese font.
#pragma once
#include <string>

#include "tests/tools/picture_source.h"

struct SaveLoadSheetLayout {
    static constexpr int kWidth = 2428, kHeight = 1270;
    static constexpr int kRowX = 973, kRowWidth = 1455, kRowHeight = 123;
    static constexpr int kThumbX = 27, kThumbY = 7, kThumbWidth = 192, kThumbHeight = 108;
};
// The colours the tests look for, 0xAARRGGBB.
struct SaveLoadSheetColours {
    static constexpr unsigned kRow[3] = {0xFF203858, 0xFF30507C, 0xFF182A44};
    static constexpr unsigned kThumbFrame = 0xFF0A1220;
    static constexpr unsigned kBackground = 0xFF101828;
};

// The sheets as .akb bytes; throw std::runtime_error when no Japanese font
// can be had.
std::string BuildSaveLoadSheet();
std::string BuildSaveLoadBackground();
// The background as a picture (the end-to-end runs' reference of the screens).
SourcePicture SaveLoadBackgroundPicture();
