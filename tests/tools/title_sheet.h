// Draws the title screen's pictures: the button sheet ("title_p.akb": twelve
// 832 x 88 buttons, the main menu's six and the extra menu's six, each in
// its four states one under another, in a grid of four 832 x 352 cells a
// row) and the background the title script shows under it.
#pragma once
#include <cstdint>
#include <string>

#include "tests/tools/picture_source.h"

struct TitleSheetLayout {
    static constexpr int kButtonWidth = 832, kButtonHeight = 88;
    static constexpr int kCellHeight = 352, kColumns = 4;
    static constexpr int kWidth = 4 * 832, kHeight = 3 * 352;
    // The cell of button k (0-5 main menu, 6-11 extra menu) and the row of a
    // state (0 normal, 1 pointed at, 2 pressed, 3 disabled) in it.
    static constexpr int CellX(int k) { return (k % kColumns) * kButtonWidth; }
    static constexpr int CellY(int k) { return (k / kColumns) * kCellHeight; }
};
// The plate colour of each state, 0xAARRGGBB (tests look for them at a
// plate's left edge).
struct TitleSheetColours {
    static constexpr uint32_t kPlate[4] = {0xC0182848, 0xE0305888, 0xF0101C34, 0x90404048};
};

// All four throw std::runtime_error when no Japanese font can be had.
std::string BuildTitleSheet();
// The title background, 1920 x 1080: a night scene drawn from a picture
// source, with the game's name.
std::string BuildTitleBackground();
// The same two pictures as pixels.
SourcePicture TitleSheetPicture();
SourcePicture TitleBackgroundPicture();
