#include "tests/tools/saveload_sheet.h"

#include <string>

#include "tests/tools/sheet_canvas.h"

namespace {

using L = SaveLoadSheetLayout;
using C = SaveLoadSheetColours;

constexpr unsigned kBorder = 0xFFC8D4EC;
constexpr unsigned kDisabledBorder = 0xFF707880;
// Button fills by state: normal, under the pointer, pressed, disabled.
constexpr unsigned kButton[4] = {0xFF34507C, 0xFF5C86C8, 0xFF1C2C48, 0xFF3C4048};
constexpr unsigned kGold = 0xFFFFC860;

// A button of `states` states stacked downwards from (x, y).
void Buttons(SheetCanvas& s, int x, int y, int w, int h, int states, const std::string& label,
             int size) {
    for (int state = 0; state < states; ++state) {
        const int top = y + h * state;
        s.Box(x + 3, top + 3, w - 6, h - 6, kButton[state], state == 3 ? kDisabledBorder : kBorder);
        s.Text(label, x, top, w, h, size, state == 3 ? 0xFF9098A0 : 0xFFFFFFFF);
    }
}

}  // namespace

std::string BuildSaveLoadSheet() {
    SheetCanvas s(L::kWidth, L::kHeight);
    // The screen switches (four states), back, the scroll buttons.
    Buttons(s, 0, 0, 284, 181, 4, "セーブ", 48);
    Buttons(s, 286, 0, 284, 181, 4, "ロード", 48);
    Buttons(s, 690, 0, 284, 112, 3, "戻る", 40);
    Buttons(s, 630, 0, 60, 131, 4, "▲", 30);
    Buttons(s, 570, 0, 60, 131, 4, "▼", 30);
    // Delete and clear all.
    Buttons(s, 690, 336, 136, 91, 3, "削除", 30);
    Buttons(s, 826, 336, 136, 91, 3, "初期化", 28);
    // The title plates.
    for (const auto& [y, text] : {std::pair<int, const char*>{609, "ロード"}, {767, "セーブ"}}) {
        s.Box(700, y, 265, 158, 0xFF142440, kGold);
        s.Text(text, 700, y, 265, 158, 60, kGold);
    }
    // The tabs: the save screen's, the load screen's, auto and quick saves.
    Buttons(s, 0, 724, 296, 91, 3, "セーブデータ", 30);
    Buttons(s, 296, 724, 296, 91, 3, "セーブデータ", 30);
    Buttons(s, 296, 997, 296, 91, 3, "オートセーブ", 30);
    Buttons(s, 0, 997, 296, 91, 3, "クイックセーブ", 30);
    // The scroll thumb's pieces, three states side by side.
    for (int state = 0; state < 3; ++state) {
        const int x = 608 + 40 * state;
        s.Box(x + 4, 1032, 32, 20, kButton[state], kBorder);
        s.Fill(x + 4, 1052, 32, 74, kButton[state]);
        s.Fill(x + 4, 1052, 2, 74, kBorder);
        s.Fill(x + 34, 1052, 2, 74, kBorder);
        s.Box(x + 4, 1128, 32, 20, kButton[state], kBorder);
    }
    // Rows: the new-save row, the newest save, any other save; each in three
    // states, with the thumbnail's frame.
    const char* kinds[3] = {"新しくセーブする", "NEW", ""};
    for (int kind = 0; kind < 3; ++kind) {
        for (int state = 0; state < 3; ++state) {
            const int y = L::kRowHeight * (3 * kind + state);
            s.Box(L::kRowX, y, L::kRowWidth, L::kRowHeight - 2, C::kRow[state], kBorder);
            if (kind == 0) {
                s.Text(kinds[0], L::kRowX, y, L::kRowWidth - 200, L::kRowHeight, 40);
            } else {
                s.Fill(L::kRowX + L::kThumbX - 2, y + L::kThumbY - 2, L::kThumbWidth + 4,
                       L::kThumbHeight + 4, C::kThumbFrame);
                s.Text("No.", L::kRowX + 380, y + 17, 64, 35, 26, kGold);
                if (kind == 1) s.Text(kinds[1], L::kRowX + 1180, y + 10, 100, 40, 30, kGold);
            }
        }
    }
    // Digits of the slot number, then the date and time characters.
    for (int d = 0; d < 10; ++d) {
        s.Text(std::to_string(d), L::kRowX + 24 * d, 1107, 24, 35, 32, kGold);
        s.Text(std::to_string(d), L::kRowX + 15 * d, 1142, 15, 21, 20);
    }
    s.Text("/", 1123, 1142, 15, 21, 20);
    s.Text(":", 1138, 1142, 15, 21, 20);
    return s.Build();
}

namespace {

SheetCanvas SaveLoadBackground() {
    SheetCanvas s(1920, 1080);
    s.Fill(0, 0, 1920, 1080, C::kBackground);
    // The list's frame, the scroll bar's groove and the help line's band.
    s.Box(0, 107, 1459, 877, 0xFF0C1422, 0xFF3A4A66);
    s.Box(1508, 173, 48, 720, 0xFF0C1422, 0xFF3A4A66);
    s.Box(170, 1006, 1192, 52, 0xFF0C1422, 0xFF3A4A66);
    return s;
}

}  // namespace

std::string BuildSaveLoadBackground() {
    return SaveLoadBackground().Build();
}

SourcePicture SaveLoadBackgroundPicture() {
    return CanvasPicture(SaveLoadBackground());
}
