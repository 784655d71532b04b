#include "tests/tools/title_sheet.h"

#include "tests/tools/sheet_canvas.h"

namespace {

using L = TitleSheetLayout;

const char* const kLabels[12] = {
    "はじめから", "つづきから", "ロード",   "環境設定",     "おまけ",         "ゲーム終了",
    "CGモード",   "シーン回想", "音楽鑑賞", "エンディング", "おまけシナリオ", "戻る",
};
constexpr uint32_t kText[4] = {0xFFFFFFFF, 0xFFFFE08A, 0xFFD0D8E8, 0xFF8A8A90};
constexpr uint32_t kEdge[4] = {0xFF8098C0, 0xFFFFD870, 0xFF506890, 0xFF606068};

}  // namespace

std::string BuildTitleSheet() {
    SheetCanvas s(L::kWidth, L::kHeight);
    for (int k = 0; k < 12; ++k) {
        for (int state = 0; state < 4; ++state) {
            const int x = L::CellX(k), y = L::CellY(k) + L::kButtonHeight * state;
            // A plate narrower than the button with a thin line above and
            // below, the label centred; pressed sits two pixels lower.
            const int drop = state == 2 ? 2 : 0;
            s.Fill(x + 16, y + 8 + drop, L::kButtonWidth - 32, L::kButtonHeight - 16,
                   TitleSheetColours::kPlate[state]);
            s.Fill(x + 16, y + 8 + drop, L::kButtonWidth - 32, 2, kEdge[state]);
            s.Fill(x + 16, y + L::kButtonHeight - 10 + drop, L::kButtonWidth - 32, 2, kEdge[state]);
            s.Text(kLabels[k], x, y + drop, L::kButtonWidth, L::kButtonHeight, 44, kText[state]);
        }
    }
    return s.Build();
}

std::string BuildTitleBackground() {
    SheetCanvas s(1920, 1080);
    // A night sky over the sea, a lighthouse on the right, the name above
    // the menu.
    s.Panel(0, 0, 1920, 700, 0, 0xFF0A1230, 0xFF34507A, 0xFF0A1230, 0);
    s.Panel(0, 700, 1920, 380, 0, 0xFF1C2E4C, 0xFF060A18, 0xFF1C2E4C, 0);
    s.Fill(1600, 420, 60, 280, 0xFFE8E4DA);
    s.Fill(1600, 500, 60, 30, 0xFFB03A30);
    s.Fill(1600, 600, 60, 30, 0xFFB03A30);
    s.Fill(1585, 380, 90, 40, 0xFF303848);
    s.Fill(1605, 390, 50, 24, 0xFFFFF0A0);
    s.Text("霧の灯台", 0, 150, 1920, 180, 150, 0xFFF4F0E6);
    s.Text("tavrosel_re sample game", 0, 330, 1920, 60, 36, 0xFFB8C4DC);
    return s.Build();
}
