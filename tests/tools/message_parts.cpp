#include "tests/tools/message_parts.h"

#include <algorithm>
#include <string>

#include "core/string.h"
#include "tests/tools/sheet_canvas.h"

namespace {

using L = MessagePartsLayout;

// The looks of a control in each state: fill from top to bottom, border and
// label colours (0xAARRGGBB).
struct Look {
    unsigned top, bottom, border, label;
};
constexpr Look kLooks[4] = {
    {0xFF2C4270, 0xFF1A2848, 0xFF8FA8D8, 0xFFFFFFFF},  // normal
    {0xFF4A70B4, 0xFF2E4C88, 0xFFFFE6A0, 0xFFFFFFFF},  // under the pointer
    {0xFFE4BC54, 0xFFB48A2A, 0xFFFFF4C8, 0xFF2A1C08},  // on or pressed
    {0x90404858, 0x90303440, 0x90707888, 0x90A0A4B0},  // disabled
};
constexpr unsigned kShadow = 0xA0000000;

// Labels of buttons 0 to 11.
const char* const kLabels[12] = {"セーブ", "Ｑセーブ",   "ロード",   "Ｑロード",
                                 "オート", "音声ループ", "スキップ", "既読スキップ",
                                 "ログ",   "設定",       "タイトル", "終了"};

// Text with a one-pixel shadow below and to the right.
void Label(SheetCanvas& s, const std::string& text, int x, int y, int w, int h, int size,
           unsigned colour) {
    if (colour >> 24 == 0xFF) s.Text(text, x + 1, y + 1, w, h, size, kShadow);
    s.Text(text, x, y, w, h, size, colour);
}

int LabelSize(const std::string& text, int width) {
    const int chars = static_cast<int>(Utf8ToWide(text).size());
    return std::min(22, (width - 24) / std::max(chars, 1));
}

void Frame(SheetCanvas& s) {
    // The panel the text sits on, with the speaker's name line (window rows
    // 80 to 120, drawn by the engine on spoken pages only) inside its top,
    // and a rule above the button row. The frame holds no plate of its own
    // for the name: a narration page would show it empty.
    s.Panel(24, L::kPanelTop, 1872, 314 - L::kPanelTop, 28, 0xF01C2C50, 0xF00E1630, 0xFFC8D8F0, 3);
    s.Panel(30, L::kPanelTop + 6, 1860, 10, 5, 0x40FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0);
    s.Fill(60, 246, 1800, 1, 0x60C8D8F0);
}

void Buttons(SheetCanvas& s) {
    for (int b = 0; b < 12; ++b) {
        const int x = L::kButtonX[b];
        const int size = LabelSize(kLabels[b], L::kButtonWidth);
        for (int state = 0; state < 4; ++state) {
            const Look& k = kLooks[state];
            const int y = L::kButtonY + L::kButtonHeight * state;
            s.Panel(x + 4, y + 5, L::kButtonWidth - 8, L::kButtonHeight - 10, 19, k.top, k.bottom,
                    k.border, 2);
            Label(s, kLabels[b], x + 4, y + 5, L::kButtonWidth - 8, L::kButtonHeight - 10, size,
                  k.label);
        }
    }
}

// A padlock on a rounded plate: shut, or with the shackle lifted.
void Lock(SheetCanvas& s, int x, int y, int state, bool locked) {
    const Look& k = kLooks[state];
    s.Panel(x + 4, y + 4, L::kLockWidth - 8, L::kLockHeight - 8, 16, k.top, k.bottom, k.border, 2);
    const double cx = x + L::kLockWidth / 2.0;
    const double bodyTop = y + 27;
    const double lift = locked ? 0.0 : 6.0;
    s.Ring(cx, bodyTop - lift, 8.5, 3.5, 0, static_cast<int>(bodyTop - lift) + 1, k.label);
    s.Fill(static_cast<int>(cx - 10), static_cast<int>(bodyTop - lift), 4,
           static_cast<int>(lift) + 2, k.label);
    if (locked) s.Fill(static_cast<int>(cx + 6.5), static_cast<int>(bodyTop), 4, 2, k.label);
    s.Panel(static_cast<int>(cx - 14), static_cast<int>(bodyTop), 28, 20, 4, k.label, k.label,
            k.label, 0);
    s.Disc(cx, bodyTop + 9, 2.5, k.top | 0xFF000000);
}

// A round button with a downward chevron: hide the window.
void Hide(SheetCanvas& s, int y, int state) {
    const Look& k = kLooks[state];
    const int x = L::kHideX;
    s.Panel(x + 4, y + 4, L::kHideSide - 8, L::kHideSide - 8, 25, k.top, k.bottom, k.border, 2);
    const double cx = x + L::kHideSide / 2.0, cy = y + L::kHideSide / 2.0;
    s.Triangle(cx - 12, cy - 7, cx + 12, cy - 7, cx, cy + 9, k.label);
    s.Triangle(cx - 6, cy - 7, cx + 6, cy - 7, cx, cy + 2, k.top | 0xFF000000);
}

// The prompt: a note that grows while the voice plays, an arrow that bobs
// while the page waits for a click.
void Prompt(SheetCanvas& s) {
    for (int k = 0; k < L::kPromptCells; ++k) {
        const int y = L::kPromptVoiceY + L::kCell * k;
        Label(s, "♪", L::kPromptX, y, L::kCell, L::kCell, 30 + 4 * k, 0xFFFFE08A);
        const double cx = L::kPromptX + L::kCell / 2.0;
        const double top = L::kPromptWaitY + L::kCell * k + 16 + 4 * k;
        s.Triangle(cx - 13, top + 1, cx + 13, top + 1, cx, top + 21, kShadow);
        s.Triangle(cx - 13, top, cx + 13, top, cx, top + 20, 0xFFFFE08A);
    }
}

void Plates(SheetCanvas& s) {
    for (int state = 0; state < 3; ++state) {
        const Look& k = kLooks[state == 2 ? 2 : state];
        const unsigned top = state == 2 ? 0xF0A07C30 : (k.top & 0x00FFFFFF) | 0xE8000000;
        const unsigned bottom = state == 2 ? 0xF0705418 : (k.bottom & 0x00FFFFFF) | 0xE8000000;
        s.Panel(8, L::kPlateY[state] + 10, L::kPlateWidth - 16, L::kPlateHeight - 20, 22, top,
                bottom, k.border, 3);
        s.Panel(20, L::kPlateY[state] + 16, L::kPlateWidth - 40, 12, 6, 0x38FFFFFF, 0x00FFFFFF,
                0x00FFFFFF, 0);
    }
}

// The balloon is drawn whole on a small canvas and cut into its pieces.
void Balloon(SheetCanvas& s) {
    constexpr int C = L::kBalloonCorner, T = L::kBalloonTile;
    constexpr unsigned kFill = 0xF0142036, kBorder = 0xFFD8E4FF;
    SheetCanvas whole(2 * C + T, 2 * C + T);
    whole.Panel(2, 4, 2 * C + T - 4, C + T + 16 - 4, 12, kFill, kFill, kBorder, 2);
    auto copy = [&s](const SheetCanvas& from, int fx, int fy, int w, int h, int tx, int ty) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) s.Fill(tx + i, ty + j, 1, 1, from.At(fx + i, fy + j));
    };
    const int columns[3][2] = {
        {0, L::kBalloonLeftX}, {C, L::kBalloonTileX}, {C + T, L::kBalloonRightX}};
    const int widths[3] = {C, T, C};
    const int rows[3][3] = {
        {0, L::kBalloonTopY, C}, {C, L::kBalloonMiddleY, T}, {C + T, L::kBalloonBottomY, C}};
    for (int c = 0; c < 3; ++c)
        for (const auto& row : rows)
            copy(whole, columns[c][0], row[0], widths[c], row[2], columns[c][1], row[1]);

    // The tail: the bottom edge with a point below its middle.
    SheetCanvas tail(C, C);
    for (int x = 0; x < C; ++x)
        for (int y = 0; y < C; ++y)
            tail.Fill(x, y, 1, 1, whole.At(C + std::min(x, T - 1), C + T + y));
    tail.Triangle(4, 12, 26, 12, 15, 29, kBorder);
    tail.Triangle(7.5, 11, 22.5, 11, 15, 25, kFill);
    copy(tail, 0, 0, C, C, L::kBalloonLeftX, L::kBalloonTailY);
}

}  // namespace

SheetCanvas DrawMessageParts() {
    SheetCanvas s(L::kWidth, L::kHeight);
    Frame(s);
    Buttons(s);
    Prompt(s);
    for (int state = 0; state < 4; ++state) {
        if (state < 3) Lock(s, L::kLockX, L::kLockedY + L::kLockHeight * state, state, true);
        Lock(s, L::kLockX, L::kUnlockedY + L::kLockHeight * state, state, false);
        Hide(s, L::kHideY + L::kHideSide * state, state);
    }
    Plates(s);
    Balloon(s);
    return s;
}

std::string BuildMessageParts() {
    return DrawMessageParts().Build();
}
