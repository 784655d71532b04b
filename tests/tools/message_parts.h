// Draws the message window's parts picture ("message_p.akb"): the window
// frame, the fourteen buttons of the bar in their looks, the click-wait
// prompt's cells, the help balloon's pieces and the choice plates. The
// engine cuts every piece from the places below.
//
// Regions (x, y, width x height; "s" is a button state: 0 normal, 1 under
// the pointer, 2 on or pressed, 3 disabled):
//
//   window frame             0, 0            1920 x 320 (its panel from y 64)
//   buttons 0 to 11          bx, 320 + 48s   128 x 48, bx = 0 save, 128 quick
//                            save, 256 load, 384 quick load, 512 auto, 640
//                            voice loop, 1024 skip all, 1152 skip read, 1280
//                            backlog, 896 settings, 1408 title, 1536 exit
//   prompt cells, voice      1664, 320 + 58k 58 x 58, k = 0 to 2
//   prompt cells, click wait 1664, 494 + 58k 58 x 58, k = 0 to 2
//   lock button, locked      1722, 320 + 57s 75 x 57, s = 0 to 2 (the row below,
//                                            the unlocked set's first, also
//                                            serves as its disabled look)
//   lock button, unlocked    1722, 491 + 57s 75 x 57, s = 0 to 3
//   hide-window button       1797, 320 + 58s 58 x 58
//   choice plates            0, 512 / 627 / 742  1044 x 115 (normal, under
//                                            the pointer, pressed)
//   balloon pieces           left corners x 1044, tiles x 1074 (26 wide),
//                            right corners x 1104; top row y 512 (30 high),
//                            middle row y 542 (26 high), bottom row y 572
//                            (30 high)
//   balloon tail             1044, 602       30 x 30
#pragma once
#include <string>

#include "tests/tools/sheet_canvas.h"

struct MessagePartsLayout {
    static constexpr int kWidth = 1920, kHeight = 864;
    static constexpr int kFrameHeight = 320;
    static constexpr int kButtonY = 320, kButtonWidth = 128, kButtonHeight = 48;
    static constexpr int kButtonX[12] = {0,    128,  256,  384, 512,  640,
                                         1024, 1152, 1280, 896, 1408, 1536};
    static constexpr int kPromptX = 1664, kPromptVoiceY = 320, kPromptWaitY = 494, kCell = 58,
                         kPromptCells = 3;
    static constexpr int kLockX = 1722, kLockedY = 320, kUnlockedY = 491, kLockWidth = 75,
                         kLockHeight = 57;
    static constexpr int kHideX = 1797, kHideY = 320, kHideSide = 58;
    static constexpr int kPlateY[3] = {512, 627, 742};
    static constexpr int kPlateWidth = 1044, kPlateHeight = 115;
    static constexpr int kBalloonLeftX = 1044, kBalloonTileX = 1074, kBalloonRightX = 1104;
    static constexpr int kBalloonTopY = 512, kBalloonMiddleY = 542, kBalloonBottomY = 572;
    static constexpr int kBalloonTailY = 602, kBalloonCorner = 30, kBalloonTile = 26;
    // The top of the frame's panel, above the speaker's name line (80).
    static constexpr int kPanelTop = 64;
};

// The picture, and the same as .akb bytes; both throw std::runtime_error when
// no Japanese font can be had.
SheetCanvas DrawMessageParts();
std::string BuildMessageParts();
