// Language tables read from the data archive: four languages at once, the
// first entry of an id winning, no reload for a name already held, and every
// malformed table refused before anything is read past its end.
#include "ui/language_table.h"

#include <gtest/gtest.h>

#include "core/archive.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/map_writer.h"
#include "tests/tools/temp_dir.h"

namespace {

// Counts the entries opened, to see that a held name reads nothing.
class CountingArchive : public CArchiveManager {
public:
    explicit CountingArchive(const std::string& path)
        : CArchiveManager(path.c_str(), false, false) {}
    void OpenEntry(CStringUTF8 name) override {
        ++opened;
        CArchiveManager::OpenEntry(name);
    }
    int opened = 0;
};

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

struct Tables {
    TempDir dir;
    ArchiveWriter writer;
    std::string path = dir.File("data.arc");

    // The four languages of a base name, each saying its own suffix.
    void AddBase(const std::string& base) {
        const char* suffixes[] = {"_EN.MAP", "_CN.MAP", "_TW.MAP", ".MAP"};
        const char16_t* hello[] = {u"Hello", u"你好", u"你好嗎", u"こんにちは"};
        for (int i = 0; i < 4; ++i)
            writer.Add(base + suffixes[i],
                       BuildLanguageTable({{1, hello[i]}, {25, u"id 25"}, {7, u"\\n:myname:\\r"}}));
    }
    CountingArchive& Open() {
        EXPECT_TRUE(writer.Save(path));
        archive = std::make_unique<CountingArchive>(path);
        return *archive;
    }
    std::unique_ptr<CountingArchive> archive;
};

TEST(LanguageTable, FourLanguagesAnswerByIndexWithoutAReload) {
    Tables t;
    t.AddBase("SYS");
    CountingArchive& archive = t.Open();
    LANGUAGE_TABLE_HOLDER holder;
    CLanguageTable::Create(holder, archive, "sys");
    EXPECT_EQ(archive.opened, 4);
    EXPECT_EQ(holder.baseName, "sys");
    EXPECT_EQ(holder.GetText(0, 1), "Hello");
    EXPECT_EQ(holder.GetText(3, 1), "こんにちは");
    EXPECT_EQ(holder.GetText(1, 1), "你好");
    EXPECT_EQ(holder.GetText(2, 1), "你好嗎");
    EXPECT_EQ(std::u16string(holder.GetTextPointer(3, 7)), u"\\n:myname:\\r");
    // Missing ids and languages outside 0 to 3 answer nothing.
    EXPECT_EQ(holder.GetTextPointer(3, 2), nullptr);
    EXPECT_EQ(holder.GetText(3, 2), "");
    EXPECT_EQ(holder.GetTextPointer(4, 1), nullptr);
    EXPECT_EQ(holder.GetTextPointer(-1, 1), nullptr);
    // The same name again reads nothing.
    CLanguageTable::Create(holder, archive, "sys");
    EXPECT_EQ(archive.opened, 4);
}

TEST(LanguageTable, ACountOfZeroAndDuplicateIds) {
    CLanguageTable table;
    ASSERT_TRUE(table.SetLanguage(3, Bytes(BuildLanguageTable({}))));
    EXPECT_EQ(table.Count(3), 0u);
    EXPECT_EQ(table.GetTextPointer(3, 0), nullptr);

    // Id 5 twice: the first entry's text is the one used. Ids 6 and 7 share
    // one text.
    const std::u16string block = std::u16string(u"first") + u'\0' + u"second" + u'\0';
    const int32_t base = 4 + 8 * 4;
    ASSERT_TRUE(table.SetLanguage(
        0, Bytes(BuildLanguageTableRaw(
               4, {{5, base}, {5, base + 12}, {6, base + 12}, {7, base + 12}}, block))));
    EXPECT_EQ(table.GetText(0, 5), "first");
    EXPECT_EQ(table.GetText(0, 6), "second");
    EXPECT_EQ(table.GetText(0, 7), "second");
    EXPECT_EQ(table.Count(0), 3u);
}

TEST(LanguageTable, MalformedTablesAreRefusedWhole) {
    const int32_t base = 4 + 8;
    const std::u16string ok = std::u16string(u"ok") + u'\0';
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"shorter than the count", std::string("\x01\x00", 2)},
        {"index past the end", BuildLanguageTableRaw(3, {{1, base}}, ok)},
        {"huge count", BuildLanguageTableRaw(0xFFFFFFFFu, {{1, base}}, ok)},
        {"offset past the end", BuildLanguageTableRaw(1, {{1, 4000}}, ok)},
        {"negative offset", BuildLanguageTableRaw(1, {{1, -8}}, ok)},
        {"text without its end", BuildLanguageTableRaw(1, {{1, base}}, u"open")},
        {"second entry broken", BuildLanguageTableRaw(2, {{1, base + 8}, {2, 9999}}, ok)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLanguageTable table;
        ASSERT_TRUE(table.SetLanguage(3, Bytes(BuildLanguageTable({{1, u"before"}}))));
        EXPECT_FALSE(table.SetLanguage(3, Bytes(c.file)));
        EXPECT_EQ(table.GetTextPointer(3, 1), nullptr);
        EXPECT_EQ(table.Count(3), 0u);
    }
}

TEST(LanguageTable, ATextMayStartAtAnOddByte) {
    // The index ends at byte 20; one pad byte, then the text at byte 21,
    // named by two ids.
    std::string file = BuildLanguageTableRaw(2, {{1, 21}, {2, 21}}, u"");
    file += 'A';
    for (char16_t c : std::u16string(u"灯台") + u'\0') {
        file += static_cast<char>(c & 0xFF);
        file += static_cast<char>(c >> 8);
    }
    CLanguageTable table;
    ASSERT_TRUE(table.SetLanguage(3, Bytes(file)));
    EXPECT_EQ(table.GetText(3, 1), "灯台");
    EXPECT_EQ(table.GetText(3, 2), "灯台");
    // Without its last byte the text has no end inside the file.
    file.pop_back();
    EXPECT_FALSE(table.SetLanguage(3, Bytes(file)));
}

TEST(LanguageTable, ABrokenOrMissingFileLeavesTheHolderEmptyWithAClearMessage) {
    Tables t;
    t.AddBase("OLD");
    t.writer.Add("BAD_EN.MAP", BuildLanguageTable({{1, u"fine"}}));
    t.writer.Add("BAD_CN.MAP", BuildLanguageTableRaw(1, {{1, 4000}}, u"x"));
    CountingArchive& archive = t.Open();
    LANGUAGE_TABLE_HOLDER holder;
    CLanguageTable::Create(holder, archive, "old");
    try {
        CLanguageTable::Create(holder, archive, "bad");
        FAIL() << "a broken table was taken";
    } catch (const CString& e) {
        EXPECT_EQ(e, "言語テーブルが壊れています\nbad_cn.map");
    }
    EXPECT_EQ(holder.table, nullptr);
    EXPECT_EQ(holder.baseName, "");
    EXPECT_EQ(holder.GetTextPointer(0, 1), nullptr);

    // A missing language file throws the archive's open error; the next
    // call with a good name loads again.
    EXPECT_THROW(CLanguageTable::Create(holder, archive, "none"), CString);
    EXPECT_EQ(holder.table, nullptr);
    CLanguageTable::Create(holder, archive, "old");
    EXPECT_EQ(holder.GetText(0, 1), "Hello");
}

TEST(LanguageTable, TheReadableSourceKeepsItsBackslashSequences) {
    const std::vector<MapText> texts =
        ParseLanguageTableSource("; comment\n10 一行目\\n二行目\n\n0x20\t:myname:さん\r\n30\n");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].id, 10);
    EXPECT_EQ(texts[0].text, u"一行目\\n二行目");
    EXPECT_EQ(texts[1].id, 0x20);
    EXPECT_EQ(texts[1].text, u":myname:さん");
    EXPECT_EQ(texts[2].text, u"");
    EXPECT_THROW(ParseLanguageTableSource("x text\n"), std::runtime_error);
}

}  // namespace
