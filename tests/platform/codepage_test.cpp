/*
 * Tests the platform text converters. Malformed UTF-8 and lone UTF-16 surrogates turn into U+FFFD
 * instead of failing the conversion. Code page 932 text survives a round trip through UTF-16 at a
 * length that forces the output to grow.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace {

// One decoding case: a name for the failure message, the input bytes and the exact UTF-16
// expected.
struct BadUtf8 {
    const char* name;
    std::string in;
    std::u16string out;
};

// Each maximal ill-formed run becomes one U+FFFD; good bytes around it stay.
TEST(CodepageTest, BadUtf8BecomesReplacementCharacters) {
    // The last two cases are well-formed and must pass through unchanged, the highest as a
    // surrogate pair.
    const BadUtf8 cases[] = {
        {"LoneContinuation", "a\x80z", u"a\uFFFDz"},
        {"InvalidLeads", "\xC0\xAF\xFF\xF5", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"CutAtTheEnd", "a\xE3\x81", u"a\uFFFD"},
        {"CutBeforeAscii", "\xE3\x81z", u"\uFFFDz"},
        {"CutFourByte", "\xF0\x9F\x98!", u"\uFFFD!"},
        {"Overlong3", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"Overlong4", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"Surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"AboveMax", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"LeadThenLead", "\xE3\xE3\x81\x82", u"\uFFFD\u3042"},
        {"Highest", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"LastBmp", "\xEF\xBF\xBF", u"\uFFFF"},
    };
    for (const BadUtf8& c : cases) EXPECT_EQ(plat::Utf8ToUtf16(c.in), c.out) << c.name;
}

TEST(CodepageTest, LoneSurrogatesBecomeReplacementCharacters) {
    const std::string rep = "\xEF\xBF\xBD";
    EXPECT_EQ(plat::Utf16ToUtf8(u"a\xD800z"), "a" + rep + "z");
    EXPECT_EQ(plat::Utf16ToUtf8(u"a\xDC00"), "a" + rep);
    EXPECT_EQ(plat::Utf16ToUtf8(u"\xD800"), rep);
    // A low surrogate before a high one is no pair, so each becomes its own replacement.
    EXPECT_EQ(plat::Utf16ToUtf8(u"\xDC00\xD800"), rep + rep);
    EXPECT_EQ(plat::Utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

TEST(CodepageTest, LongCp932TextGrowsTheOutput) {
    // Every byte pair becomes one UTF-16 unit and back.
    std::string ansi;
    std::u16string wide;
    // 5,000 rounds give 15,000 ANSI bytes and 10,000 UTF-16 units.
    for (int i = 0; i < 5000; ++i) {
        ansi +=
            "\x82\xA0"
            "a";
        wide += u"あa";
    }
    EXPECT_EQ(plat::AnsiToUtf16(ansi), wide);
    EXPECT_EQ(plat::Utf16ToAnsi(wide), ansi);
}

}  // namespace
