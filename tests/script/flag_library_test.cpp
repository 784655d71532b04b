#include <gtest/gtest.h>

#include "core/broken_file_text.h"
#include "core/file.h"
#include "library_fixture.h"
#include "platform/file.h"
#include "script/lib/func_flag.h"

namespace {

constexpr int kFlag = 14;

FLAG_OBJECT ReadFlagFile(const LibraryDocument& doc, const std::string& name) {
    FLAG_OBJECT s;
    EXPECT_TRUE(LoadFlagFile(doc.dir.File(name), s)) << name;
    return s;
}

void Shape(FLAG_OBJECT& s, size_t bytes, size_t words, size_t buffer, size_t values) {
    s.byteFlags.resize(bytes);
    s.wordFlags.resize(words);
    s.flagBuffer.resize(buffer);
    s.values.resize(values);
}

// A fresh install has no system flag file: the first merge and the first
// range save create it, shaped like the live store, without a report.
TEST(FlagLibrary, FirstSaveOnAFreshInstallCreatesTheFiles) {
    LibraryDocument doc;
    Shape(doc.variables, 2100, 3, 4, 5);
    doc.variables.byteFlags[10] = 7;
    doc.variables.byteFlags[2061] = 1;
    doc.variables.wordFlags = {1, 2, 3};
    doc.variables.flagBuffer = {9, 8, 7, 6};
    doc.variables.values[3] = SCRIPT_VALUE::Text("v");
    doc.RunSource(Call(kFlag, 11, {0}) + Call(kFlag, 8, {1, 1, 2}) + Call(kFlag, 10, {1, 3, 1}) +
                  "end\n");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];

    FLAG_OBJECT system = ReadFlagFile(doc, "FLAG000");
    EXPECT_EQ(system.byteFlags, doc.variables.byteFlags);
    EXPECT_EQ(system.wordFlags, (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_EQ(system.values.size(), 5u);
    EXPECT_EQ(system.systemValues.size(), 56u);

    FLAG_OBJECT slot = ReadFlagFile(doc, "FLAG001");
    EXPECT_EQ(slot.byteFlags, std::vector<uint8_t>(2100, 0));
    EXPECT_EQ(slot.wordFlags, (std::vector<uint16_t>{0, 2, 3}));
    EXPECT_EQ(slot.flagBuffer, std::vector<uint8_t>(4, 0));
    ASSERT_EQ(slot.values.size(), 5u);
    EXPECT_EQ(slot.values[3].text.Str(), "v");
    EXPECT_EQ(slot.values[2].type, kValueInteger);
}

// Copies in both directions, each array, up to the last element and one past it.
TEST(FlagLibrary, RangeCopiesStopAtTheArrayEnds) {
    struct Case {
        int sub;
        int first, count;
        int copied;  // elements copied before the bound, -1 when the whole range fits
    } cases[] = {
        {3, 1, 3, -1}, {3, 2, 3, 2},  {4, 0, 0, -1}, {4, 1, 2, -1}, {5, 5, 2, 1},  {6, 2, 2, -1},
        {6, -1, 1, 0}, {7, 3, 1, -1}, {7, 3, 2, 1},  {8, 2, 2, 1},  {9, 0, 6, -1}, {10, 3, 2, 1},
    };
    for (const Case& c : cases) {
        LibraryDocument doc;
        FLAG_OBJECT file;
        Shape(file, 4, 3, 6, 4);
        file.byteFlags = {1, 2, 3, 4};
        file.wordFlags = {100, 200, 300};
        file.flagBuffer = {11, 12, 13, 14, 15, 16};
        for (int i = 0; i < 4; ++i) file.values[i] = SCRIPT_VALUE(1000 + i);
        ASSERT_TRUE(SaveFlagFile(doc.dir.File("FLAG004"), file));
        const std::string before = doc.dir.Read("FLAG004");
        Shape(doc.variables, 4, 3, 6, 4);
        doc.variables.flagBuffer = {21, 22, 23, 24, 25, 26};
        doc.variables.wordFlags = {7, 8, 9};
        doc.RunSource(Call(kFlag, c.sub, {4, c.first, c.count}) + "end\n");
        const std::string what = "sub " + std::to_string(c.sub) + " first " +
                                 std::to_string(c.first) + " count " + std::to_string(c.count);
        EXPECT_EQ(doc.ErrorsWith("フラグバッファを超えて読み込もうとしています"),
                  c.copied < 0 ? 0u : 1u)
            << what;
        EXPECT_TRUE(doc.Stack().empty()) << what;
        const int n = c.copied < 0 ? c.count : c.copied;
        const FLAG_OBJECT& live = doc.variables;
        if (c.sub <= 6) {
            for (int i = 0; i < n; ++i) {
                const int at = c.first + i;
                switch (c.sub) {
                    case 3:
                        EXPECT_EQ(live.byteFlags[at], file.byteFlags[at]) << what;
                        break;
                    case 4:
                        EXPECT_EQ(live.wordFlags[at], file.wordFlags[at]) << what;
                        break;
                    case 5:
                        EXPECT_EQ(live.flagBuffer[at], file.flagBuffer[at]) << what;
                        break;
                    case 6:
                        EXPECT_EQ(live.values[at].integer, 1000 + at) << what;
                        break;
                }
            }
        } else if (c.copied >= 0) {
            EXPECT_EQ(doc.dir.Read("FLAG004"), before) << what;  // not rewritten
        } else if (c.sub == 7) {
            EXPECT_EQ(ReadFlagFile(doc, "FLAG004").byteFlags, (std::vector<uint8_t>{1, 2, 3, 0}))
                << what;
        } else if (c.sub == 9) {
            EXPECT_EQ(ReadFlagFile(doc, "FLAG004").flagBuffer, live.flagBuffer) << what;
        }
    }
}

// A missing slot is reported for a load and changes nothing; a slot written
// by a game with shorter arrays takes the copied range.
TEST(FlagLibrary, MissingAndShorterFiles) {
    LibraryDocument doc;
    Shape(doc.variables, 6, 0, 0, 0);
    doc.variables.byteFlags = {1, 2, 3, 4, 5, 6};
    FLAG_OBJECT old;
    old.byteFlags = {9, 9};
    ASSERT_TRUE(SaveFlagFile(doc.dir.File("FLAG002"), old));
    doc.RunSource(Call(kFlag, 3, {3, 0, 2}) + Call(kFlag, 12, {3}) + Call(kFlag, 7, {2, 3, 3}) +
                  "end\n");
    ASSERT_EQ(doc.errors.size(), 2u);
    EXPECT_EQ(doc.ErrorsWith(doc.dir.File("FLAG003") + " が存在しません"), 2u);
    EXPECT_EQ(doc.variables.byteFlags, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ReadFlagFile(doc, "FLAG002").byteFlags, (std::vector<uint8_t>{9, 9, 0, 4, 5, 6}));
}

TEST(FlagLibrary, MergeKeepsTheLargerFlagButCarriesTheSpecialOnes) {
    LibraryDocument doc;
    FLAG_OBJECT file;
    file.name = "kept";
    file.byteFlags.assign(2071, 0);
    file.byteFlags[100] = 3;
    file.byteFlags[2061] = 3;
    file.byteFlags[2062] = 5;
    file.wordFlags = {4};
    ASSERT_TRUE(SaveFlagFile(doc.dir.File("FLAG009"), file));
    Shape(doc.variables, 2080, 0, 0, 0);
    doc.variables.byteFlags[100] = 1;
    doc.variables.byteFlags[101] = 2;
    doc.variables.byteFlags[2061] = 1;
    doc.variables.byteFlags[2075] = 6;
    doc.RunSource(Call(kFlag, 11, {9}) + "end\n");
    EXPECT_TRUE(doc.errors.empty());
    FLAG_OBJECT merged = ReadFlagFile(doc, "FLAG009");
    ASSERT_EQ(merged.byteFlags.size(), 2080u);
    EXPECT_EQ(merged.byteFlags[100], 3);
    EXPECT_EQ(merged.byteFlags[101], 2);
    EXPECT_EQ(merged.byteFlags[2061], 1);  // taken from the store although smaller
    EXPECT_EQ(merged.byteFlags[2062], 5);  // the store's 0 is not carried
    EXPECT_EQ(merged.byteFlags[2075], 6);
    EXPECT_EQ(merged.name.Str(), "kept");
    EXPECT_EQ(merged.wordFlags, (std::vector<uint16_t>{4}));

    // The base merge runs over the file's flags and refuses a shorter source.
    FLAG_OBJECT small;
    small.byteFlags = {1};
    const std::string before = doc.dir.Read("FLAG009");
    IFuncFlag base(doc);
    EXPECT_EQ(base.ApplyLoaded(9, &small), 0);
    EXPECT_EQ(doc.ErrorsWith("フラグバッファを超えて書き込みを行おうとしています"), 1u);
    EXPECT_EQ(doc.dir.Read("FLAG009"), before);
}

// A broken file is reported once however often it is read, and never
// rewritten; once it reads whole again a new break is reported again. A
// file that cannot be created is reported with the system's reason and
// leaves nothing behind.
TEST(FlagLibrary, BrokenFilesAndFailedWritesAreReported) {
    LibraryDocument doc;
    Shape(doc.variables, 4, 0, 0, 0);
    doc.dir.Write("FLAG001", "short");
    doc.RunSource(Call(kFlag, 11, {1}) + Call(kFlag, 7, {1, 0, 1}) + Call(kFlag, 12, {1}) +
                  Call(kFlag, 3, {1, 0, 1}) + "end\n");
    ASSERT_EQ(doc.errors.size(), 1u);
    EXPECT_NE(doc.errors[0].find("フラグファイルが壊れています\n"), std::string::npos)
        << doc.errors[0];
    EXPECT_EQ(doc.ErrorsWith("FLAG001"), 1u);
    EXPECT_EQ(doc.dir.Read("FLAG001"), "short");
    EXPECT_EQ(doc.variables.byteFlags.size(), 4u);
    doc.RunSource(Call(kFlag, 2, {1}) + Call(kFlag, 12, {1}) + "end\n", "c.mes");
    doc.dir.Write("FLAG001", "short");
    doc.RunSource(Call(kFlag, 12, {1}) + Call(kFlag, 12, {1}) + "end\n", "d.mes");
    EXPECT_EQ(doc.ErrorsWith("FLAG001"), 2u);
    // Told in the player's language.
    SetPlayerLanguage(0);
    doc.dir.Write("FLAG002", "short");
    doc.RunSource(Call(kFlag, 12, {2}) + "end\n", "e.mes");
    EXPECT_EQ(doc.ErrorsWith("The flag file is damaged.\n"), 1u);
    EXPECT_EQ(doc.ErrorsWith("FLAG002"), 1u);
    SetPlayerLanguage(3);

    // A file that cannot be written: a plain box, without the script's
    // position, naming it as the player finds it in its folder.
    doc.errors.clear();
    doc.saveFolder = doc.dir.File("none/");
    // Its later writes say nothing more, nor do its reads: it is missing
    // because it could not be written.
    doc.RunSource(Call(kFlag, 2, {5}) + Call(kFlag, 2, {5}) + Call(kFlag, 3, {5, 0, 1}) +
                      Call(kFlag, 11, {5}) + "end\n",
                  "b.mes");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    ASSERT_EQ(doc.boxes.size(), 1u);
    EXPECT_EQ(doc.boxes[0], "none/FLAG005 が作成出来ません。\n指定されたパスが見つかりません。");
    EXPECT_FALSE(plat::PathExists(doc.dir.File("none")));
}

// A file that is there but cannot be read (another process holds it, a
// disk error) is no missing file: it is named once with the system's words
// in the player's language, however often it is read or rewritten, and nothing is written over it,
// the system flag file least of all.
TEST(FlagLibrary, AFileThatCannotBeReadIsReportedAndNotRewritten) {
    struct Case {
        const char* name;
        uint32_t error;
        const char* reason;
    };
    const Case cases[] = {
        {"a disk error", plat::kErrorIoDevice,
         "I/O デバイス エラーが発生したため、要求を実行できませんでした。"},
        {"too many open files", plat::kErrorTooManyOpenFiles, "ファイルを開くことができません。"},
    };
    struct Readable {
        ~Readable() { SetReadFailureForTesting(nullptr); }
    } readable;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryDocument doc;
        Shape(doc.variables, 4, 2, 4, 2);
        doc.variables.byteFlags = {1, 2, 3, 4};
        FLAG_OBJECT kept;
        Shape(kept, 4, 2, 4, 2);
        kept.byteFlags = {9, 9, 9, 9};
        kept.flagBuffer = {7, 7, 7, 7};
        ASSERT_TRUE(SaveFlagFile(doc.dir.File("FLAG000"), kept));
        const std::string before = doc.dir.Read("FLAG000");
        const std::string path = doc.dir.File("FLAG000");
        SetReadFailureForTesting(
            [&](const std::string& read) { return read == path ? c.error : 0u; });
        // Reload, load a range, save a range, merge.
        doc.RunSource(Call(kFlag, 12, {0}) + Call(kFlag, 3, {0, 0, 2}) + Call(kFlag, 9, {0, 0, 4}) +
                      Call(kFlag, 11, {0}) + "end\n");
        SetReadFailureForTesting(nullptr);
        // In a plain box that names the file in its folder.
        EXPECT_TRUE(doc.errors.empty());
        ASSERT_EQ(doc.boxes.size(), 1u);
        EXPECT_EQ(doc.BoxesWith(std::string("/FLAG000 を読み込めませんでした。\n") + c.reason), 1u)
            << doc.boxes[0];
        EXPECT_EQ(doc.BoxesWith(doc.dir.Path()), 0u);
        EXPECT_EQ(doc.dir.Read("FLAG000"), before);
        EXPECT_EQ(doc.variables.byteFlags, (std::vector<uint8_t>{1, 2, 3, 4}));
    }
}

TEST(FlagLibrary, ResizeClearFillAndTheSpecialFileSet) {
    LibraryDocument doc;
    doc.variables.values.resize(81);
    doc.variables.values[80] = SCRIPT_VALUE(1);
    doc.variables.values[5] = SCRIPT_VALUE::Text("t");
    doc.variables.values[5].integer = 3;
    doc.RunSource(Call(kFlag, 0, {6, 2, 3, 81}) + Call(kFlag, 14, {1, 4, 0x1FF}) +
                  Call(kFlag, 14, {4, 4, 9}) + Call(kFlag, 2, {3}) + Call(kFlag, 14, {0, 6, 0}) +
                  Call(kFlag, 12, {3}) + "end\n");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    EXPECT_TRUE(plat::PathExists(doc.dir.File("SP_FLAG003")));
    EXPECT_FALSE(plat::PathExists(doc.dir.File("FLAG003")));
    // Reloaded from the file written before the last fill.
    EXPECT_EQ(doc.variables.byteFlags, (std::vector<uint8_t>{0, 0xFF, 0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(doc.variables.wordFlags.size(), 2u);
    EXPECT_EQ(doc.variables.flagBuffer.size(), 3u);
    EXPECT_EQ(doc.variables.values[5].text.Str(), "t");

    doc.RunSource(Call(kFlag, 13) + "end\n", "b.mes");
    EXPECT_EQ(doc.variables.values[5].type, kValueInteger);
    EXPECT_EQ(doc.variables.values[5].integer, 0);
    EXPECT_EQ(doc.variables.values[5].text.Str(), "t");  // texts stay
    EXPECT_EQ(doc.variables.values[80].integer, 0);
    doc.RunSource(Call(kFlag, 0, {1, 0, 0, 2}) + "end\n", "c.mes");
    EXPECT_EQ(doc.variables.byteFlags.size(), 1u);
    EXPECT_EQ(doc.variables.values.size(), 2u);
}

// The largest store a script may ask for is made; a larger one is refused
// and the store kept.
TEST(FlagLibrary, ResizeUpToTheLimits) {
    LibraryDocument doc;
    doc.RunSource(Call(kFlag, 0, {1 << 20, 1 << 20, 1 << 20, 1 << 16}) +
                  Call(kFlag, 0, {1, 1, (1 << 20) + 1, 1}) + "end\n");
    ASSERT_EQ(doc.errors.size(), 1u);
    EXPECT_EQ(doc.variables.byteFlags.size(), 1u << 20);
    EXPECT_EQ(doc.variables.wordFlags.size(), 1u << 20);
    EXPECT_EQ(doc.variables.flagBuffer.size(), 1u << 20);
    EXPECT_EQ(doc.variables.values.size(), 1u << 16);
}

// Loading a slot goes on in the script its variables name; reloading stays.
TEST(FlagLibrary, LoadingASlotContinuesInItsScript) {
    LibraryDocument doc;
    FLAG_OBJECT saved;
    saved.name = "next.mes";
    saved.values = {SCRIPT_VALUE(40)};
    ASSERT_TRUE(SaveFlagFile(doc.dir.File("FLAG001"), saved));
    doc.AddScript("next.mes", "read val 0\npush 2\nadd\nstore val 0\nend\n");
    doc.RunSource(Call(kFlag, 12, {1}) + "read val 0\npush 1\nadd\nstore val 0\n" +
                  Call(kFlag, 1, {1}) + "push 100\nstore val 0\nend\n");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    EXPECT_EQ(doc.variables.values[0].integer, 42);
}

}  // namespace

namespace {

// The flag and save libraries' reports of a file that is not
// there or cannot be created keep their own words and give what happened
// and why in the player's language, each language in full.
TEST(FlagLibrary, MissingAndUncreatedFilesAreToldInThePlayersLanguage) {
    const struct {
        int32_t language;
        std::string notThere, notCreated;
    } languages[] = {
        {3, " が存在しません\n指定されたファイルが見つかりません。",
         " が作成出来ません。\n指定されたパスが見つかりません。"},
        {0, " が存在しません\nThe file is not there.\nThe system cannot find the file specified.",
         " が作成出来ません。\nThe file could not be created.\n"
         "The system cannot find the path specified."},
        {1, " が存在しません\n文件不存在。\n系统找不到指定的文件。",
         " が作成出来ません。\n无法创建文件。\n系统找不到指定的路径。"},
        {2, " が存在しません\n檔案不存在。\n系統找不到指定的檔案。",
         " が作成出来ません。\n無法建立檔案。\n系統找不到指定的路徑。"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        SetPlayerLanguage(l.language);
        LibraryDocument doc;
        doc.variables.byteFlags.resize(4);
        doc.RunSource(Call(kFlag, 12, {3}) + "end\n");
        doc.saveFolder = doc.dir.File("none/");
        doc.RunSource(Call(kFlag, 2, {5}) + "push 6\npush 0\nlib 27\nend\n", "b.mes");
        EXPECT_EQ(doc.ErrorsWith(doc.dir.File("FLAG003") + l.notThere), 1u);
        EXPECT_EQ(doc.errors.size(), 1u);
        EXPECT_EQ(doc.boxes, (std::vector<std::string>{"none/FLAG005" + l.notCreated,
                                                       "none/SaveData006.dat" + l.notCreated}));
    }
    SetPlayerLanguage(3);
}

}  // namespace
