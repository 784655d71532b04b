/*
 * Draws the settings screens' pictures as .akb bytes: the parts sheet, the cover page of labels
 * and slider grooves, and the background. The parts sheet starts from DrawSoundSettingParts on the
 * same canvas. It then adds switches, radio marks, the knob, arrows, the scroll thumb, the reset
 * and leave buttons, choice marks and tabs, each as a row of states placed by SettingSheetLayout's
 * offsets. SettingBackground draws the background once for both its byte form and its
 * SourcePicture form, so the two agree.
 */
#include "tests/tools/setting_sheets.h"

#include "tests/tools/sheet_canvas.h"
#include "tests/tools/sound_setting_sheets.h"

#include "core/string.h"

namespace {

using L = SettingSheetLayout;
using C = SettingSheetColours;

constexpr uint32_t kWhite = 0xFFFFFFFF, kGold = 0xFFFFD870, kLine = 0xFF8098C0;
// Border and fill darkening of the states normal, pointed at, pressed.
constexpr uint32_t kBorder[4] = {0xFF8098C0, 0xFFFFD870, 0xFF506890, 0xFF505058};

// A face with a border that shows the state; pressed is darker.
void Face(SheetCanvas& s, int x, int y, int w, int h, uint32_t fill, int state) {
    // Halves each colour channel and keeps alpha. The 0xFEFEFE mask clears every channel's low bit
    // first, so the shift cannot carry it into the channel below. Example: 0xFF283850 gives
    // 0xFF141C28.
    const uint32_t dark = ((fill & 0xFEFEFE) >> 1) | (fill & 0xFF000000);
    const uint32_t face = state == 2 ? dark : fill;
    // Inset by 2 on each side, so neighbouring states in a row never touch.
    s.Panel(x + 2, y + 2, w - 4, h - 4, 6, face, face, kBorder[state], 3);
}

// Text from the box's left edge: centred in a box as wide as its
// characters at full width.
void LeftText(SheetCanvas& s, const char* utf8, int x, int y, int h, int size, uint32_t colour) {
    CStringUTF8 text(utf8);
    // The box is GetCharCount() * size wide, so "環境設定" at size 44 gets 176 pixels and its centred
    // text begins at x.
    s.Text(utf8, x, y, text.GetCharCount() * size, h, size, colour);
}

}  // namespace

std::string BuildSettingParts() {
    SheetCanvas s(L::kWidth, L::kHeight);
    DrawSoundSettingParts(s);
    for (int value = 0; value < 2; ++value) {
        for (int state = 0; state < 3; ++state) {
            // OFF's three states come first, then ON's: ON pointed at (value 1, state 1) is column
            // 1 * 3 + 1 = 4.
            const int x = L::kSwitchWidth * (value * 3 + state);
            Face(s, x, L::kSwitchY, L::kSwitchWidth, L::kSwitchHeight,
                 value ? C::kSwitchOn : C::kSwitchOff, state);
            s.Text(value ? "ON" : "OFF", x, L::kSwitchY, L::kSwitchWidth, L::kSwitchHeight, 26,
                   state == 1 ? kGold : kWhite);
            Face(s, x, L::kRadioY, L::kSwitchWidth, L::kSwitchHeight, C::kSwitchOff, state);
            // The radio row shares these columns; only ON adds the filled mark.
            if (value) s.Fill(x + 30, L::kRadioY + 18, 36, 21, C::kSwitchOn);
        }
    }
    for (int state = 0; state < 3; ++state) {
        const int x = L::kKnob * state;
        // Only the pressed knob gets a different fixed colour; the other states use C::kKnob.
        const uint32_t knob = state == 2 ? 0xFFB0B8C8 : C::kKnob;
        s.Panel(x + 4, L::kKnobY + 4, L::kKnob - 8, L::kKnob - 8, 8, knob, knob, kBorder[state], 3);
        Face(s, L::kArrowWidth * state, L::kArrowY, L::kArrowWidth, L::kArrowHeight, 0xFF283850,
             state);
        s.Text("▲", L::kArrowWidth * state, L::kArrowY, L::kArrowWidth, L::kArrowHeight, 30,
               state == 1 ? kGold : kWhite);
        Face(s, L::kDownX + L::kArrowWidth * state, L::kArrowY, L::kArrowWidth, L::kArrowHeight,
             0xFF283850, state);
        s.Text("▼", L::kDownX + L::kArrowWidth * state, L::kArrowY, L::kArrowWidth, L::kArrowHeight,
               30, state == 1 ? kGold : kWhite);
        // The thumb: caps with a rim, a plain middle.
        const int tx = L::kThumbX + 40 * state;
        const uint32_t thumb = state == 2 ? 0xFF6888B8 : 0xFF5070A0;
        // The caps are kThumbCap - 4 tall and touch the middle, so cuts at kThumbCap and at
        // kThumbCap + kThumbSlice separate the three pieces.
        s.Fill(tx + 6, L::kThumbY + 4, 28, L::kThumbCap - 4, kBorder[state]);
        s.Fill(tx + 6, L::kThumbY + L::kThumbCap, 28, L::kThumbSlice, thumb);
        s.Fill(tx + 6, L::kThumbY + L::kThumbCap + L::kThumbSlice, 28, L::kThumbCap - 4,
               kBorder[state]);
        Face(s, L::kResetWidth * state, L::kResetY, L::kResetWidth, L::kResetHeight, 0xFF283850,
             state);
        s.Text("初期値", L::kResetWidth * state, L::kResetY, L::kResetWidth, L::kResetHeight, 30,
               state == 1 ? kGold : kWhite);
        Face(s, L::kLeaveWidth * state, L::kLeaveY, L::kLeaveWidth, L::kLeaveHeight, 0xFF283850,
             state);
        s.Text("戻る", L::kLeaveWidth * state, L::kLeaveY, L::kLeaveWidth, L::kLeaveHeight, 40,
               state == 1 ? kGold : kWhite);
        for (int chosen = 0; chosen < 2; ++chosen) {
            const int x = L::kChoiceWidth * state, y = L::kChoiceY + L::kChoiceHeight * chosen;
            // The pointed-at state gets a translucent white wash over its whole cell, under the
            // ring.
            if (state == 1) s.Fill(x, y, L::kChoiceWidth, L::kChoiceHeight, 0x30FFFFFF);
            s.Panel(x + 20, y + 22, 50, 50, 25, 0xFF202838, 0xFF202838, kBorder[state], 3);
            // The second row is the chosen look: the same 50-pixel ring with a dot at its centre,
            // 45 in and 47 down.
            if (chosen) s.Disc(x + 45, y + 47, 13, C::kSwitchOn);
        }
    }
    // Tabs: normal, pointed at, the current screen, not available.
    for (int state = 0; state < 4; ++state) {
        // State 2 shows the current screen in a brighter blue, and state 3 greys both fill and
        // text; both tab rows share these colours.
        const uint32_t fill = state == 2 ? 0xFF2E6EC8 : state == 3 ? 0xFF303038 : 0xFF283850;
        const uint32_t text = state == 1 ? kGold : state == 3 ? 0xFF808088 : kWhite;
        const int x = L::kTabWidth * state;
        s.Panel(x + 2, L::kTabY + 2, L::kTabWidth - 4, L::kTabHeight - 4, 10, fill, fill,
                kBorder[state], 3);
        s.Text("システム設定", x, L::kTabY, L::kTabWidth, L::kTabHeight, 38, text);
        s.Panel(x + 2, L::kSoundTabY + 2, L::kTabWidth - 4, L::kTabHeight - 4, 10, fill, fill,
                kBorder[state], 3);
        s.Text("サウンド設定", x, L::kSoundTabY, L::kTabWidth, L::kTabHeight, 38, text);
    }
    return s.Build();
}

std::string BuildSettingCover() {
    SheetCanvas s(1450, 1800);
    s.Fill(0, 0, 1450, 1800, C::kPage);
    auto header = [&s](const char* text, int y) {
        LeftText(s, text, 20, y, 40, 32, kGold);
        s.Fill(20, y + 44, 1410, 2, kLine);
    };
    auto label = [&s](const char* text, int x, int y, int h = 57) {
        LeftText(s, text, x, y, h, 26, kWhite);
    };
    // A slider's groove under its knob: from the knob's centre at 0 to its
    // centre at 1.
    auto track = [&s](int x, int y, int range) { s.Fill(x + 20, y + 17, range, 6, 0xFF506890); };
    header("メッセージ", 20);
    label("文字表示速度", 20, 85);
    track(304, 93, 258);
    label("句読点ウェイト", 20, 158);
    label("選択肢後オートセーブ", 20, 231);
    label("吹き出しヘルプ", 20, 305);
    label("既読スキップ", 760, 85);
    track(1014, 93, 258);
    label("選択肢後スキップ継続", 760, 158);
    label("オートモード", 760, 231);
    track(1014, 239, 258);
    label("選択肢後自動再生継続", 760, 305);
    header("メッセージウィンドウ", 390);
    label("表示サンプル", 41, 448, 40);
    s.Panel(37, 489, 708, 94, 0, 0x00000000, 0x00000000, kLine, 4);
    label("透明度", 20, 603, 40);
    track(142, 603, 504);
    label("赤", 790, 483, 40);
    track(847, 483, 504);
    label("緑", 790, 543, 40);
    track(847, 543, 504);
    label("青", 790, 603, 40);
    track(847, 603, 504);
    label("ウィンドウ移動", 20, 675);
    header("画面効果", 745);
    label("画面効果の速度", 20, 811);
    const char* const speeds[] = {"標準", "速い", "最速"};
    for (int i = 0; i < 3; ++i) s.Text(speeds[i], 550 + 109 * i, 868, 96, 30, 22, kWhite);
    header("確認ダイアログ", 915);
    const char* const dialogs[] = {"タイトルに戻る時",   "ゲーム終了時", "回想終了時",
                                   "場面から再開する時", "ロード時",     "セーブ時",
                                   "上書きする時",       "データ削除時", "データ初期化時"};
    // Nine labels in two columns, odd n on the right. Example: n = 5 lands at x 740, y 980 + 74 *
    // 2 = 1128.
    for (int n = 0; n < 9; ++n) label(dialogs[n], n % 2 ? 740 : 20, 980 + 74 * (n / 2));
    header("右クリック時の動作", 1370);
    const char* const actions[] = {"ウィンドウを消す", "環境設定を開く",   "既読スキップ",
                                   "オートモード",     "ロード画面を開く", "セーブ画面を開く"};
    // x is 105 or 828, and rows are 100 apart with 94-pixel-high boxes.
    for (int i = 0; i < 6; ++i)
        label(actions[i], 5 + 723 * (i % 2) + 100, 1429 + 100 * (i / 2), 94);
    return s.Build();
}

namespace {

SheetCanvas SettingBackground() {
    SheetCanvas s(1920, 1080);
    s.Panel(0, 0, 1920, 1080, 0, 0xFF1A2A4A, 0xFF070C1C, 0xFF1A2A4A, 0);
    LeftText(s, "環境設定", 24, 4, 56, 44, kWhite);
    s.Fill(7, 60, 1450, 3, kLine);
    s.Fill(7, 963, 1450, 3, kLine);
    s.Panel(1506, 171, 52, 724, 6, 0xFF101420, 0xFF101420, kLine, 3);
    s.Panel(172, 1005, 1188, 54, 6, 0xFF101828, 0xFF101828, kLine, 3);
    return s;
}

}  // namespace

std::string BuildSettingBackground() {
    return SettingBackground().Build();
}

SourcePicture SettingBackgroundPicture() {
    return CanvasPicture(SettingBackground());
}
