#include "tests/tools/sound_setting_sheets.h"

#include <sstream>

#include "core/string.h"
#include "tests/tools/sheet_canvas.h"

namespace {

using L = SoundSheetLayout;
using C = SoundSheetColours;

constexpr uint32_t kWhite = 0xFFFFFFFF, kGold = 0xFFFFD870, kLine = 0xFF8098C0;
// The labels of the fifteen character voice channels as the page shows them.
constexpr const char* kCast =
    "真琴 遥 茜 楓 陽菜 紬 千尋 美咲 葵 結衣 彩花 琴音 沙織 その他女 その他男";
constexpr uint32_t kPanel = 0xFF283850;
// Border of the states normal, pointed at, pressed, disabled.
constexpr uint32_t kBorder[4] = {0xFF8098C0, 0xFFFFD870, 0xFF506890, 0xFF505058};

uint32_t TextColour(int state) {
    return state == 1 ? kGold : state == 3 ? 0xFF808088 : kWhite;
}

// A face with a border that shows the state; pressed is darker, disabled grey.
void Face(SheetCanvas& s, int x, int y, int w, int h, uint32_t fill, int state) {
    const uint32_t dark = ((fill & 0xFEFEFE) >> 1) | (fill & 0xFF000000);
    const uint32_t face = state == 2 ? dark : state == 3 ? 0xFF303038 : fill;
    s.Panel(x + 2, y + 2, w - 4, h - 4, 6, face, face, kBorder[state], 3);
}

// Text from the box's left edge: centred in a box as wide as its characters
// (a narrow one half the size).
void LeftText(SheetCanvas& s, const std::string& utf8, int x, int y, int h, int size,
              uint32_t colour) {
    CStringUTF8 text(utf8);
    int width = 0;
    for (int i = 0; i < text.GetCharCount(); ++i)
        width += IsWideCharacter(text.GetCharAt(i)) ? size : size / 2;
    s.Text(utf8, x, y, width, h, size, colour);
}

}  // namespace

void DrawSoundSettingParts(SheetCanvas& s) {
    for (int state = 0; state < 3; ++state) {
        for (int on = 0; on < 2; ++on) {
            const int y = (on ? L::kSwitchOnY : L::kSwitchOffY) + 57 * state;
            Face(s, L::kSwitchX, y, 96, 57, on ? C::kSwitchOn : C::kSwitchOff, state);
            s.Text(on ? "ON" : "OFF", L::kSwitchX, y, 96, 57, 26, TextColour(state));
        }
        const uint32_t knob = state == 2 ? 0xFFB0B8C8 : C::kKnob;
        s.Panel(L::kKnobX + 4, L::kKnobY + 40 * state + 4, 32, 32, 8, knob, knob, kBorder[state],
                3);
        Face(s, L::kRestoreX, 336 + 91 * state, 136, 91, kPanel, state);
        s.Text("初期値", L::kRestoreX, 336 + 91 * state, 136, 91, 30, TextColour(state));
        Face(s, L::kLeaveX, 112 * state, 284, 112, kPanel, state);
        s.Text("戻る", L::kLeaveX, 112 * state, 284, 112, 40, TextColour(state));
        // The thumb: caps with a rim, a plain middle.
        const int tx = L::kThumbX + 40 * state;
        const uint32_t thumb = state == 2 ? 0xFF6888B8 : 0xFF5070A0;
        s.Fill(tx + 6, L::kThumbCapY + 4, 28, 16, kBorder[state]);
        s.Fill(tx + 6, L::kThumbMiddleY, 28, 74, thumb);
        s.Fill(tx + 6, L::kThumbEndY, 28, 16, kBorder[state]);
    }
    for (int state = 0; state < 4; ++state) {
        Face(s, L::kUpX, 131 * state, 60, 131, kPanel, state);
        s.Text("▲", L::kUpX, 131 * state, 60, 131, 30, TextColour(state));
        Face(s, L::kDownX, 131 * state, 60, 131, kPanel, state);
        s.Text("▼", L::kDownX, 131 * state, 60, 131, 30, TextColour(state));
        // Tabs: normal, pointed at, the current screen, not available.
        const uint32_t fill = state == 2 ? 0xFF2E6EC8 : state == 3 ? 0xFF303038 : kPanel;
        for (int tab = 0; tab < 2; ++tab) {
            const int x = tab == 0 ? 0 : L::kSoundTabX;
            s.Panel(x + 2, 181 * state + 2, 280, 177, 10, fill, fill, kBorder[state], 3);
            s.Text(tab == 0 ? "システム設定" : "サウンド設定", x, 181 * state, 284, 181, 38,
                   TextColour(state));
        }
    }
    for (int d = 0; d <= 10; ++d)
        s.Text(d < 10 ? std::string(1, static_cast<char>('0' + d)) : "%", 24 * d, L::kDigitY, 24,
               35, 30, kWhite);
}

std::string BuildSoundCover() {
    // The top rows stay clear: the background's title shows through them.
    SheetCanvas s(1440, 1648);
    s.Fill(0, 34, 1440, 1648 - 34, C::kPage);
    auto header = [&s](const char* text, int y) {
        LeftText(s, text, 20, y, 40, 32, kGold);
        s.Fill(20, y + 44, 1400, 2, kLine);
    };
    // A slider's groove under its knob: from the knob's centre at 0 to its
    // centre at 1.
    auto groove = [&s](int left, int y, int range) {
        s.Fill(left + 20, y + 17, range, 6, 0xFF506890);
    };
    const struct {
        const char* label;
        int left, y;
    } groups[] = {
        {"全体音量", 32, 133}, {"BGM", 758, 133}, {"効果音（SE）", 32, 260}, {"音声", 758, 260}};
    for (const auto& g : groups) {
        LeftText(s, g.label, g.left, g.y - 42, 36, 28, kWhite);
        groove(g.left, g.y, 504);
    }
    LeftText(s, "音声再生中の左クリックで音声を止める", 32, 338, 57, 26, kWhite);
    header("キャラクター音声", 430);
    std::istringstream cast(kCast);
    std::string name;
    for (int i = 0; cast >> name; ++i) {
        const int x = (i % 2) * 720 + 24, y = (i / 2) * 141 + 600;
        LeftText(s, "「" + name + "」", x, y - 42, 36, 26, kWhite);
        groove(x, y, 260);
    }
    return s.Build();
}
