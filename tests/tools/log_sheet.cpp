#include "tests/tools/log_sheet.h"

#include "tests/tools/sheet_canvas.h"

namespace {

using L = LogSheetLayout;
using C = LogSheetColours;

// Per look: normal, under the pointer, pressed, disabled.
constexpr unsigned kFill[4] = {0xFF2E4470, 0xFF4C70B0, 0xFF1C2A48, 0xFF3A3F48};
constexpr unsigned kBorder[4] = {0xFFC8D4EC, 0xFFFFFFFF, 0xFF8090B0, 0xFF6A707A};
constexpr unsigned kLabel[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFD0D8E8, 0xFF8A9098};
constexpr unsigned kThumbLooks[3] = {C::kThumb, 0xFFE0E8FF, 0xFF8098D0};

void Button(SheetCanvas& s, int x, int y, int w, int h, int look, const char* label, int size) {
    s.Panel(x + 3, y + 3, w - 6, h - 6, 10, kFill[look], kFill[look] - 0x00101010, kBorder[look],
            2);
    if (label != nullptr) s.Text(label, x, y, w, h, size, kLabel[look]);
}

// An arrow button: a triangle pointing up or down.
void Arrow(SheetCanvas& s, int x, int y, int look, bool up) {
    constexpr int w = 60, h = 131;
    s.Panel(x + 4, y + 4, w - 8, h - 8, 8, kFill[look], kFill[look] - 0x00101010, kBorder[look], 2);
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    if (up) {
        s.Triangle(cx, cy - 22, cx - 18, cy + 14, cx + 18, cy + 14, kLabel[look]);
    } else {
        s.Triangle(cx, cy + 22, cx - 18, cy - 14, cx + 18, cy - 14, kLabel[look]);
    }
}

}  // namespace

std::string BuildLogControlsSheet() {
    SheetCanvas s(L::kWidth, L::kHeight);
    for (int look = 0; look < 4; ++look) {
        // Play the checked voices, 284 x 181 at 0, 181 look.
        Button(s, 0, 181 * look, 284, 181, look, "チェックした\n音声を再生", 30);
        // Newer and older arrows, 60 x 131 at 284 / 344, 131 look.
        Arrow(s, 284, 131 * look, look, false);
        Arrow(s, 344, 131 * look, look, true);
        // Resume, 96 x 57 at 404, 336 + 57 look.
        Button(s, 404, 336 + 57 * look, 96, 57, look, "再開", 24);
        // Voice, 133 x 91 at 500, 336 + 91 look.
        Button(s, 500, 336 + 91 * look, 133, 91, look, "♪ 音声", 28);
        // Page back and forward, 136 x 91 at 688, 91 look and 91 (look + 4).
        Button(s, 688, 91 * look, 136, 91, look, "前の頁", 28);
        Button(s, 688, 91 * (look + 4), 136, 91, look, "次の頁", 28);
    }
    // Back, 284 x 112 at 404, 112 look (never disabled).
    for (int look = 0; look < 3; ++look) Button(s, 404, 112 * look, 284, 112, look, "戻る", 40);
    // The check box, unchecked in three looks and checked, 43 x 41.
    for (int look = 0; look < 3; ++look)
        s.Box(324 + 3, 524 + 41 * look + 3, 37, 35, kFill[look], kBorder[look]);
    s.Box(324 + 3, 647 + 3, 37, 35, kFill[0], kBorder[0]);
    s.Text("✓", 324, 647, 43, 41, 32, 0xFFFFD860);
    // The thumb's pieces in three looks, 40 wide side by side from 367: the
    // top cap (573, 20 high), the middle (593, 74 high) and the bottom cap
    // (668, 20 high). Opaque, with a darker edge at the sides.
    for (int look = 0; look < 3; ++look) {
        const int x = 367 + 40 * look;
        s.Fill(x, 573, 40, 115, kThumbLooks[look]);
        s.Fill(x, 573, 3, 115, 0xFF5A6A90);
        s.Fill(x + 37, 573, 3, 115, 0xFF5A6A90);
        s.Fill(x + 12, 573 + 8, 16, 2, 0xFF5A6A90);
        s.Fill(x + 12, 668 + 10, 16, 2, 0xFF5A6A90);
    }
    return s.Build();
}

std::string BuildLogBackground() {
    SheetCanvas s(L::kBackgroundWidth, L::kBackgroundHeight);
    s.Panel(0, 0, L::kBackgroundWidth, L::kBackgroundHeight, 0, 0xFF0E1424, 0xFF1C2A48, 0xFF0E1424,
            0);
    // The three page strips: 21 + 312 i, 312 high, up to 1475.
    for (int i = 0; i < 3; ++i)
        s.Panel(8, 21 + 312 * i + 6, 1467, 300, 14, 0xE0182440, 0xE0101830, 0xFF3A5080, 2);
    // The control column and the scroll track's groove.
    s.Panel(1490, 16, 420, 1040, 16, 0xFF162038, 0xFF121A30, 0xFF3A5080, 2);
    s.Fill(1512, 177, 40, 712, C::kTrack);
    s.Text("履歴", 1587, 40, 284, 80, 52, 0xFFE8EEFF);
    return s.Build();
}
