/*
 * Reads the dialog sheet's line source into a DialogSheetSource and draws it onto a SheetCanvas at
 * the DialogSheetLayout positions, returning the canvas's encoded bytes. Parsing keys off the
 * first word of each line. Drawing lays out the frame, the row texts, three button states, four
 * check box states, the check label and three clear-button states.
 */
#include "tests/tools/dialog_sheet.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "tests/tools/sheet_canvas.h"

namespace {

using L = DialogSheetLayout;
using C = DialogSheetColours;

constexpr unsigned kBorder = 0xFFC8D4EC;
}  // namespace

DialogSheetSource ParseDialogSheetSource(const std::string& text) {
    DialogSheetSource source;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Blank lines and lines starting with ';' are skipped.
        if (line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        // row stays -1 unless the key is "row" and a number follows, so a row line with a missing
        // or bad number falls through every branch to the exception.
        int row = -1;
        if (key == "row") words >> row;
        std::string rest;
        // The text is the rest of the line with leading whitespace skipped, so it may hold spaces.
        std::getline(words >> std::ws, rest);
        // A repeated key replaces the earlier text. Rows outside 0 to 11 reach the exception.
        if (key == "row" && row >= 0 && row < L::kRows)
            source.rows[row] = rest;
        else if (key == "yes")
            source.yes = rest;
        else if (key == "no")
            source.no = rest;
        else if (key == "ok")
            source.ok = rest;
        else if (key == "check")
            source.check = rest;
        else if (key == "clear")
            source.clear = rest;
        else
            throw std::runtime_error("unknown dialog sheet line: " + line);
    }
    return source;
}

std::string BuildDialogSheet(const DialogSheetSource& source) {
    SheetCanvas s(L::kWidth, L::kHeight);
    s.Box(0, 0, L::kFrameWidth, L::kFrameHeight, C::kFrame, kBorder);
    for (const auto& [row, text] : source.rows)
        s.Text(text, L::kTextX, L::kRowHeight * row, L::kTextWidth, L::kRowHeight, 36);
    // Each state lies one button height lower than the last. Yes and no sit side by side from
    // kButtonY, the single ok button from kSingleY, and each box is inset 6 pixels.
    for (int state = 0; state < 3; ++state) {
        const int y = L::kButtonY + L::kButtonHeight * state;
        const int single = L::kSingleY + L::kButtonHeight * state;
        const int w = L::kButtonWidth, h = L::kButtonHeight;
        s.Box(6, y + 6, w - 12, h - 12, C::kButton[state], kBorder);
        s.Text(source.yes, 0, y, w, h, 34);
        s.Box(w + 6, y + 6, w - 12, h - 12, C::kButton[state], kBorder);
        s.Text(source.no, w, y, w, h, 34);
        s.Box(6, single + 6, w - 12, h - 12, C::kButton[state], kBorder);
        s.Text(source.ok, 0, single, w, h, 34);
    }
    for (int state = 0; state < 4; ++state) {
        const int y = L::kCheckY + L::kCheckHeight * state;
        // The fourth check state reuses the third state's colour and adds the filled mark.
        s.Box(L::kCheckX + 4, y + 4, L::kCheckWidth - 8, L::kCheckHeight - 8,
              C::kButton[std::min(state, 2)], kBorder);
        if (state == 3)
            s.Fill(L::kCheckX + 12, y + 12, L::kCheckWidth - 24, L::kCheckHeight - 24, C::kCheckOn);
    }
    s.Text(source.check, L::kLabelX, L::kLabelY, L::kLabelWidth, L::kLabelHeight, 24);
    // The clear button's three states stack downward by kClearHeight, each box inset 3 pixels.
    for (int state = 0; state < 3; ++state) {
        const int y = L::kClearY + L::kClearHeight * state;
        s.Box(L::kClearX + 3, y + 3, L::kClearWidth - 6, L::kClearHeight - 6, C::kButton[state],
              kBorder);
        s.Text(source.clear, L::kClearX, y, L::kClearWidth, L::kClearHeight, 24);
    }
    return s.Build();
}
