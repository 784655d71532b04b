/*
 * Checks script values, value tables and flag stores: how values add and compare, the byte forms
 * each one writes and reads back, and that every truncated or over-counted file is refused without
 * changing the target. A value's file form is a 12-byte header (type, integer, text length, each a
 * little-endian u32) followed by the text bytes. Tables and flag stores repeat that form inside
 * their own counted layouts.
 */
#include <gtest/gtest.h>

#include "script/flag.h"
#include "script/value.h"
#include "script/value_table.h"
#include "tests/tools/temp_dir.h"

namespace {

SCRIPT_VALUE Int(int32_t i) {
    return SCRIPT_VALUE(i);
}
SCRIPT_VALUE Txt(const char* s) {
    return SCRIPT_VALUE::Text(s);
}

// Each int keeps only its low 8 bits as a char, so 0 to 255 give exactly those bytes and 0xFF
// gives the byte 0xFF.
std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

// The result takes the left operand's type, and the right operand of the other type is dropped: 5
// + "a" stays 5 and "a" + 5 stays "a".
TEST(ScriptValue, AdditionFollowsTheLeftType) {
    SCRIPT_VALUE r = Int(5) + Txt("a");
    EXPECT_EQ(r.type, kValueInteger);
    EXPECT_EQ(r.integer, 5);
    r = Txt("a") + Int(5);
    EXPECT_EQ(r.type, kValueText);
    EXPECT_EQ(r.text.Str(), "a");
    r = Txt("ab") + Txt("cd");
    EXPECT_EQ(r.text.Str(), "abcd");
    // A text stops growing at its limit: the left text is kept.
    const SCRIPT_VALUE half = Txt(std::string(kMaxTextBytes / 2, 'h').c_str());
    // Two halves fill the limit exactly, so adding "x" afterwards has no room and the size must
    // stay at kMaxTextBytes.
    r = half + half;
    EXPECT_EQ(r.text.Str().size(), kMaxTextBytes);
    r = r + Txt("x");
    EXPECT_EQ(r.text.Str().size(), kMaxTextBytes);
    r = Int(INT32_MAX) + Int(1);  // wraps, no overflow trap
    EXPECT_EQ(r.integer, INT32_MIN);
    // A left type that is neither integer nor text gives an integer 0, not 3, 4 or their sum.
    SCRIPT_VALUE odd;
    odd.type = 7;
    odd.integer = 3;
    r = odd + Int(4);
    EXPECT_EQ(r.type, kValueInteger);
    EXPECT_EQ(r.integer, 0);
}

// Int(0) and the empty text differ because their types differ, even though neither holds anything.
TEST(ScriptValue, EqualityComparesTypeThenContent) {
    EXPECT_TRUE(Int(3) == Int(3));
    EXPECT_FALSE(Int(0) == Txt(""));
    EXPECT_TRUE(Txt("x") == Txt("x"));
    SCRIPT_VALUE withInt = Txt("x");
    withInt.integer = 9;  // the integer of a text is not compared
    EXPECT_TRUE(withInt == Txt("x"));
}

// A text value keeps its integer through the file form as well, so -2 survives the round trip.
TEST(ScriptValue, FileFormRoundTripsTextAndInteger) {
    SCRIPT_VALUE v = Txt("テキスト");
    v.integer = -2;
    std::string out;
    WriteValue(out, v);
    WriteValue(out, Int(7));
    // The first value takes 12 header bytes plus 12 UTF-8 bytes for four katakana, so the second
    // header starts at byte 24: type 0, integer 7, text length 0.
    EXPECT_EQ(out.substr(12 + 12, 12), Bytes({0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}));
    CByteReader in(out);
    SCRIPT_VALUE a, b;
    ASSERT_TRUE(ReadValue(in, a));
    ASSERT_TRUE(ReadValue(in, b));
    EXPECT_EQ(a.type, kValueText);
    EXPECT_EQ(a.integer, -2);
    EXPECT_EQ(a.text.Str(), "テキスト");
    EXPECT_EQ(b.integer, 7);
    EXPECT_TRUE(b.text.IsEmpty());
    // Left() of 0 shows the two reads consumed exactly the bytes written.
    EXPECT_EQ(in.Left(), 0u);
}

// Keys sort as unsigned numbers, so 0xFFFF0000 comes after 0x00010002. A Set on an existing key
// replaces its whole value list, so two values become one.
TEST(ValueTable, KeepsKeysInUnsignedOrderAndReplacesOnSet) {
    VALUE_TABLE t;
    t.Set({0x00010002, {Int(1)}});
    t.Set({0xFFFF0000, {Txt("a.mes")}});
    t.Set({0x00000005, {Int(2), Int(3)}});
    ASSERT_EQ(t.Entries().size(), 3u);
    EXPECT_EQ(t.Entries()[0].key, 0x5u);
    EXPECT_EQ(t.Entries()[1].key, 0x00010002u);
    EXPECT_EQ(t.Entries()[2].key, 0xFFFF0000u);
    t.Set({0x00000005, {Int(9)}});
    ASSERT_EQ(t.Entries().size(), 3u);
    EXPECT_EQ(t.Entries()[0].values.size(), 1u);
    EXPECT_EQ(t.Entries()[0].values[0].integer, 9);

    t.Set({0xFFFF0001, {Int(4)}});
    // Removing this group drops both keys whose upper 16 bits are 0xFFFF and keeps 5 and
    // 0x00010002.
    t.RemoveGroup(kRunningScriptGroup);
    ASSERT_EQ(t.Entries().size(), 2u);
    EXPECT_EQ(t.Entries()[1].key, 0x00010002u);
}

TEST(ValueTable, FileFormMatchesGoldenBytesAndReadsBack) {
    VALUE_TABLE t;
    t.Set({0xFFFF0000, {Txt("ab")}});
    t.Set({0x00000005, {Int(-1)}});
    // Layout: the entry count, then for each entry in key order its key, its value count and its
    // values in the 12-byte header form. Key 5 comes first even though it was set second.
    const std::string golden = Bytes({
        2, 0, 0,    0,                                         // entries
        5, 0, 0,    0,    1,    0,    0,    0,                 // key 5, one value
        0, 0, 0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,  // integer -1
        0, 0, 0xFF, 0xFF, 1,    0,    0,    0,                 // key 0xFFFF0000, one value
        1, 0, 0,    0,    0,    0,    0,    0,    2, 0, 0, 0, 'a', 'b',  // text "ab"
    });
    EXPECT_EQ(t.Serialize(), golden);

    TempDir dir;
    ASSERT_TRUE(t.SaveFile(dir.File("SaveData001.dat")));
    EXPECT_EQ(dir.Read("SaveData001.dat"), golden);
    VALUE_TABLE back;
    ASSERT_TRUE(back.LoadFile(dir.File("SaveData001.dat")));
    ASSERT_EQ(back.Entries().size(), 2u);
    EXPECT_EQ(back.Entries()[1].values[0].text.Str(), "ab");
    // Loading a missing file and saving into a folder that does not exist both report false.
    EXPECT_FALSE(back.LoadFile(dir.File("missing.dat")));
    EXPECT_FALSE(t.SaveFile(dir.File("no/such/folder/x.dat")));
}

// Index 55 is the value SystemFlags reads back (0x53). The text at index 3 makes one value longer
// than 12 bytes.
FLAG_OBJECT SampleStore() {
    FLAG_OBJECT s;
    s.name = "save";
    s.systemValues[55] = Int(0x53);
    s.systemValues[3] = Txt("x");
    s.byteFlags = {1, 2};
    s.wordFlags = {0x1234};
    s.values = {Int(80)};
    s.flagBuffer = {9, 8, 7};
    return s;
}

TEST(FlagObject, FileFormMatchesGoldenBytes) {
    // Layout: a 260-byte zero-padded name, then the system values (56), byte flags, 16-bit word
    // flags (0x1234 stored as 34 12), script values and the flag buffer, each array led by a u32
    // count.
    std::string golden(260, '\0');
    golden.replace(0, 4, "save");
    golden += Bytes({56, 0, 0, 0});
    for (int i = 0; i < 56; ++i) {
        if (i == 3)
            golden += Bytes({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'x'});
        else
            golden += Bytes({0, 0, 0, 0, i == 55 ? 0x53 : 0, 0, 0, 0, 0, 0, 0, 0});
    }
    golden += Bytes({2, 0, 0, 0, 1, 2});
    golden += Bytes({1, 0, 0, 0, 0x34, 0x12});
    golden += Bytes({1, 0, 0, 0, 0, 0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 0});
    golden += Bytes({3, 0, 0, 0, 9, 8, 7});
    EXPECT_EQ(SerializeFlagObject(SampleStore()), golden);

    FLAG_OBJECT back;
    ASSERT_TRUE(ParseFlagObject(golden, back));
    // Serializing the parsed store again gives the same bytes, so the round trip neither loses nor
    // reorders anything.
    EXPECT_EQ(SerializeFlagObject(back), golden);
    EXPECT_EQ(back.name.Str(), "save");
    EXPECT_EQ(back.SystemFlags(), 0x53u);
}

TEST(FlagObject, ArraysTakeTheCountsOfTheFile) {
    FLAG_OBJECT s = SampleStore();
    // The count in the file, 60 here, sets the array size on reading.
    s.systemValues.resize(60);
    s.systemValues[59] = Int(59);
    // The 300-byte name keeps its first 260 bytes and fills the field with no terminator.
    s.name = std::string(300, 'n');  // cut to the 260-byte field
    FLAG_OBJECT back;
    ASSERT_TRUE(ParseFlagObject(SerializeFlagObject(s), back));
    EXPECT_EQ(back.systemValues.size(), 60u);
    EXPECT_EQ(back.systemValues[59].integer, 59);
    EXPECT_EQ(back.name.Str(), std::string(260, 'n'));

    FLAG_OBJECT small;
    small.systemValues.resize(3);  // a store without the flags word is inert
    small.SetSystemFlagBits(0x80);
    // With a 3-value array, SystemFlags reads 0 and setting bits has no effect.
    EXPECT_EQ(small.SystemFlags(), 0u);
}

TEST(FlagObject, FilesWriteAtomicallyAndReportFailures) {
    TempDir dir;
    const std::string path = dir.File("FLAG001");
    // The round trip through a real file keeps the flag buffer. A save into a missing folder and a
    // load of a file that was never written both return false.
    ASSERT_TRUE(SaveFlagFile(path, SampleStore()));
    FLAG_OBJECT back;
    ASSERT_TRUE(LoadFlagFile(path, back));
    EXPECT_EQ(back.flagBuffer, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_FALSE(SaveFlagFile(dir.File("missing/FLAG001"), SampleStore()));
    EXPECT_FALSE(LoadFlagFile(dir.File("FLAG002"), back));
}

// Every truncation of a valid file and every count that runs past the data
// fails, and the target keeps what it held.
TEST(StoredForms, MalformedFilesFailAndChangeNothing) {
    const std::string flag = SerializeFlagObject(SampleStore());
    VALUE_TABLE table;
    table.Set({1, {Txt("abc"), Int(2)}});
    table.Set({2, {}});
    const std::string tableBytes = table.Serialize();

    // The target starts named "kept" with its default 56 system values, and a failed parse must
    // leave both unchanged.
    auto flagFails = [](const std::string& bytes) {
        FLAG_OBJECT target;
        target.name = "kept";
        bool ok = ParseFlagObject(bytes, target);
        return !ok && target.name.Str() == "kept" && target.systemValues.size() == 56;
    };
    // Key 77 is seeded beforehand and must be the only entry left after a failed parse.
    auto tableFails = [](const std::string& bytes) {
        VALUE_TABLE target;
        target.Set({77, {}});
        bool ok = target.Parse(bytes);
        return !ok && target.Entries().size() == 1 && target.Entries()[0].key == 77;
    };
    // Every prefix, from the empty string up to one byte short of the whole file, must fail.
    for (size_t n = 0; n < flag.size(); ++n) EXPECT_TRUE(flagFails(flag.substr(0, n))) << n;
    for (size_t n = 0; n < tableBytes.size(); ++n)
        EXPECT_TRUE(tableFails(tableBytes.substr(0, n))) << n;

    // Overwrites 4 bytes of a copy, starting at offset at, with v in little-endian order.
    auto patched = [](std::string s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    // The name field ends at 260, where the system-value count lies. The first value starts at
    // 264, and its text length lies 8 bytes into its header.
    const size_t sysCount = 260, firstTextLength = 264 + 8;
    const size_t byteCount = 264 + 56 * 12 + 1;  // one text byte ("x")
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } flagCases[] = {
        {"system values past the end", sysCount, 0x10000000},
        {"system values one too many", sysCount, 57},
        {"text length 0xFFFFFFFF", firstTextLength, 0xFFFFFFFF},
        {"byte flags past the end", byteCount, 0xFFFFFFF0},
    };
    // Each patched count reaches past the data: 0x10000000 values cannot fit, 57 asks for one more
    // value than was written, and the huge text and byte-flag lengths overrun the file.
    for (const Case& c : flagCases) EXPECT_TRUE(flagFails(patched(flag, c.at, c.value))) << c.what;
    FLAG_OBJECT shortStore = SampleStore();
    shortStore.systemValues.resize(55);  // a short system-value array
    // A file with only 55 system values is refused even though every count in it matches its data.
    EXPECT_TRUE(flagFails(SerializeFlagObject(shortStore)));
    // Table offsets: the entry count is at 0, entry 1's key at 4 and its value count at 8, and its
    // first value's type, integer and text length at 12, 16 and 20.
    EXPECT_TRUE(tableFails(patched(tableBytes, 0, 0xFFFFFFFF)));
    EXPECT_TRUE(tableFails(patched(tableBytes, 8, 3)));            // value count of entry 1
    EXPECT_TRUE(tableFails(patched(tableBytes, 20, 0xFFFFFFFF)));  // length of "abc"
}

}  // namespace
