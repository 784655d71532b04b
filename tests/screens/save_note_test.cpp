// The slot note editor run modally on the real document, with the input
// method scripted through the platform's text entry: compositions, results
// and their column limits, typed characters, paste, Backspace, the caret and
// the buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/view.h"
#include "core/config.h"
#include "platform/input_inject.h"
#include "platform/shell.h"
#include "render/dib.h"
#include "render/font_dib.h"
#include "render/layer.h"
#include "render/sprite_layer.h"
#include "screens/save_note.h"
#include "tests/tools/dialog_sheet.h"
#include "tests/ui/screen_harness.h"

using namespace plat;

namespace {

// Window pixels (the design screen at half size) of the controls' centres.
constexpr int kDecideX = 404, kCancelX = 555, kButtonY = 294;
constexpr int kClearX = 621, kClearY = 248;
// The note's text layer on the design screen.
constexpr int kTextLeft = CSaveNote::kBoxX + CSaveNote::kTextX;
constexpr int kTextTop = CSaveNote::kBoxY + CSaveNote::kTextY;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A note of that many columns in full-width characters (an odd one ends in
// "a"): the most columns the note's 26 units can hold.
std::string Columns(int width) {
    return Repeat("あ", width / 2) + (width % 2 ? "a" : "");
}

class SaveNote : public ::testing::Test {
protected:
    void SetUp() override {
        DialogSheetSource source = ParseDialogSheetSource(
            "row 0 ここにセーブしますか？\nrow 5 上書きしてもよろしいですか？\nyes はい\n"
            "no いいえ\ncheck 次回から表示しない\nclear クリア\n");
        h.AddLayer("DIALOG_P.AKB", BuildDialogSheet(source));
        h.Start();
        h.doc->mainWindow = CVelmorView::GetInstance();
        h.limit = 8000;
    }
    // Runs a note made on the text; the answer's integer.
    int32_t RunNote(CSaveNote& note, const std::string& text, bool used = false) {
        EXPECT_EQ(note.Create(CStringUTF8(text), used), 1);
        return h.Run(note).integer;
    }
    void Decide(uint32_t time) {
        h.MouseMove(kDecideX, kButtonY, time);
        h.Click(kDecideX, kButtonY, time + 50);
    }
    // A typed text as the input method's result, without a composition.
    void Type(const std::string& text, uint32_t time) {
        h.At(time, [text] { plat::InjectText(text); });
    }
    // Pixels of the text layer's columns [from, to) that differ between
    // two frames.
    int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int from, int to) {
        int n = 0;
        for (int y = kTextTop; y < kTextTop + 20; ++y)
            for (int x = kTextLeft + from * 10; x < kTextLeft + to * 10; ++x)
                n += h.Pixel(a, x, y) != h.Pixel(b, x, y);
        return n;
    }

    ScreenHarness h;
};

TEST_F(SaveNote, ACompositionIsDrawnAndItsResultAppended) {
    CSaveNote note;
    std::vector<uint32_t> composing, empty;
    h.At(50, [&] { empty = h.Frame(); });
    h.At(100, [] { plat::InjectTextEditing("かな", 2, 0); });
    h.At(300, [&] { composing = h.Frame(); });
    h.At(400, [] {
        plat::InjectText("仮名");
        plat::InjectTextEditing("", 0, 0);
    });
    Decide(600);
    EXPECT_EQ(RunNote(note, "ab"), 0);
    EXPECT_EQ(note.GetText().Str(), "ab仮名");
    EXPECT_EQ(note.GetWidth(), 6);
    // The composition lies after the note's two columns; the note itself
    // is left as it was.
    ASSERT_FALSE(composing.empty());
    ASSERT_FALSE(empty.empty());
    EXPECT_GT(Changed(empty, composing, 2, 6), 40);
    EXPECT_EQ(Changed(empty, composing, 0, 2), 0);
}

// A note in English and in Simplified Chinese, whose face's letters reach
// below the 20-pixel cell (g, j, p, q, y and the commas): in the field each
// letter is drawn whole and outlined all round, the rows under its lowest
// ones included. The reference is each character drawn on its own, plain,
// into a layer that does not cut it: where it is solid, the field shows the
// white letter one pixel down and right; under the lowest solid pixel of
// each of its columns, the outline.
TEST_F(SaveNote, TheTailsOfANoteAreDrawnWholeAndOutlined) {
    struct Case {
        int32_t language;
        std::vector<std::string> characters;
    };
    const Case cases[] = {
        {0, {"g", "y", "p", "s", "y", " ", "j", "a", "y", "s", ",", " ", "q", "u", "a", "y"}},
        {1, {"j", "i", "g", "，", "港", "湾", ",", "q", "p", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        h.doc->language = c.language;
        std::string text;
        for (const std::string& one : c.characters) text += one;
        CSaveNote note;
        std::vector<uint32_t> frame;
        const uint32_t start = h.now;
        h.At(start + 300, [&] { frame = h.Frame(); });
        Decide(start + 600);
        EXPECT_EQ(RunNote(note, text), 0);
        ASSERT_FALSE(frame.empty());

        CFontDIB font;
        font.Create(GetFontFaceName(c.language));
        font.SetFont(20, 20);
        int32_t x = 0, tails = 0;
        for (const std::string& one : c.characters) {
            CDIB alone;
            alone.Create(40, 64);
            font.DrawText(CStringUTF8(one), 0, 0, 0xFFFFFF, 0, &alone, 0);
            auto alpha = [&alone](int32_t gx, int32_t gy) {
                if (gy >= 64) return 0u;
                return *reinterpret_cast<const uint32_t*>(alone.GetPixelPtr(gx, gy)) >> 24;
            };
            for (int32_t gy = 0; gy < 64; ++gy) {
                for (int32_t gx = 0; gx < 38; ++gx) {
                    if (alpha(gx, gy) < 160) continue;
                    const int32_t fx = kTextLeft + x + gx + 1, fy = kTextTop + gy + 1;
                    const uint32_t fill = h.Pixel(frame, fx, fy);
                    EXPECT_GE((fill >> 16) & 0xFF, 0xA0u) << one << " at " << gx << ", " << gy;
                    if (alpha(gx, gy + 1) >= 64) continue;
                    // Under the letter: the outline's blue, well above its red.
                    const uint32_t under = h.Pixel(frame, fx, fy + 1);
                    const int32_t red = (under >> 16) & 0xFF, blue = under & 0xFF;
                    EXPECT_TRUE(blue >= 0x80 && blue - red >= 0x30)
                        << one << " under " << gx << ", " << gy << ": " << std::hex << under;
                    tails += gy >= 20;
                }
            }
            x += (CStringUTF8(one).IsWideChar(one) ? 20 : 10);
        }
        // The letters do reach below the cell.
        EXPECT_GT(tails, 5);
    }
}

TEST_F(SaveNote, ResultsAreCutAtFiftyTwoColumnsAndNoneTakenFromFiftyOne) {
    struct Case {
        int width;           // of the note before
        std::string result;  // the input method's result
        int expectedWidth;
        std::string tail;  // what the note ends in
    };
    const Case cases[] = {
        {40, Repeat("あ", 10), 52, Repeat("あ", 6)},
        {50, "あい", 52, "あ"},
        {49, "ああ", 51, "a" + std::string("あ")},  // the second would straddle 52
        {51, "b", 51, "a"},
        {52, "b", 52, "あ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CSaveNote note;
        const uint32_t start = h.now;
        Type(c.result, start + 100);
        Decide(start + 300);
        EXPECT_EQ(RunNote(note, Columns(c.width)), 0);
        EXPECT_EQ(note.GetWidth(), c.expectedWidth);
        const std::string& text = note.GetText().Str();
        ASSERT_GE(text.size(), c.tail.size());
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail);
    }
}

TEST_F(SaveNote, ACompositionCopyIsBounded) {
    CSaveNote note;
    size_t seen = 0;
    h.At(100, [] { plat::InjectTextEditing(Repeat("あ", 3000), 0, 0); });
    h.At(300, [&] { seen = note.Ime().Composition().text.size(); });
    h.At(400, [] { plat::InjectTextEditing("", 0, 0); });
    Decide(600);
    EXPECT_EQ(RunNote(note, ""), 0);
    EXPECT_EQ(seen, CIme::kCompositionUnits);
    EXPECT_EQ(note.GetText().Str(), "");
}

TEST_F(SaveNote, APasteReplacesTheNoteCutAtThirtyColumnsAndTwentySixUnits) {
    struct Case {
        std::u16string clipboard;
        std::string expected;
    };
    const Case cases[] = {
        {std::u16string(40, u'x'), Repeat("x", 26)},  // the units a slot's note holds
        {std::u16string(20, u'あ'), Repeat("あ", 15)},
        {u"aあああああああああああああああ",
         "a" + Repeat("あ", 14)},  // 31 columns: the last goes whole
    };
    for (const Case& c : cases) {
        CSaveNote note;
        const uint32_t start = h.now;
        ASSERT_TRUE(plat::SetClipboardUnicodeText(c.clipboard));
        h.KeyDown(VK_LCONTROL, start + 100);
        h.KeyDown('V', start + 120);
        h.KeyUp('V', start + 200);
        h.KeyUp(VK_LCONTROL, start + 220);
        Decide(start + 400);
        EXPECT_EQ(RunNote(note, "前のメモ"), 0);
        EXPECT_EQ(note.GetText().Str(), c.expected);
    }
}

// The note holds what a slot's note holds (26 UTF-16 units): the editor
// takes no character past them, from the input method or typed, so the note
// the player sees is the note the slot shows.
TEST_F(SaveNote, NoCharacterIsTakenPastTheUnitsASlotHolds) {
    struct Case {
        int32_t language;
        std::string before;
        std::vector<std::string> typed;  // each a result, or a typed character
        std::string expected;
    };
    const std::string lighthouse = "before the choice - lighthouse?";
    std::vector<std::string> letters;
    for (char c : Repeat("abcdefghij", 3)) letters.emplace_back(1, c);
    const Case cases[] = {
        {3, "", {lighthouse}, "before the choice - lighth"},
        {3, "", {"before the choice - ", "lighthouse?"}, "before the choice - lighth"},
        {3, Repeat("a", 25), {"あい"}, Repeat("a", 25) + "あ"},
        {3, Repeat("a", 26), {"b"}, Repeat("a", 26)},
        // A character of two units that would pass the 26th goes whole.
        {3, Repeat("a", 25), {"\U00020B9F"}, Repeat("a", 25)},
        {3, Repeat("a", 24), {"\U00020B9F"}, Repeat("a", 24) + "\U00020B9F"},
        {1, "", letters, Repeat("abcdefghij", 2) + "abcdef"},
    };
    const int32_t language = h.doc->language;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        h.doc->language = c.language;
        CSaveNote note;
        uint32_t t = h.now + 100;
        for (const std::string& typed : c.typed) Type(typed, t += 40);
        Decide(t + 200);
        EXPECT_EQ(RunNote(note, c.before), 0);
        EXPECT_EQ(note.GetText().Str(), c.expected);
        EXPECT_LE(std::u16string(CStringUTF8(note.GetText()).GetWide()).size(), 26u);
    }
    h.doc->language = language;
}

TEST_F(SaveNote, LanguageOneTakesLettersDigitsAndTheAtSignOnly) {
    h.doc->language = 1;
    CSaveNote note;
    uint32_t t = 100;
    for (const char* typed : {"a", "Z", "7", "@", "!", " ", "-", "あ"}) Type(typed, t += 30);
    Decide(600);
    EXPECT_EQ(RunNote(note, ""), 0);
    EXPECT_EQ(note.GetText().Str(), "aZ7@");
}

TEST_F(SaveNote, BackspaceRemovesTheLastCharacterWholeAndClearEmpties) {
    CSaveNote note;
    std::string afterOne, afterTwo, afterClear;
    int32_t roomAfterOne = 0, roomAfterClear = 0;
    h.KeyDown(VK_BACK, 100);
    h.KeyUp(VK_BACK, 150);
    h.At(200, [&] {
        afterOne = note.GetText().Str();
        roomAfterOne = note.GetRoom();
    });
    h.KeyDown(VK_BACK, 250);
    h.KeyUp(VK_BACK, 300);
    h.At(350, [&] { afterTwo = note.GetText().Str(); });
    h.MouseMove(kClearX, kClearY, 400);
    h.Click(kClearX, kClearY, 450);
    h.At(550, [&] {
        afterClear = note.GetText().Str();
        roomAfterClear = note.GetRoom();
    });
    // Backspace on the empty note only waits for the key.
    h.KeyDown(VK_BACK, 600);
    h.KeyUp(VK_BACK, 650);
    h.MouseMove(kCancelX, kButtonY, 700);
    h.Click(kCancelX, kButtonY, 750);
    EXPECT_EQ(RunNote(note, "メモaあ"), 1);
    EXPECT_EQ(afterOne, "メモa");
    EXPECT_EQ(roomAfterOne, (53 - 5) & ~1);
    EXPECT_EQ(afterTwo, "メモ");
    EXPECT_EQ(afterClear, "");
    EXPECT_EQ(roomAfterClear, 52);
    EXPECT_EQ(note.GetText().Str(), "");
}

TEST_F(SaveNote, TheCaretBlinksEveryThreeHundredMillisecondsUntilTheNoteIsFull) {
    struct Case {
        int width;
        std::vector<bool> shown;  // at 150, 450, 750 ms after the start
    };
    const Case cases[] = {{10, {true, false, true}}, {52, {true, false, false}}};
    for (const Case& c : cases) {
        CSaveNote note;
        const uint32_t start = h.now;
        std::vector<bool> seen;
        for (uint32_t t : {150u, 450u, 750u})
            h.At(start + t, [&] { seen.push_back(note.IsCaretShown()); });
        Decide(start + 850);
        EXPECT_EQ(RunNote(note, Repeat("a", c.width)), 0);
        EXPECT_EQ(seen, c.shown) << c.width;
    }
}

TEST_F(SaveNote, TheSwitchedOffDialogIsNotBuiltAndTheSwitchTurnsItOff) {
    SetConfigDialogEnable(6, 0);
    CSaveNote off;
    EXPECT_EQ(off.Create(CStringUTF8("x"), true), 0);
    SetConfigDialogEnable(6, 1);

    // The switch below the buttons: pressed once, dialog 5 is off.
    CSaveNote note;
    h.MouseMove(515, 350, 100);
    h.Click(515, 350, 150);
    h.MouseMove(kCancelX, kButtonY, 300);
    h.Click(kCancelX, kButtonY, 350);
    EXPECT_EQ(RunNote(note, ""), 1);
    EXPECT_EQ(note.GetNumber(), 5);
    EXPECT_FALSE(GetConfigDialogEnable(5));
}

// Once the box is drawn the sheet keeps only the rows of the looks that
// follow the pointer (the buttons, the switch and the clear button): the
// others read cleared, and the buttons still take their looks.
TEST_F(SaveNote, TheSheetKeepsOnlyTheRowsOfTheButtonsLooks) {
    CSaveNote note;
    std::vector<uint32_t> normal, pointed;
    h.At(300, [&] { normal = h.Frame(); });
    h.MouseMove(kDecideX, kButtonY, 400);
    h.At(700, [&] { pointed = h.Frame(); });
    h.MouseMove(kCancelX, kButtonY, 800);
    h.Click(kCancelX, kButtonY, 850);
    EXPECT_EQ(RunNote(note, ""), 1);
    auto* sheet = dynamic_cast<CSpriteLayer*>(note.Sheet());
    ASSERT_NE(sheet, nullptr);
    ILayer* layer = sheet->GetLayer();
    auto rowBlank = [layer](int32_t y) {
        const auto* row = reinterpret_cast<const uint32_t*>(layer->GetPixelPtr(0, y));
        for (int32_t x = 0; x < layer->GetWidth(); ++x)
            if (row[x] != 0) return false;
        return true;
    };
    for (int32_t y : {0, 100, 343, 719, 1115, layer->GetHeight() - 1})
        EXPECT_TRUE(rowBlank(y)) << y;
    for (int32_t y : {740, 751 + 45, 751 + 91 + 45}) EXPECT_FALSE(rowBlank(y)) << y;
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(pointed.empty());
    // The decide button's centre, on the design screen.
    EXPECT_NE(h.Pixel(normal, 2 * kDecideX, 2 * kButtonY),
              h.Pixel(pointed, 2 * kDecideX, 2 * kButtonY));
}

TEST_F(SaveNote, ArrowKeysMoveBetweenTheControls) {
    struct Case {
        std::vector<uint8_t> keys;
        int32_t hovered;
    };
    const Case cases[] = {
        {{VK_UP}, CSaveNote::kDecide},
        {{VK_RIGHT}, CSaveNote::kDecide},
        {{VK_RIGHT, VK_RIGHT}, CSaveNote::kCancel},
        {{VK_RIGHT, VK_RIGHT, VK_LEFT}, CSaveNote::kDecide},
        {{VK_DOWN, VK_UP}, CSaveNote::kClear},
        {{VK_DOWN, VK_UP, VK_UP}, CSaveNote::kClear},
        {{VK_DOWN, VK_UP, VK_DOWN}, CSaveNote::kCancel},
        {{VK_DOWN, VK_DOWN}, CSaveNote::kSwitch},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_LEFT, VK_RIGHT}, CSaveNote::kSwitch},
    };
    for (const Case& c : cases) {
        CSaveNote note;
        h.MouseMove(50, 50, h.now + 10);
        uint32_t t = h.now + 100;
        for (uint8_t key : c.keys) {
            h.KeyDown(key, t);
            h.KeyUp(key, t + 40);
            t += 100;
        }
        int32_t hovered = -2;
        h.At(t, [&] { hovered = note.hovered; });
        h.KeyDown(VK_ESCAPE, t + 20);
        h.KeyUp(VK_ESCAPE, t + 60);
        EXPECT_EQ(RunNote(note, ""), -1);
        EXPECT_EQ(hovered, c.hovered) << c.keys.size();
    }
}

}  // namespace
