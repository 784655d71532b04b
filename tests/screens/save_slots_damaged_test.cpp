// Save slots over damaged or unreadable files: a broken slot, a damaged
// system flag file made anew (at the start too) or left as it is when it
// cannot be, and a system flag file that cannot be read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/broken_file_text.h"
#include "core/file.h"
#include "platform/sync.h"
#include "script/lib/func_flag.h"
#include "script/value_table.h"
#include "tests/screens/save_slots_fixture.h"
#include "tests/tools/file_failures.h"
#include "tests/tools/message_boxes.h"

namespace {

// Deletes every save file of the folder: both sets' flag files, the saves
// and their thumbnails.
void DeleteSaveFiles(const TempDir& dir) {
    for (const std::string& name : plat::ListFolder(dir.Path()))
        for (const char* kind : {"FLAG", "SP_", "SaveData", "thm", "sel"})
            if (name.rfind(kind, 0) == 0) plat::DeleteFile(dir.File(name));
}

// The system screens of a start, as far as the document's start reaches
// them: the save slots' repair.
class StartScreens : public ISystemScreens {
public:
    int32_t RunScreen(int32_t) override { return -1; }
    void RefreshMessageWindow() override {}
    uint32_t HideWindows() override { return 0; }
    void ShowWindows(uint32_t) override {}
    int32_t RunConfirmation(uint32_t, int32_t, int32_t*) override { return -1; }
    void RepairSystemFlagFiles(const std::vector<KEPT_COPY>& copies) override {
        ISaveLoad().RepairSystemFlagFiles(copies);
    }
};

// The start makes a damaged file anew before the start script reads it.
TEST(SaveSlotsAtStart, ADamagedSystemFlagFileIsMadeAnewBeforeTheStartScript) {
    StartScreens screens;
    CScreenManager::GetInstance()->SetScreens(&screens);
    struct Unset {
        ~Unset() { CScreenManager::GetInstance()->SetScreens(nullptr); }
    } unset;
    ScreenHarness h;
    FLAG_OBJECT store;
    store.byteFlags.assign(5000, 0);
    store.wordFlags.assign(16, 0);
    store.flagBuffer.assign(21000, 0);
    store.values.assign(100, SCRIPT_VALUE());
    ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG001")), store));
    h.dir.Write("SaveData001.dat", VALUE_TABLE().Serialize());
    const std::string damaged = SerializeFlagObject(store).substr(0, 1000);
    h.dir.Write("FLAG000", damaged);
    MessageBoxes boxes;
    h.Start();
    const std::string shown =
        std::filesystem::path(h.dir.Path()).parent_path().filename().string() + "/FLAG000";
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("フラグファイル " + shown + " が壊れていたため", 0), 0u)
        << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find(shown + ".bad"), std::string::npos);
    EXPECT_TRUE(h.dir.Read("FLAG000.bad") == damaged);
    FLAG_OBJECT made;
    ASSERT_TRUE(LoadFlagFile(CStringUTF8(h.dir.File("FLAG000")), made));
    EXPECT_EQ(ReadSlotRecord(made.flagBuffer.data() + 1 * ISaveLoad::kRecordSize).used, 1);
    EXPECT_EQ(made.byteFlags[ISaveLoad::kFlagSaveExists], 1);
}

}  // namespace

TEST_F(SaveSlots, ABrokenSlotIsNamedInThePlayersLanguageAndNotLoaded) {
    struct Case {
        const char* name;
        int32_t language;
        const char* broken;  // the file cut short; "-" before it: the file removed
        std::function<void(ISaveLoad&)> load;
        const char* message;
    };
    const Case cases[] = {
        {"quick load, script state cut short", 3, "SaveData201.dat",
         [](ISaveLoad& s) { s.QuickLoad(); },
         "クイックセーブ01番は壊れているため、ロードできません。"},
        {"continue, flag file missing", 0, "-FLAG001", [](ISaveLoad& s) { s.LoadRecordedSlot(); },
         "Save 1 cannot be loaded: its files are damaged."},
        {"the second auto save, flag file cut short", 1, "FLAG102",
         [](ISaveLoad& s) { EXPECT_FALSE(s.LoadSlot(102, false)); },
         "自动存档 2 的文件已损坏，无法读取。"},
        {"a quick save, traditional Chinese", 2, "SaveData201.dat",
         [](ISaveLoad& s) { s.QuickLoad(); }, "快速存檔 1 的檔案已損壞，無法讀取。"},
    };
    FLAG_OBJECT& v = h.doc->variables;
    ASSERT_TRUE(slots->AutoSave());
    ASSERT_TRUE(slots->AutoSave());
    ASSERT_TRUE(slots->QuickSave());
    ASSERT_TRUE(slots->WriteSlot(1, CStringUTF8("one")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.broken[0] == '-' ? c.broken + 1 : c.broken;
        const std::string whole = h.dir.Read(name);
        if (c.broken[0] == '-')
            plat::DeleteFile(h.dir.File(name));
        else
            h.dir.Write(name, h.dir.Read(name).substr(0, 9));
        h.doc->language = c.language;
        v.byteFlags[700] = 7;
        const std::string systemBefore = h.dir.Read("FLAG000");
        g_messages.clear();

        bool thrown = false;
        try {
            c.load(*slots);
        } catch (tagDOCUMENT_CODE) {
            thrown = true;
        }
        EXPECT_FALSE(thrown);
        EXPECT_EQ(g_messages, std::vector<std::string>{c.message});
        EXPECT_EQ(v.byteFlags[700], 7);
        EXPECT_TRUE(h.dir.Read("FLAG000") == systemBefore);
        EXPECT_FALSE(slots->SlotReadable(name.find("201") != std::string::npos   ? 201
                                         : name.find("102") != std::string::npos ? 102
                                                                                 : 1));
        h.dir.Write(name, whole);
    }
}

// A slot's flag file or script state that is whole but cannot be read (a
// disk error) is no damage: its row on the load screen says the save cannot
// be read, and a load is refused in one box that names the file and gives
// the system's reason, in the player's language. Once the disk reads it
// again, the slot shows its note and loads.
TEST_F(SaveSlots, ASlotThatCannotBeReadIsToldWithItsReasonNotAsDamage) {
    const std::string folderName =
        std::filesystem::path(h.dir.Path()).parent_path().filename().string();
    const struct {
        const char* file;
        int32_t language;
        std::string box;
        const char* label;
    } cases[] = {
        {"FLAG001", 0,
         folderName + "/FLAG001 could not be read.\n"
                      "The request could not be performed because of an I/O device error.",
         "Unreadable save data"},
        {"SaveData001.dat", 3,
         folderName + "/SaveData001.dat を読み込めませんでした。\n"
                      "I/O デバイス エラーが発生したため、要求を実行できませんでした。",
         "読み込めないセーブデータ"},
        {"FLAG001", 1,
         "无法读取 " + folderName + "/FLAG001。\n由于 I/O 设备错误，无法运行此项请求。",
         "无法读取的存档"},
        {"SaveData001.dat", 2,
         "無法讀取 " + folderName + "/SaveData001.dat。\n因為 I/O 裝置錯誤，所以無法執行要求。",
         "無法讀取的存檔"},
    };
    ASSERT_TRUE(slots->WriteSlot(1, CStringUTF8("one")));
    ISaveLoad load(ISaveLoad::kScreenLoad);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        h.doc->language = c.language;
        g_messages.clear();
        bool thrown = false;
        {
            FailingReads disk(FailingPath(h.dir.File(c.file), plat::kErrorIoDevice));
            EXPECT_EQ(load.RowLabel(1).Str(), c.label);
            try {
                EXPECT_FALSE(load.LoadSlot(1, false));
            } catch (tagDOCUMENT_CODE) {
                thrown = true;
            }
        }
        EXPECT_FALSE(thrown);
        EXPECT_EQ(g_messages, std::vector<std::string>{c.box});
        EXPECT_EQ(load.RowLabel(1).Str(), "one");
    }
}

TEST_F(SaveSlots, ASaveOverABrokenSystemFlagFileChangesNothingAndSaysSoEachTime) {
    h.dir.Write("FLAG000", "not a flag file");
    const std::string message =
        "セーブできませんでした。\nフラグファイルが壊れています\n" +
        std::filesystem::path(h.dir.Path()).parent_path().filename().string() + "/FLAG000";
    const std::function<bool()> saves[] = {
        [this] { return slots->WriteSlot(1, CStringUTF8("one")); },
        [this] { return slots->QuickSave(); },
        [this] { return slots->AutoSave(); },
        [this] { return slots->WriteSlot(1, CStringUTF8("one")); },
    };
    for (const auto& save : saves) {
        g_messages.clear();
        EXPECT_FALSE(save());
        EXPECT_EQ(g_messages, std::vector<std::string>{message});
    }
    EXPECT_EQ(h.dir.Read("FLAG000"), "not a flag file");
    EXPECT_FALSE(plat::PathExists(h.dir.File("FLAG001")));
    EXPECT_EQ(RecordOf(1), -1);
    EXPECT_EQ(h.doc->variables.byteFlags[ISaveLoad::kFlagQuickSaveExists], 0);
    for (const std::string& name : Listing()) EXPECT_FALSE(Staged(name)) << name;
}

// A damaged system flag file of either set, with saves of every series on
// disk: made anew as the start does, one message, every save listed again
// and loadable, and new saves land. Every damaged file is kept, under the
// first name no kept file has; a file damaged again after is kept as well.
// A damaged system flag file that cannot be made anew (the new file cannot
// be written, the change's journal cannot) is told once with the reason and
// left as it is, with no file kept aside (the file reads: the saves wait for
// it to be made anew, not read): the screens' and the scripts'
// reads of it say no more, and each save that refuses says why.
TEST_F(SaveSlots, ADamagedSystemFlagFileThatCannotBeMadeAnewIsToldOnce) {
    namespace fs = std::filesystem;
    const std::string folderName = fs::path(h.dir.Path()).parent_path().filename().string();
    const struct {
        const char* name;
        const char* blocker;  // a folder where the step writes
    } cases[] = {
        {"the new file", "FLAG000.new.tmp"},
        {"the change's journal", "change.jnl.tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSaveFiles(h.dir);
        ASSERT_TRUE(slots->WriteSlot(1, CStringUTF8("one")));
        h.dir.Write("FLAG000", "damaged");
        h.dir.Write(std::string(c.blocker) + "/inside", "a folder");
        const std::vector<std::string> before = Listing();
        g_messages.clear();
        slots->RepairSystemFlagFiles();
        const std::string shown = folderName + "/FLAG000";
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(
            g_messages[0],
            "フラグファイル " + shown + " が壊れていますが、作り直せませんでした。\n" + shown +
                " に書き込めませんでした。\nファイルがあるべき場所にフォルダーがあります。"
                "\nファイルはそのままにしてあります。ファイルを作り直せるまでセーブはできません"
                "（起動するたびに作り直しを試みます）。");
        EXPECT_EQ(h.dir.Read("FLAG000"), "damaged");
        EXPECT_FALSE(plat::PathExists(h.dir.File("FLAG000.bad")));
        EXPECT_EQ(Listing(), before);
        g_messages.clear();
        EXPECT_FALSE(slots->LoadTable());
        EXPECT_EQ(CFuncFlag(*h.doc).LoadFlagFile(0, nullptr), 0);
        EXPECT_TRUE(g_messages.empty());
        EXPECT_FALSE(slots->QuickSave());
        EXPECT_EQ(g_messages, std::vector<std::string>{"セーブできませんでした。\n"
                                                       "フラグファイルが壊れています\n" +
                                                       shown});
        fs::remove_all(h.dir.File(c.blocker));
        h.doc->brokenFiles.clear();
    }
}

TEST_F(SaveSlots, ADamagedSystemFlagFileIsMadeAnewWithEverySaveThatLoads) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool special;  // the second set ("SP_")
        std::function<std::string(const std::string&)> damage;
        int earlierKept;     // files kept by earlier starts (".bad", ".bad.2")
        const char* broken;  // a slot file cut short as well (listed, not loadable)
    };
    const auto cut = [](const std::string& s) { return s.substr(0, 1000); };
    const auto noise = [](const std::string& s) {
        std::string out(s.size(), '\0');
        uint32_t x = 12345;
        for (char& c : out) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        return out;
    };
    const auto empty = [](const std::string&) { return std::string(); };
    const Case cases[] = {
        {"cut short", false, cut, 0, nullptr},
        {"random bytes, the first auto save broken", false, noise, 0, "SaveData101.dat"},
        {"empty", false, empty, 0, nullptr},
        {"cut short, a file kept by an earlier start", false, cut, 1, nullptr},
        {"cut short, two files kept by earlier starts", false, cut, 2, nullptr},
        {"the second set's, cut short", true, cut, 0, nullptr},
        {"the second set's, a file kept by an earlier start", true, cut, 1, nullptr},
    };
    // The name the n-th kept file has (1: the first).
    const auto keptAs = [](const std::string& system, int n) {
        return system + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
    };
    FLAG_OBJECT& v = h.doc->variables;
    const std::string folderName = fs::path(h.dir.Path()).parent_path().filename().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSaveFiles(h.dir);
        std::fill(v.flagBuffer.begin(), v.flagBuffer.end(), 0);
        std::fill(v.byteFlags.begin(), v.byteFlags.end(), 0);
        v.values[kValueSpecialSet] = SCRIPT_VALUE(c.special ? 1 : 0);
        const std::string prefix = c.special ? "SP_" : "";
        v.byteFlags[2020] = 1;  // an ending reached, kept in the system flag file
        // Two saves of each series, the normal ones an hour older.
        ASSERT_TRUE(slots->SaveInto(1, CStringUTF8("one"), ISaveLoad::kRoomShift, 1));
        ASSERT_TRUE(slots->SaveInto(1, CStringUTF8("two"), ISaveLoad::kRoomShift, 1));
        for (const char* f : {"FLAG001", "FLAG002", "SaveData001.dat", "SaveData002.dat"})
            fs::last_write_time(h.dir.File(prefix + f),
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(slots->AutoSave());
            ASSERT_TRUE(slots->QuickSave());
        }
        const std::string system = prefix + "FLAG000";
        const std::string damaged = c.damage(h.dir.Read(system));
        h.dir.Write(system, damaged);
        for (int n = 1; n <= c.earlierKept; ++n)
            h.dir.Write(keptAs(system, n), "earlier " + std::to_string(n));
        // Every kept file as it must stay.
        const auto keptFiles = [&](int last) {
            for (int n = 1; n <= c.earlierKept; ++n)
                EXPECT_EQ(h.dir.Read(keptAs(system, n)), "earlier " + std::to_string(n)) << n;
            EXPECT_TRUE(h.dir.Read(keptAs(system, c.earlierKept + 1)) == damaged);
            for (int n = c.earlierKept + 2; n <= last; ++n)
                EXPECT_EQ(h.dir.Read(keptAs(system, n)), "again") << n;
            EXPECT_FALSE(plat::PathExists(h.dir.File(keptAs(system, last + 1))));
        };
        if (c.broken != nullptr) h.dir.Write(prefix + c.broken, "cut");
        g_messages.clear();

        slots->RepairSystemFlagFiles();
        const std::string shown = folderName + "/" + system;
        const std::string message =
            MakeFormattedString(BrokenFileFormat(BrokenFile::kSystemFlagFileRebuilt, 3),
                                shown.c_str(),
                                (folderName + "/" + keptAs(system, c.earlierKept + 1)).c_str())
                .Str();
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], message);
        EXPECT_EQ(g_messages[0].rfind("フラグファイル " + shown + " が壊れていたため", 0), 0u);
        keptFiles(c.earlierKept + 1);
        // The other set's file is not touched.
        EXPECT_FALSE(
            plat::PathExists(h.dir.File((c.special ? "" : "SP_") + std::string("FLAG000"))));

        // The new file: every save listed, its time from its files and no
        // note; the save flags and the tail as the saves say; the rest afresh.
        FLAG_OBJECT made;
        ASSERT_TRUE(LoadFlagFile(CStringUTF8(h.dir.File(system)), made));
        EXPECT_EQ(made.byteFlags[2020], 0);
        EXPECT_EQ(made.byteFlags[ISaveLoad::kFlagSaveExists], 1);
        EXPECT_EQ(made.byteFlags[ISaveLoad::kFlagQuickSaveExists], 1);
        EXPECT_EQ(made.byteFlags[ISaveLoad::kFlagContinue], 1);
        EXPECT_EQ(TableWord(made, ISaveLoad::kTailOffset), 101);
        EXPECT_EQ(TableWord(made, ISaveLoad::kTailOffset + 2), 201);
        std::fill(v.flagBuffer.begin(), v.flagBuffer.end(), 0);
        ASSERT_TRUE(slots->LoadTable());
        slots->CountSlots();
        EXPECT_EQ(slots->slotCounts[0], 2);
        EXPECT_EQ(slots->slotCounts[1], 2);
        EXPECT_EQ(slots->slotCounts[2], 2);
        for (uint32_t n : {1u, 2u, 101u, 102u, 201u, 202u}) {
            const SAVE_SLOT_INFO r = slots->GetRecord(n);
            EXPECT_TRUE(r.note.empty()) << n;
            plat::LocalTime t{};
            ASSERT_TRUE(plat::GetFileLocalTime(slots->FlagFilePath(n).Str(), t));
            EXPECT_EQ(std::make_tuple(r.year, r.month, r.day, r.hour, r.minute, r.second),
                      std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second))
                << n;
            EXPECT_EQ(slots->SlotReadable(n), c.broken == nullptr || n != 101) << n;
        }

        // From then on saves land, without a word.
        ASSERT_TRUE(slots->SaveInto(1, CStringUTF8("three"), ISaveLoad::kRoomShift, 1));
        ASSERT_TRUE(slots->QuickSave());
        ASSERT_TRUE(slots->AutoSave());
        EXPECT_EQ(g_messages.size(), 1u);
        slots->CountSlots();
        EXPECT_EQ(slots->slotCounts[0], 3);
        EXPECT_EQ(slots->slotCounts[1], 3);
        EXPECT_EQ(slots->slotCounts[2], 3);
        EXPECT_EQ(slots->GetRecord(1).note, u"three");
        bool restarted = false;
        try {
            slots->LoadRecordedSlot();
        } catch (tagDOCUMENT_CODE code) {
            restarted = code == kDocRestore;
        }
        EXPECT_TRUE(restarted);
        EXPECT_EQ(g_messages.size(), 1u);
        keptFiles(c.earlierKept + 1);
        for (const std::string& name : Listing()) EXPECT_FALSE(Staged(name)) << name;
        // A whole system flag file is left as it is.
        const std::string whole = h.dir.Read(system);
        slots->RepairSystemFlagFiles();
        EXPECT_TRUE(h.dir.Read(system) == whole);
        EXPECT_EQ(g_messages.size(), 1u);

        // Damaged again: kept beside the ones before, and made anew.
        h.dir.Write(system, "again");
        slots->RepairSystemFlagFiles();
        ASSERT_EQ(g_messages.size(), 2u);
        EXPECT_NE(g_messages[1].find(folderName + "/" + keptAs(system, c.earlierKept + 2)),
                  std::string::npos)
            << g_messages[1];
        keptFiles(c.earlierKept + 2);
        ASSERT_TRUE(slots->LoadTable());
        slots->CountSlots();
        EXPECT_EQ(slots->slotCounts[0], 3);
        EXPECT_EQ(slots->slotCounts[2], 3);
    }
}

// A system flag file of either set that is there but cannot be read (held
// by another process, a disk error, a folder in its place): told once at the
// start with the system's words and which saves refuse (the screens' reads
// of the table say no more) and left as it is, with no file kept aside.
// Saves of every series refuse with their one message and write nothing,
// and the flag library does not write a file made from nothing over it;
// once it reads again, saves land in it.
TEST_F(SaveSlots, ASystemFlagFileThatCannotBeReadIsLeftAsItIsAndSavesRefuse) {
    namespace fs = std::filesystem;
    enum Kind { kHeld, kDiskError, kFolder };
    struct Case {
        const char* name;
        bool special;  // the second set ("SP_")
        Kind kind;
        const char* reason;
    };
    // The system's words, in the player's language (Japanese).
    const char* const kHeldWords =
        "プロセスはファイルにアクセスできません。別のプロセスが使用中です。";
    const char* const kDiskWords =
        "I/O デバイス エラーが発生したため、要求を実行できませんでした。";
    const char* const kFolderWords = "ファイルがあるべき場所にフォルダーがあります。";
    const Case cases[] = {
        {"held by another writer", false, kHeld, kHeldWords},
        {"a disk error", false, kDiskError, kDiskWords},
        {"a folder in its place", false, kFolder, kFolderWords},
        {"the second set's, held by another writer", true, kHeld, kHeldWords},
        {"the second set's, a disk error", true, kDiskError, kDiskWords},
        {"the second set's, a folder in its place", true, kFolder, kFolderWords},
    };
    struct Readable {
        ~Readable() { SetReadFailureForTesting(nullptr); }
    } readable;
    FLAG_OBJECT& v = h.doc->variables;
    const std::string folderName = fs::path(h.dir.Path()).parent_path().filename().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSaveFiles(h.dir);
        std::fill(v.flagBuffer.begin(), v.flagBuffer.end(), 0);
        v.values[kValueSpecialSet] = SCRIPT_VALUE(c.special ? 1 : 0);
        const std::string prefix = c.special ? "SP_" : "";
        ASSERT_TRUE(slots->WriteSlot(1, CStringUTF8("one")));
        ASSERT_TRUE(slots->AutoSave());
        ASSERT_TRUE(slots->QuickSave());
        const std::string system = prefix + "FLAG000";
        const std::string path = h.dir.File(system);
        const std::string whole = h.dir.Read(system);
        const std::vector<std::string> before = Listing();
        v.byteFlags[2020] = 1;  // reached since: the merge would carry it

        plat::FileHandle holder = plat::kNoHandle;
        switch (c.kind) {
            case kHeld:
                holder = plat::OpenFile(path, plat::FileAccess::Write, plat::kOpenExisting);
                ASSERT_NE(holder, plat::kNoHandle);
                break;
            case kDiskError:
                SetReadFailureForTesting([path](const std::string& read) {
                    return read == path ? plat::kErrorIoDevice : 0u;
                });
                break;
            case kFolder:
                fs::rename(path, h.dir.File("aside"));
                h.dir.Write(system + "/inside", "a folder");
                break;
        }
        g_messages.clear();
        slots->RepairSystemFlagFiles();
        const std::string why =
            folderName + "/" + system + " を読み込めませんでした。\n" + c.reason;
        const std::string refused =
            c.special ? "読み込めるようになるまで、このファイルを使うセーブはできません"
                        "（通常のセーブはできます）。"
                      : "読み込めるようになるまでセーブはできません。";
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], why + "\nファイルはそのままにしてあります。" + refused);
        EXPECT_FALSE(plat::PathExists(path + ".bad"));
        // The screens' reads of the table, told once already, say no more,
        // nor do the scripts' reads of the file.
        g_messages.clear();
        EXPECT_FALSE(slots->LoadTable());
        EXPECT_EQ(CFuncFlag(*h.doc).LoadFlagFile(0, nullptr), 0);
        EXPECT_TRUE(g_messages.empty());

        const std::function<bool()> saves[] = {
            [this] { return slots->WriteSlot(1, CStringUTF8("two")); },
            [this] { return slots->QuickSave(); },
            [this] { return slots->AutoSave(); },
        };
        for (const auto& save : saves) {
            g_messages.clear();
            EXPECT_FALSE(save());
            EXPECT_EQ(g_messages, std::vector<std::string>{"セーブできませんでした。\n" + why});
        }
        CStringUTF8 held;
        CFuncFlag flags(*h.doc);
        flags.HoldReports(&held);
        EXPECT_EQ(flags.ApplyLoaded(0, nullptr), 0);
        EXPECT_EQ(held.Str().rfind(why, 0), 0u) << held.Str();
        flags.HoldReports(nullptr);

        switch (c.kind) {
            case kHeld:
                plat::CloseFile(holder);
                break;
            case kDiskError:
                SetReadFailureForTesting(nullptr);
                break;
            case kFolder:
                EXPECT_EQ(h.dir.Read(system + "/inside"), "a folder");
                fs::remove_all(path);
                fs::rename(h.dir.File("aside"), path);
                break;
        }
        EXPECT_TRUE(h.dir.Read(system) == whole);
        EXPECT_EQ(Listing(), before);
        g_messages.clear();
        slots->RepairSystemFlagFiles();
        EXPECT_TRUE(g_messages.empty());
        ASSERT_TRUE(slots->QuickSave());
        EXPECT_TRUE(g_messages.empty());
        slots->CountSlots();
        EXPECT_EQ(slots->slotCounts[0], 1);
        EXPECT_EQ(slots->slotCounts[1], 1);
        EXPECT_EQ(slots->slotCounts[2], 2);
    }
}
