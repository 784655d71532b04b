/*
 * Draws the title screen's two pictures on a SheetCanvas. One is a button sheet of twelve labelled
 * buttons in four states each. The other is a night background parsed from a picture-source text,
 * with the game's name written over it. Each public function rebuilds its canvas from scratch,
 * then either encodes it with Build or turns it into pixels with CanvasPicture. So the file form
 * and the pixel form come from the same drawing.
 */
#include "tests/tools/title_sheet.h"

#include "tests/tools/picture_source.h"
#include "tests/tools/sheet_canvas.h"

namespace {

using L = TitleSheetLayout;

// Indexed by button number k: the first six belong to the main menu, the last six to the extra
// menu.
const char* const kLabels[12] = {
    "はじめから", "つづきから", "ロード",   "環境設定",     "おまけ",         "ゲーム終了",
    "CGモード",   "シーン回想", "音楽鑑賞", "エンディング", "おまけシナリオ", "戻る",
};
// Text and edge-line colours indexed by state, in the same order as TitleSheetColours::kPlate.
constexpr uint32_t kText[4] = {0xFFFFFFFF, 0xFFFFE08A, 0xFFD0D8E8, 0xFF8A8A90};
constexpr uint32_t kEdge[4] = {0xFF8098C0, 0xFFFFD870, 0xFF506890, 0xFF606068};

}  // namespace

namespace {

SheetCanvas TitleSheet() {
    SheetCanvas s(L::kWidth, L::kHeight);
    for (int k = 0; k < 12; ++k) {
        for (int state = 0; state < 4; ++state) {
            // Buttons fill four columns and three rows of cells, each state 88 px below the one
            // before; button 5 in state 2 sits at x 832, y 352 + 176 = 528.
            const int x = L::CellX(k), y = L::CellY(k) + L::kButtonHeight * state;
            // A plate narrower than the button with a thin line above and
            // below, the label centred; pressed sits two pixels lower.
            const int drop = state == 2 ? 2 : 0;
            // The plate is inset 16 px at each side and 8 px at top and bottom, making it 800 ×
            // 72; even when pressed it ends on row 81 of the button's 88.
            s.Fill(x + 16, y + 8 + drop, L::kButtonWidth - 32, L::kButtonHeight - 16,
                   TitleSheetColours::kPlate[state]);
            s.Fill(x + 16, y + 8 + drop, L::kButtonWidth - 32, 2, kEdge[state]);
            // The lower line covers the plate's last two rows, y + 78 and y + 79, plus the drop.
            s.Fill(x + 16, y + L::kButtonHeight - 10 + drop, L::kButtonWidth - 32, 2, kEdge[state]);
            s.Text(kLabels[k], x, y + drop, L::kButtonWidth, L::kButtonHeight, 44, kText[state]);
        }
    }
    return s;
}

}  // namespace

std::string BuildTitleSheet() {
    return TitleSheet().Build();
}

SourcePicture TitleSheetPicture() {
    return CanvasPicture(TitleSheet());
}

namespace {

// The title's scene: a moonlit night over the sea, fog on the water, the
// lighthouse on its headland with its beam reaching towards the menu. The
// sky behind the menu keeps the night blue the buttons' plates are made for.
const char* const kTitleScene = R"(size 1920 1080
rect 0 0 1920 700 vertical 0xFF0A1230 0xFF34507A
; Stars, a few brighter ones, the moon and its glow.
repeat 10 190 0
  ellipse 60 50 2 2 0xD0FFFFFF
  ellipse 150 130 2 2 0x90FFFFFF
  ellipse 100 380 2 2 0x70FFFFFF
  ellipse 20 250 1 1 0x90FFFFFF
end
repeat 4 420 0
  ellipse 240 90 3 3 0xFFFFFFF0
  ellipse 240 90 12 12 radial 0x60FFFFF0 0x00FFFFF0
end
ellipse 330 190 260 260 radial 0x50E8F0FF 0x00E8F0FF
ellipse 330 190 56 56 0xFFF4F2E6
ellipse 312 178 12 10 0x30A0A8C0
ellipse 348 206 8 7 0x30A0A8C0
; Far hills, the sea, the moon's road and the fog over the water.
polygon 0xFF1E2C4E 0 700 0 660 140 640 300 655 420 690 520 700
polygon 0xFF223254 560 700 700 676 860 670 1000 690 1080 700
rect 0 700 1920 380 vertical 0xFF1C2E4C 0xFF060A18
repeat 8 0 34
  line 300 720 360 720 3 0x70F4F2E6
  line 280 737 320 737 2 0x50F4F2E6
end
ellipse 760 704 600 24 radial 0x50C0CCE0 0x00C0CCE0
ellipse 300 712 420 20 radial 0x40C0CCE0 0x00C0CCE0
ellipse 1200 760 700 40 radial 0x30C0CCE0 0x00C0CCE0
; The headland, the beam and the lighthouse.
polygon vertical 0xFF141C34 0xFF080C18 1420 1080 1440 760 1500 700 1560 690 1700 700 1800 720 1920 740 1920 1080
polygon horizontal 0x00FFF0B0 0x60FFF0B0 760 300 1630 388 1630 410 760 470
ellipse 1630 399 120 120 radial 0x90FFF0B0 0x00FFF0B0
polygon vertical 0xFFE4E0D6 0xFFB4B0A8 1600 700 1660 700 1652 420 1608 420
polygon 0xFFA8403A 1605 620 1655 620 1654 580 1606 580
polygon 0xFFA8403A 1607 520 1653 520 1652 484 1608 484
rect 1596 412 68 12 0xFF1C2234
rect 1610 380 40 32 0xFFFFF0B0
polygon 0xFF1C2234 1602 382 1630 356 1658 382
ellipse 1560 700 90 14 radial 0x60FFF0B0 0x00FFF0B0
)";

SheetCanvas TitleBackground() {
    // The canvas takes its size from the parsed scene.
    const SourcePicture scene = ParsePictureSource(kTitleScene);
    SheetCanvas s(scene.width, scene.height);
    s.Paste(scene.pixels, scene.width, scene.height, 0, 0);
    // The name above the menu.
    s.Text("霧の灯台", 0, 150, 1920, 180, 150, 0xFFF4F0E6);
    // Both names are drawn after the paste, so they lie over the scene.
    s.Text("tavrosel_re sample game", 0, 330, 1920, 60, 36, 0xFFB8C4DC);
    return s;
}

}  // namespace

std::string BuildTitleBackground() {
    return TitleBackground().Build();
}

SourcePicture TitleBackgroundPicture() {
    return CanvasPicture(TitleBackground());
}
