#include <gtest/gtest.h>

#include <string>

#include "core/string.h"

namespace {

// "a", U+3042, U+1F600 (a surrogate pair), U+FF61, U+10FFFF.
const std::string kUtf8 = "a\xE3\x81\x82\xF0\x9F\x98\x80\xEF\xBD\xA1\xF4\x8F\xBF\xBF";
const std::u16string kUtf16 = u"a\u3042\xD83D\xDE00\uFF61\xDBFF\xDFFF";

TEST(ConvertTest, Utf8AndUtf16RoundTrip) {
    EXPECT_EQ(Utf8ToWide(kUtf8), kUtf16);
    EXPECT_EQ(WideToUtf8(kUtf16), kUtf8);
    EXPECT_EQ(WideToUtf8(Utf8ToWide(kUtf8)), kUtf8);
    EXPECT_EQ(Utf8ToWide(""), u"");
    EXPECT_EQ(WideToUtf8(u""), "");
    CStringUTF8 s(kUtf8);
    EXPECT_EQ(s.ToWideString(), kUtf16);
    EXPECT_EQ(CStringUTF8(kUtf16).Str(), kUtf8);
}

TEST(ConvertTest, InputEndsAtTheFirstNul) {
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(AnsiToWide(std::string("\x82\xA0\0x", 4)), u"あ");
    EXPECT_EQ(WideToAnsi(std::u16string(u"あ\0x", 3)), "\x82\xA0");
}

TEST(ConvertTest, CodePointOfTheFirstCharacter) {
    EXPECT_EQ(CodePointFromUtf16(u"\xD83D\xDE00z"), 0x1F600u);
    EXPECT_EQ(CodePointFromUtf16(u"\xDBFF\xDFFF"), 0x10FFFFu);
    EXPECT_EQ(CodePointFromUtf16(u"\xD83Dz"), 0u);  // unpaired high surrogate
    EXPECT_EQ(CodePointFromUtf16(u"\xD83D"), 0u);
    EXPECT_EQ(CodePointFromUtf16(u"\xDE00"), 0xDE00u);  // a lone low one is itself
    EXPECT_EQ(CodePointFromUtf16(u"あ"), 0x3042u);
    EXPECT_EQ(CodePointFromUtf16(u""), 0u);
}

// The system code page is CP932, not plain Shift-JIS: both differ on NEC
// specials such as circled one (0x8740) and on the wave dash (0x8160).
TEST(ConvertTest, SystemCodePageIsCp932) {
    const std::string fontName = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
    EXPECT_EQ(WideToAnsi(u"ＭＳ ゴシック"), fontName);
    EXPECT_EQ(AnsiToWide(fontName), u"ＭＳ ゴシック");
    EXPECT_EQ(WideToAnsi(u"①"), "\x87\x40");
    EXPECT_EQ(AnsiToWide("\x87\x40"), u"①");
    EXPECT_EQ(AnsiToWide("\x81\x60"), u"\uFF5E");
    EXPECT_EQ(WideToAnsi(u"\uFF5E"), "\x81\x60");
    EXPECT_EQ(CStringUTF8("ＭＳ ゴシック").ToAnsiString(), fontName);
}

TEST(ConvertTest, SystemCodePageReplacesWhatItCannotTake) {
    EXPECT_EQ(AnsiToWide("a\x80z"), u"a\uFFFDz");
    EXPECT_EQ(AnsiToWide("a\xA0z"), u"a\uFFFDz");
    EXPECT_EQ(AnsiToWide("a\x82"), u"a\uFFFD");  // a lead byte at the end
    EXPECT_EQ(WideToAnsi(u"a\u00E9z"), "a?z");   // no é in CP932
}

}  // namespace
