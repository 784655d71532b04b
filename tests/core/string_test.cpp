/*
 * Checks CStringUTF8 and the free helpers beside it against fixed answers. A table of texts runs
 * through a parameterized suite that covers byte length, character count, display width,
 * truncation, per-character offsets and position errors. Single tests cover the following: cache
 * refresh after every mutator, copies and moves, number and bool conversion, byte and
 * character-aware searches, ASCII case changes, key order, long formatted results, the string
 * table, path and wide-text helpers, and a few platform wrappers. Each test builds its own
 * strings, so nothing passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/string.h"

namespace {

// One text and what the string class must answer about it.
struct TextCase {
    // The INSTANTIATE lambda below uses this as the gtest parameter name, so it must be an
    // identifier and unique in the table.
    const char* name;
    std::string text;
    // Characters, however many bytes each takes.
    int count;
    // Display columns: ASCII and halfwidth forms take one column each, while wide, ambiguous and
    // unassigned characters take two, as the cases show.
    int width;
    // Needs exactly count entries; CharacterOffsets asserts that before it indexes into the list.
    std::vector<int> offsets;                       // byte offset of each character
    std::vector<std::pair<int, std::string>> cuts;  // columns -> text kept
};

// A function-local static, built once, so ValuesIn reads a vector that lives for the whole run.
const std::vector<TextCase>& TextCases() {
    static const std::vector<TextCase> cases = {
        {"Empty", "", 0, 0, {}, {{0, ""}, {3, ""}}},
        {"Ascii", "abc", 3, 3, {0, 1, 2}, {{0, ""}, {2, "ab"}, {3, "abc"}, {9, "abc"}}},
        // Three 3-byte letters of two columns each.
        {"Hiragana", "あいう", 3, 6, {0, 3, 6}, {{0, ""}, {1, ""}, {5, "あい"}, {6, "あいう"}}},
        // The wide letter does not fit in 2 columns and ends the walk there.
        {"Mixed", "aあb", 3, 4, {0, 1, 4}, {{1, "a"}, {2, "a"}, {3, "aあ"}, {4, "aあb"}}},
        // A lone continuation byte is one character; it reads as U+FFFD, which
        // is ambiguous and so two columns.
        {"LoneContinuation", "\x80", 1, 2, {0}, {{1, ""}, {2, "\x80"}}},
        {"FourByte",
         "a\xF0\x9F\x98\x80"
         "b",
         3,
         4,
         {0, 1, 5},
         {{2, "a"}, {3, "a\xF0\x9F\x98\x80"}}},
        {"Ellipsis", "…", 1, 2, {0}, {{1, ""}, {2, "…"}}},             // U+2026, ambiguous
        {"HalfwidthStop", "｡a", 2, 2, {0, 3}, {{1, "｡"}, {2, "｡a"}}},  // U+FF61, halfwidth
        {"IdeographicSpace", "\xE3\x80\x80", 1, 2, {0}, {{1, ""}, {2, "\xE3\x80\x80"}}},
        // U+0378 is unassigned: two columns.
        {"Unassigned", "x\xCD\xB8", 2, 3, {0, 1}, {{2, "x"}, {3, "x\xCD\xB8"}}},
        // A lead byte 0xE0 takes the next two bytes whatever they are.
        {"LeadE0",
         "\xE0"
         "abc",
         2,
         3,
         {0, 3},
         {{2,
           "\xE0"
           "ab"},
          {3,
           "\xE0"
           "abc"}}},
        // A four-byte lead with only two bytes left is cut at the end.
        {"CutLead", "a\xF0\x9F", 2, 3, {0, 1}, {{1, "a"}, {3, "a\xF0\x9F"}}},
    };
    return cases;
}

// An empty fixture; each TEST_P gets one TextCase through GetParam.
class StringTable : public testing::TestWithParam<TextCase> {};

// GetLength counts bytes, while GetCharCount and GetWidth count characters and columns.
// GetCharMetrics must return the same pair at once.
TEST_P(StringTable, CountWidthAndTruncation) {
    const TextCase& c = GetParam();
    CStringUTF8 s(c.text);
    EXPECT_EQ(s.GetLength(), static_cast<int>(c.text.size()));
    EXPECT_EQ(s.GetCharCount(), c.count);
    EXPECT_EQ(s.GetWidth(), c.width);
    EXPECT_EQ(s.GetCharMetrics(), std::make_pair(c.count, c.width));
    for (const auto& [columns, kept] : c.cuts) {
        // A fresh string for each cut, so one truncation never feeds the next.
        CStringUTF8 t(c.text);
        t.TruncateToWidth(columns);
        EXPECT_EQ(t.Str(), kept) << columns << " columns";
        // Only whole characters are kept. In Mixed, a cut at 2 columns keeps "a", because "あ"
        // would end at column 3.
        EXPECT_LE(t.GetWidth(), columns);
    }
}

TEST_P(StringTable, CharacterOffsets) {
    const TextCase& c = GetParam();
    CStringUTF8 s(c.text);
    ASSERT_EQ(static_cast<int>(c.offsets.size()), c.count);
    for (int i = 0; i < c.count; ++i) {
        // Each expected character runs from its offset to the next one, or to the text end for the
        // last one. For example, in Mixed with i=1, bytes 1 to 4 give the three bytes of "あ".
        size_t end = i + 1 < c.count ? static_cast<size_t>(c.offsets[i + 1]) : c.text.size();
        std::string ch = c.text.substr(c.offsets[i], end - c.offsets[i]);
        EXPECT_EQ(s.GetCharOffset(i), c.offsets[i]) << "character " << i;
        EXPECT_EQ(s.GetCharAt(i), ch) << "character " << i;
        EXPECT_EQ(s.GetPart(i).Str(), ch) << "character " << i;
    }
    // A character number with no entry gives offset 0.
    EXPECT_EQ(s.GetCharOffset(c.count), 0);
    EXPECT_EQ(s.GetCharOffset(-1), 0);
}

// Positions past the byte length, and negative ones, must throw std::out_of_range with exactly
// this message.
TEST_P(StringTable, InvalidStringPosition) {
    const TextCase& c = GetParam();
    const size_t len = c.text.size();
    // Fails the test if the call returns normally; an exception of any other type escapes the
    // lambda and fails it too.
    auto expectPositionError = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid string position");
        }
    };
    CStringUTF8 s(c.text);
    expectPositionError([&] { s.Erase(len + 1, 1); });
    expectPositionError([&] { s.FindFrom("a", static_cast<int>(len) + 1); });
    expectPositionError([&] { s.FindFrom("a", -1); });
    // The calls that threw must have left the text as it was.
    EXPECT_EQ(s.Str(), c.text);
    // The end itself is a valid position.
    EXPECT_EQ(s.FindFrom("", static_cast<int>(len)), static_cast<int>(len));
    // Erasing at the end with a count past it removes nothing, because the count is clipped to
    // what is left.
    s.Erase(len, 5);
    EXPECT_EQ(s.Str(), c.text);
}

// Makes one test per TextCase, named by its name field.
INSTANTIATE_TEST_SUITE_P(Texts, StringTable, testing::ValuesIn(TextCases()),
                         [](const testing::TestParamInfo<TextCase>& info) {
                             return std::string(info.param.name);
                         });

// Erase clips its count: erasing 100 bytes from byte 4 of "abcdef" keeps the first 4.
TEST(StringTest, EraseTakesWhatIsLeft) {
    CStringUTF8 s("abcdef");
    s.Erase(4, 100);
    EXPECT_EQ(s.Str(), "abcd");
    s.Erase(1, 2);
    EXPECT_EQ(s.Str(), "ad");
}

// Each change must drop the cached count, width and character index.
TEST(StringTest, EveryChangeRefreshesTheCaches) {
    // A capture-less lambda converts to the plain function pointer apply, so the table needs no
    // std::function.
    struct Change {
        const char* name;
        void (*apply)(CStringUTF8&);
        const char* expected;
    };
    // ReplaceChar with 0 deletes each match. LoadString(115) reads the table entry that
    // LoadStringFromTheTable checks.
    const Change changes[] = {
        {"Append", [](CStringUTF8& s) { s.Append("い"); }, "aあいい"},
        {"AppendChar", [](CStringUTF8& s) { s.Append('z'); }, "aあいz"},
        {"Assign", [](CStringUTF8& s) { s.Assign("う"); }, "う"},
        {"AssignChar", [](CStringUTF8& s) { s.Assign('q'); }, "q"},
        {"Erase", [](CStringUTF8& s) { s.Erase(0, 1); }, "あい"},
        {"Replace", [](CStringUTF8& s) { s.Replace(0, 1, "xy"); }, "xyあい"},
        {"ReplaceAll", [](CStringUTF8& s) { s.ReplaceAll("あ", "b"); }, "abい"},
        {"ReplaceChar", [](CStringUTF8& s) { s.ReplaceChar('a', 0); }, "あい"},
        {"MakeUpper", [](CStringUTF8& s) { s.MakeUpper(); }, "Aあい"},
        {"Truncate", [](CStringUTF8& s) { s.TruncateToWidth(3); }, "aあ"},
        {"Clear", [](CStringUTF8& s) { s.Clear(); }, ""},
        {"Format", [](CStringUTF8& s) { s.Format("%d", 12345); }, "12345"},
        {"AppendFormat", [](CStringUTF8& s) { s.AppendFormat("%s", "お"); }, "aあいお"},
        {"LoadString", [](CStringUTF8& s) { s.LoadString(115); }, "config.xml"},
        {"CopyAssign", [](CStringUTF8& s) { s = CStringUTF8("zz"); }, "zz"},
        {"OperatorPlus", [](CStringUTF8& s) { s += "え"; }, "aあいえ"},
    };
    // Each change starts from "aあい", whose count and offset are read first so that the caches are
    // filled. The results are then compared with a string built fresh from the expected text,
    // which cannot hold stale caches.
    for (const Change& c : changes) {
        CStringUTF8 s("aあい");
        ASSERT_EQ(s.GetCharCount(), 3);
        ASSERT_EQ(s.GetCharOffset(2), 4);
        c.apply(s);
        CStringUTF8 fresh(c.expected);
        EXPECT_EQ(s.Str(), c.expected) << c.name;
        EXPECT_EQ(s.GetCharCount(), fresh.GetCharCount()) << c.name;
        EXPECT_EQ(s.GetWidth(), fresh.GetWidth()) << c.name;
        EXPECT_EQ(s.GetCharOffset(1), fresh.GetCharOffset(1)) << c.name;
        EXPECT_EQ(s.GetCharAt(1), fresh.GetCharAt(1)) << c.name;
    }
}

TEST(StringTest, CopiesAndMovesAnswerLikeTheOriginal) {
    CStringUTF8 a("aあい");
    // 1 + 2 + 2 columns for "a", "あ" and "い".
    ASSERT_EQ(a.GetWidth(), 5);
    CStringUTF8 copy(a);
    a.Append("う");
    EXPECT_EQ(copy.Str(), "aあい");
    EXPECT_EQ(copy.GetWidth(), 5);
    // The extra "う" adds 2 to give 7, while the copy keeps its own 5.
    EXPECT_EQ(a.GetWidth(), 7);

    CStringUTF8 moved(std::move(a));
    EXPECT_EQ(moved.GetCharCount(), 4);
    EXPECT_EQ(a.GetCharCount(), 0);  // NOLINT: a moved-from string is empty
    copy = std::move(moved);
    EXPECT_EQ(copy.GetCharCount(), 4);
    // The fourth character "う" starts at byte 7: 1 for "a" plus 3 each for "あ" and "い".
    EXPECT_EQ(copy.GetCharOffset(3), 7);

    // Building from a CStringBase reference must give the same text.
    CStringUTF8 fromBase(static_cast<const CStringBase&>(copy));
    EXPECT_EQ(fromBase.Str(), copy.Str());
}

// ToBool is true only for exactly "1". A leading zero, a word, another digit, the empty string and
// a trailing space all give false.
TEST(StringTest, ToBoolOnlyForOne) {
    EXPECT_TRUE(CStringUTF8("1").ToBool());
    for (const char* s : {"01", "true", "2", "", "1 "}) EXPECT_FALSE(CStringUTF8(s).ToBool()) << s;
}

// ToInt skips leading spaces and stops at the first non-digit; text with no number gives 0.
TEST(StringTest, NumberConversions) {
    EXPECT_EQ(CStringUTF8("  42abc").ToInt(), 42);
    EXPECT_EQ(CStringUTF8("-7").ToLong(), -7L);
    EXPECT_EQ(CStringUTF8("x").ToInt(), 0);
    EXPECT_FLOAT_EQ(CStringUTF8("0.5").ToFloat(), 0.5f);
    EXPECT_DOUBLE_EQ(CStringUTF8("1.25e2").ToDouble(), 125.0);
}

// ReplaceAll resumes after the text it inserted. So "a" to "aa" on "aaa" gives six a's and never
// rescans its own output.
TEST(StringTest, ReplaceAllContinuesAfterTheInsertedText) {
    CStringUTF8 s("aaa");
    s.ReplaceAll("a", "aa");
    EXPECT_EQ(s.Str(), "aaaaaa");
    CStringUTF8 t("xあx");
    t.ReplaceAll("x", "");
    EXPECT_EQ(t.Str(), "あ");
    // An empty pattern changes nothing (and does not loop for ever).
    t.ReplaceAll("", "y");
    EXPECT_EQ(t.Str(), "あ");
}

TEST(StringTest, ReplaceCharStepsOverMultiByteCharacters) {
    CStringUTF8 s("/a/あ/b/");
    // A replacement of 0 deletes every slash.
    s.ReplaceChar('/', 0);
    EXPECT_EQ(s.Str(), "aあb");
    // 0x81 is a continuation byte inside "あ" (E3 81 82): left alone, while a
    // lone 0x81 is a character of its own.
    CStringUTF8 t("あ\x81");
    t.ReplaceChar('\x81', 'x');
    EXPECT_EQ(t.Str(), "あx");
    CStringUTF8 u("a-b-c");
    u.ReplaceChar('-', '+');
    EXPECT_EQ(u.Str(), "a+b+c");
}

// FindFrom tries matches only at character starts, so it skips byte 1 inside "あ" and finds byte 3.
// Find compares raw bytes and returns 1.
TEST(StringTest, FindFromTriesCharacterStartsOnly) {
    // "\x81\x82" are the last two bytes of "あ".
    CStringUTF8 s("あ\x81\x82");
    EXPECT_EQ(s.Find("\x81\x82"), 1);
    EXPECT_EQ(s.FindFrom("\x81\x82", 0), 3);
    EXPECT_EQ(CStringUTF8("あ").FindFrom("\x81\x82", 0), -1);
    // From byte 2, "bc" is found at 4. From the end of "abc", "c" gives -1.
    EXPECT_EQ(CStringUTF8("abcabc").FindFrom("bc", 2), 4);
    EXPECT_EQ(CStringUTF8("abc").FindFrom("c", 3), -1);
}

// An empty pattern matches at 0 for Find and at the length (6) for ReverseFind.
TEST(StringTest, ByteSearches) {
    CStringUTF8 s("abcabc");
    EXPECT_EQ(s.Find("bc"), 1);
    EXPECT_EQ(s.Find(std::string("zz")), -1);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.Find('c'), 2);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.ReverseFind("bc"), 4);
    EXPECT_EQ(s.ReverseFind(""), 6);
    EXPECT_EQ(s.ReverseFind('a'), 3);
    EXPECT_EQ(s.ReverseFind("zz"), -1);
}

// Only the ASCII letters change case; the bytes of "あ" and of the two-byte "é" stay as they were.
TEST(StringTest, CaseChangesTouchAsciiLettersOnly) {
    CStringUTF8 s("abcXYZ-あ\xC3\xA9");
    s.MakeUpper();
    EXPECT_EQ(s.Str(), "ABCXYZ-あ\xC3\xA9");
    s.MakeLower();
    EXPECT_EQ(s.Str(), "abcxyz-あ\xC3\xA9");
}

// Equals compares the whole byte length, so a trailing zero byte makes the texts unequal. Concat
// returns a new value and leaves s unchanged.
TEST(StringTest, EqualityAndConcat) {
    CStringUTF8 s("ab");
    EXPECT_TRUE(s.Equals("ab"));
    EXPECT_FALSE(s.Equals(std::string("ab\0", 3)));
    EXPECT_TRUE(s.NotEquals("abc"));
    EXPECT_EQ(s.Concat("c"), "abc");
    EXPECT_EQ(s.Concat('d'), "abd");
    EXPECT_EQ(s.Str(), "ab");
}

// Bytes compare as unsigned, so 0x80 sorts after 'z', and a prefix sorts before any longer text
// that starts with it. The map therefore iterates "", "b", "ba", "あ".
TEST(StringTest, KeyOrderIsUnsignedBytewiseWithPrefixFirst) {
    CStringLess less;
    EXPECT_TRUE(less(std::string("z"), std::string("\x80")));
    EXPECT_FALSE(less(std::string("\x80"), std::string("z")));
    EXPECT_TRUE(less(std::string("ab"), std::string("abc")));
    EXPECT_FALSE(less(std::string("ab"), std::string("ab")));
    EXPECT_TRUE(CStringUTF8("z") < CStringUTF8("あ"));
    std::map<CStringUTF8, int, CStringLess> m{{"あ", 1}, {"b", 2}, {"", 3}, {"ba", 4}};
    std::vector<std::string> keys;
    for (const auto& [k, v] : m) keys.push_back(k.Str());
    EXPECT_EQ(keys, (std::vector<std::string>{"", "b", "ba", "あ"}));
}

// A result longer than the first 1024-byte buffer must come out whole, and the
// arguments after the long one must still be read correctly.
TEST(StringTest, FormatLongResults) {
    // 3000 bytes is more than the first 1024-byte buffer. The %d after the long string must still
    // print 42 once the result is longer than that buffer.
    const std::string big(3000, 'x');
    EXPECT_EQ(MakeFormattedString("%s%d", big.c_str(), 42).Str(), big + "42");
    EXPECT_EQ(MakeFormattedString("%s|%d|%s", big.c_str(), -5, "end").Str(), big + "|-5|end");
    // Around the size of the first buffer.
    for (size_t n : {1022u, 1023u, 1024u, 1025u, 2048u, 2049u}) {
        const std::string s(n, 'y');
        EXPECT_EQ(MakeFormattedString("%s", s.c_str()).Str(), s) << n;
    }
    CStringUTF8 f("old");
    // Format rewrites f in place and returns a string equal to the new text.
    CStringUTF8 copy = f.Format("%s=%u", big.c_str(), 7u);
    EXPECT_EQ(f.Str(), big + "=7");
    EXPECT_EQ(copy.Str(), f.Str());
    CStringUTF8 g("head:");
    g.AppendFormat("%s%c", big.c_str(), '!');
    EXPECT_EQ(g.Str(), "head:" + big + "!");
    // An empty result gives an empty string.
    EXPECT_EQ(MakeFormattedString("%s", "").Str(), "");
}

// An unknown ID gives an empty string: the earlier "keep?" is not kept.
TEST(StringTest, LoadStringFromTheTable) {
    CStringUTF8 s("keep?");
    s.LoadString(115);
    EXPECT_EQ(s.Str(), "config.xml");
    s.LoadString(109);
    EXPECT_EQ(s.Str(), "screen1.html");
    s.LoadString(999999);
    EXPECT_EQ(s.Str(), "");
}

// A backslash is added unless the path already ends in "\" or "/". The empty path and "C:" stay as
// they are, and a file-like name such as "b.txt" still gets one.
TEST(StringTest, EnsureTrailingBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\b", "C:\\a\\b\\"},
        {"C:\\a\\b\\", "C:\\a\\b\\"},
        {"a/b", "a/b\\"},
        {"a/b/", "a/b/"},
        {"Save\\", "Save\\"},
        {"Save", "Save\\"},
        {"C:\\a\\b.txt", "C:\\a\\b.txt\\"},
        {"", ""},
        {"C:", "C:"},
    };
    for (const auto& [in, out] : cases) {
        CStringUTF8 path(in);
        CStringUTF8 result = EnsureTrailingBackslash(path);
        EXPECT_EQ(result.Str(), out) << in;
        EXPECT_EQ(path.Str(), out) << in;  // the path itself changes too
    }
}

// GetWide follows later appends. A four-byte UTF-8 character becomes a surrogate pair in the
// UTF-16 copy, and the reverse conversion gives four bytes back. A null char16_t pointer builds an
// empty string.
TEST(StringTest, WideCopyFollowsTheText) {
    CStringUTF8 s("aあ");
    EXPECT_EQ(std::u16string(s.GetWide()), u"aあ");
    s.Append("\xF0\x9F\x98\x80");
    EXPECT_EQ(std::u16string(s.GetWide()), u"aあ\U0001F600");
    EXPECT_EQ(s.GetWideString(), u"aあ\U0001F600");
    EXPECT_EQ(s.FromWideString(u"é"), "\xC3\xA9");
    EXPECT_EQ(CStringUTF8(u"ゴ\U00020000").Str(), "ゴ\xF0\xA0\x80\x80");
    EXPECT_EQ(CStringUTF8(std::u16string(u"xy")).Str(), "xy");
    EXPECT_EQ(CStringUTF8(static_cast<const char16_t*>(nullptr)).Str(), "");
}

// IsWideCharacter is true only when every character of a non-empty text is wide. IsWideCodePoint
// counts ambiguous and unassigned code points as wide, but not 0, ASCII or the halfwidth U+FF61.
TEST(StringTest, WideCharacterTest) {
    EXPECT_TRUE(IsWideCharacter("あいう"));
    EXPECT_FALSE(IsWideCharacter("aあ"));
    EXPECT_FALSE(IsWideCharacter(""));
    EXPECT_TRUE(IsWideCharacter("\xE4\xB8\x80"));   // U+4E00
    EXPECT_FALSE(IsWideCharacter("\xEF\xBD\xA1"));  // U+FF61
    EXPECT_TRUE(IsWideCodePoint(0x3000));
    EXPECT_TRUE(IsWideCodePoint(0x2026));
    EXPECT_TRUE(IsWideCodePoint(0x0378));    // unassigned
    EXPECT_TRUE(IsWideCodePoint(0x10FFFF));  // unassigned, past the last record
    EXPECT_FALSE(IsWideCodePoint(0x41));
    EXPECT_FALSE(IsWideCodePoint(0));
    EXPECT_FALSE(IsWideCodePoint(0xFF61));
}

// Everything up to 10.0 counts as met, and 10.1 and 11.0 do not.
TEST(StringTest, SystemCountsAsACurrentWindowsVersion) {
    EXPECT_TRUE(IsWindowsVersionAtLeast(6, 2));
    EXPECT_TRUE(IsWindowsVersionAtLeast(6, 1));
    EXPECT_TRUE(IsWindowsVersionAtLeast(10, 0));
    EXPECT_FALSE(IsWindowsVersionAtLeast(10, 1));
    EXPECT_FALSE(IsWindowsVersionAtLeast(11, 0));
}

// A thrown CString is caught as const CStringUTF8&, so CString is that type or derives from it
// publicly.
TEST(StringTest, ExceptionTypesCarryTheirText) {
    try {
        throw CString(MakeFormattedString("ファイルオープンエラー\n%s", "a.arc"));
    } catch (const CStringUTF8& e) {
        EXPECT_EQ(e.Str(), "ファイルオープンエラー\na.arc");
    }
    try {
        throw CExecException("Failed");
    } catch (const CExecException& e) {
        EXPECT_EQ(e.Str(), "Failed");
    }
}

// Headless, each call returns the default answer for its style flags: 1 for style 0, 6 for 0x4.
TEST(StringTest, MessageBoxAnswersItsDefaultWhenHeadless) {
    // The tests run with TAVROSEL_HEADLESS set.
    EXPECT_EQ(ShowMessageBox(0, "text"), 1);        // OK
    EXPECT_EQ(ShowMessageBox(0x4, "question"), 6);  // Yes
}

}  // namespace
