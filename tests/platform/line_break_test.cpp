// Breaking text into lines: Japanese between any two characters but by the
// punctuation rules, other text at spaces, names kept whole.
#include "platform/line_break.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/codepage.h"

using namespace plat;

namespace {

// A face with full-width ideographs of 16 pixels and half-width others.
float Advance(char32_t c) {
    return c >= 0x2E80 ? 16.0f : 8.0f;
}

std::vector<std::string> Break(const std::string& text, float width) {
    std::vector<std::string> lines;
    for (const std::u32string& line : BreakLines(Utf8ToUtf32(text), width, Advance))
        lines.push_back(Utf32ToUtf8(line));
    return lines;
}

TEST(LineBreak, BreaksJapaneseAnywhereAndKeepsNamesAndWordsWhole) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        float width;
        Lines want;
    } cases[] = {
        // The Japanese after a name goes on on the name's line.
        {"Save/FLAG000 に書き込めなかったため", 160,
         Lines{"Save/FLAG000 に書き", "込めなかったため"}},
        {"Save フォルダーの外へ移す", 160, Lines{"Save フォルダーの外", "へ移す"}},
        // A name is never cut at its dot or slash.
        {"変更 (Save/change.jnl) があります", 160,
         Lines{"変更", "(Save/change.jnl) が", "あります"}},
        // A closing mark, the comma among them, never starts a line: the
        // character before it goes down with it. An opening mark never ends one.
        {"あいうえおかきくけこ。さ", 160, Lines{"あいうえおかきくけ", "こ。さ"}},
        {"あいうえおかきくけこ，さ", 160, Lines{"あいうえおかきくけ", "こ，さ"}},
        {"あいうえおかきくけ「こ」", 160, Lines{"あいうえおかきくけ", "「こ」"}},
        {"あいうえおかきくけこ", 160, Lines{"あいうえおかきくけこ"}},  // exactly full
        // English breaks at spaces only; the spaces at a break are dropped.
        {"The save folder holds an unfinished change", 160,
         Lines{"The save folder", "holds an unfinished", "change"}},
        {"ab   cd", 16, Lines{"ab", "cd"}},
        // A name wider than a line is cut where it reaches the edge.
        {"Save/averyveryverylongname.dat を", 80,
         Lines{"Save/avery", "veryverylo", "ngname.dat", "を"}},
        // New lines always break; an empty line stays.
        {"一行目\n\n三行目\r\nend", 160, Lines{"一行目", "", "三行目", "end"}},
        {"", 160, Lines{""}},
        // A character beyond the first plane is one character.
        {"\U00020BB7野家", 32, Lines{"\U00020BB7野", "家"}},
        // Every line holds a character, however narrow the width.
        {"あい", 4, Lines{"あ", "い"}},
    };
    for (const Case& k : cases) EXPECT_EQ(Break(k.text, k.width), k.want) << k.text;
}

// The long Japanese box about an unreadable journal, at every width a box
// can take: each line fits, no character is lost but the spaces at the
// breaks, the names stay whole and the punctuation keeps its rules.
TEST(LineBreak, EveryWidthKeepsTheTextAndItsRules) {
    const std::u32string text = Utf8ToUtf32(
        "セーブフォルダーに、このバージョンでは読めない途中の変更 (Save/change.jnl) "
        "があります。別のバージョンで作られたか、壊れています。セーブフォルダーはそのままにし、"
        "何もセーブしません。それを作ったバージョンのゲームを起動するか、change.jnl を Save "
        "フォルダーの外へ移すと、今のファイルのままで再びセーブできます。");
    auto withoutSpaces = [](std::u32string s) {
        s.erase(std::remove(s.begin(), s.end(), U' '), s.end());
        return s;
    };
    for (float width = 160; width <= 600; width += 7) {
        SCOPED_TRACE(width);
        std::u32string joined;
        int names = 0;  // whole "change.jnl"s
        bool bracketed = false;
        for (const std::u32string& line : BreakLines(text, width, Advance)) {
            ASSERT_FALSE(line.empty());
            float used = 0;
            for (char32_t c : line) used += Advance(c);
            EXPECT_LE(used, width);
            EXPECT_FALSE(IsLineEndClosingMark(line.front())) << Utf32ToUtf8(line);
            EXPECT_FALSE(IsOpeningMark(line.back())) << Utf32ToUtf8(line);
            EXPECT_NE(line.front(), U' ');
            EXPECT_NE(line.back(), U' ');
            bracketed = bracketed || line.find(U"(Save/change.jnl)") != std::u32string::npos;
            for (size_t at = line.find(U"change.jnl"); at != std::u32string::npos;
                 at = line.find(U"change.jnl", at + 1))
                ++names;
            joined += line;
        }
        EXPECT_EQ(names, 2);
        EXPECT_TRUE(bracketed);
        EXPECT_EQ(Utf32ToUtf8(withoutSpaces(joined)), Utf32ToUtf8(withoutSpaces(text)));
    }
}

}  // namespace
