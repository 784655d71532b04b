// Draws the confirmation dialogs' picture sheet ("dialog_p.akb"): the frame,
// one text line per row, the buttons in their three states, the check box
// in its four, the check box's label and the note editor's clear button,
// with the texts set in the installed Japanese font.
//
// The readable source is one entry a line ("; " starts a comment):
//   row <n> <text>      the text line of row n (0 to 11)
//   yes <text>          the first button's label
//   no <text>           the second button's label
//   ok <text>           the single button's label
//   check <text>        the check box's label
//   clear <text>        the label of the note editor's clear button
#pragma once
#include <map>
#include <string>

struct DialogSheetSource {
    std::map<int, std::string> rows;  // UTF-8
    std::string yes, no, ok, check, clear;
};

// Throws std::runtime_error on a line it does not know.
DialogSheetSource ParseDialogSheetSource(const std::string& text);

// Where the pieces lie (the engine reads them from these places).
struct DialogSheetLayout {
    static constexpr int kWidth = 1567, kHeight = 1297;
    static constexpr int kFrameWidth = 817, kFrameHeight = 343;
    static constexpr int kTextX = 817, kRowHeight = 60, kTextWidth = 750, kRows = 12;
    static constexpr int kButtonY = 751, kSingleY = 1024, kButtonWidth = 294, kButtonHeight = 91;
    static constexpr int kCheckX = 817, kCheckY = 720, kCheckWidth = 43, kCheckHeight = 41;
    static constexpr int kLabelX = 588, kLabelY = 751, kLabelWidth = 220, kLabelHeight = 40;
    static constexpr int kClearX = 860, kClearY = 720, kClearWidth = 96, kClearHeight = 57;
};
// The colours of the pieces, 0xAARRGGBB (tests look for them).
struct DialogSheetColours {
    static constexpr unsigned kFrame = 0xFF1E2A44;
    static constexpr unsigned kButton[3] = {0xFF34507C, 0xFF5C86C8, 0xFF1C2C48};
    static constexpr unsigned kCheckOn = 0xFFE8C040;
};

// The sheet as .akb bytes; throws std::runtime_error when no Japanese font
// can be had.
std::string BuildDialogSheet(const DialogSheetSource& source);
