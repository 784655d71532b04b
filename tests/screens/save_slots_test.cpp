// Save slots: numbering, the table, moving, deleting and writing slots, and
// the quick, auto and recorded saves and loads, on the real document over a
// temporary save folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <tuple>
#include <functional>
#include <string>
#include <vector>

#include "core/broken_file_text.h"
#include "core/config.h"
#include "core/file.h"
#include "core/folder_change.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "screens/save_load.h"
#include "script/document_code.h"
#include "script/flag.h"
#include "script/lib/func_flag.h"
#include "script/log_buffer.h"
#include "script/script_manager.h"
#include "script/value_table.h"
#include "tests/tools/message_boxes.h"
#include "tests/ui/screen_harness.h"

namespace {

std::vector<std::string> g_messages;

int CaptureMessage(uint32_t, const CStringUTF8& text) {
    g_messages.push_back(text.Str());
    return 0;
}

// Deletes every save file of the folder: both sets' flag files, the saves
// and their thumbnails.
void DeleteSaveFiles(const TempDir& dir) {
    for (const std::string& name : plat::ListFolder(dir.Path()))
        for (const char* kind : {"FLAG", "SP_", "SaveData", "thm", "sel"})
            if (name.rfind(kind, 0) == 0) plat::DeleteFile(dir.File(name));
}

class SaveSlots : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        h.ShapeSaveStore(h.dir.Path());
        g_messages.clear();
        SetMessageBoxRoute(&CaptureMessage);
        slots = std::make_unique<ISaveLoad>();
    }
    void TearDown() override {
        slots.reset();
        SetMessageBoxRoute(nullptr);
    }

    // Slot n holds a save marked m: its four files say so, and its record's
    // year is m.
    void PutSlot(uint32_t n, int m) {
        for (const char* f : {"FLAG%03u", "SaveData%03u.dat", "thm%03u", "sel%03u"})
            h.dir.Write(MakeFormattedString(f, n).Str(), "save " + std::to_string(m));
        SAVE_SLOT_INFO info;
        info.used = 1;
        info.year = static_cast<uint16_t>(m);
        slots->SetRecord(n, info);
    }
    // The mark of slot n's files, -1 when they are missing or differ.
    int FilesOf(uint32_t n) {
        std::string first;
        for (const char* f : {"FLAG%03u", "SaveData%03u.dat", "thm%03u", "sel%03u"}) {
            const std::string name = MakeFormattedString(f, n).Str();
            if (!plat::PathExists(h.dir.File(name))) return -1;
            const std::string s = h.dir.Read(name);
            if (!first.empty() && s != first) return -1;
            first = s;
        }
        return std::stoi(first.substr(5));
    }
    int RecordOf(uint32_t n) {
        SAVE_SLOT_INFO r = slots->GetRecord(n);
        return r.used ? r.year : -1;
    }
    // The system flag file as the game left it.
    FLAG_OBJECT SystemFile() {
        FLAG_OBJECT f;
        EXPECT_TRUE(LoadFlagFile(CStringUTF8(h.dir.File("FLAG000")), f));
        return f;
    }
    uint16_t TableWord(const FLAG_OBJECT& f, size_t offset) {
        return static_cast<uint16_t>(f.flagBuffer[offset] | (f.flagBuffer[offset + 1] << 8));
    }
    // A name of a file kept aside or written beside a slot's file.
    static bool Staged(const std::string& name) {
        for (const std::string suffix : {".new", ".old", ".tmp", ".mv", ".gone"})
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        return false;
    }
    // Every slot file name of the folder, with the suffixes of staged files.
    std::vector<std::string> Listing() {
        std::vector<std::string> out;
        for (uint32_t n = 0; n <= 300; ++n)
            for (const char* f : {"FLAG%03u", "SaveData%03u.dat", "thm%03u", "sel%03u"})
                for (const char* suffix :
                     {"", ".new", ".old", ".tmp", ".new.tmp", ".mv", ".gone"}) {
                    std::string name = MakeFormattedString(f, n).Str() + suffix;
                    if (plat::PathExists(h.dir.File(name))) out.push_back(name);
                }
        return out;
    }

    ScreenHarness h;
    std::unique_ptr<ISaveLoad> slots;
};

TEST_F(SaveSlots, MovesAndDeletesKeepEachSeriesAnUnbrokenRun) {
    struct Case {
        const char* name;
        uint32_t first;
        uint32_t used;  // slots first .. first + used - 1 hold saves marked 1, 2, ...
        std::function<bool(ISaveLoad&)> op;
        // slot -> the save it holds afterwards (by files and record), -1 none
        std::vector<std::pair<uint32_t, int>> files, records;
    };
    const Case cases[] = {
        {"a shift of a full series drops slot 100",
         1,
         100,
         [](ISaveLoad& s) { return s.ShiftSlots(1); },
         {{1, -1}, {2, 1}, {37, 36}, {100, 99}},
         {{1, 1}, {2, 1}, {100, 99}}},
        {"overwriting 37 moves 1 to 36 up and drops 37",
         1,
         40,
         [](ISaveLoad& s) { return s.MoveSlotToTop(37); },
         {{1, -1}, {2, 1}, {37, 36}, {38, 38}, {40, 40}},
         {{2, 1}, {37, 36}, {38, 38}}},
        {"overwriting 1 moves nothing",
         1,
         3,
         [](ISaveLoad& s) { return s.MoveSlotToTop(1); },
         {{1, 1}, {2, 2}, {3, 3}},
         {{1, 1}, {3, 3}}},
        {"deleting quick 5 of 10 moves 206..210 down",
         201,
         10,
         [](ISaveLoad& s) {
             s.shownSeries = ISaveLoad::kSeriesQuick;
             return s.DeleteSlot(205);
         },
         {{204, 4}, {205, 6}, {209, 10}, {210, -1}},
         {{204, 4}, {205, 6}, {209, 10}, {210, -1}}},
        {"deleting the last of a series leaves its files",
         101,
         3,
         [](ISaveLoad& s) {
             s.shownSeries = ISaveLoad::kSeriesAuto;
             return s.DeleteSlot(103);
         },
         {{102, 2}, {103, 3}},
         {{102, 2}, {103, -1}}},
        {"a slot outside the shown series is not deleted",
         1,
         3,
         [](ISaveLoad& s) { return !s.DeleteSlot(0) && !s.DeleteSlot(101); },
         {{0, -1}, {1, 1}, {3, 3}},
         {{1, 1}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Listing()) plat::DeleteFile(h.dir.File(name));
        std::fill(h.doc->variables.flagBuffer.begin(), h.doc->variables.flagBuffer.end(), 0);
        slots->shownSeries = ISaveLoad::kSeriesNormal;
        for (uint32_t i = 0; i < c.used; ++i) PutSlot(c.first + i, static_cast<int>(i + 1));
        EXPECT_TRUE(c.op(*slots));
        for (auto [slot, mark] : c.files) EXPECT_EQ(FilesOf(slot), mark) << "files of " << slot;
        for (auto [slot, mark] : c.records) EXPECT_EQ(RecordOf(slot), mark) << "record " << slot;
        for (const std::string& name : Listing()) EXPECT_FALSE(Staged(name)) << name;
    }
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(SaveSlots, QuickAndAutoSavesKeepTheirOwnTails) {
    struct Case {
        const char* name;
        bool quick;
        uint32_t slot;
        uint16_t lastSave, continueSlot;
        uint8_t continueFlag, quickFlag;
    };
    // Before each: last-save 5, continue 7, flag 4010 clear.
    const Case cases[] = {
        {"quick save", true, 201, 5, 201, 1, 1},
        {"auto save", false, 101, 101, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FLAG_OBJECT& v = h.doc->variables;
        std::fill(v.byteFlags.begin(), v.byteFlags.end(), 0);
        std::fill(v.flagBuffer.begin(), v.flagBuffer.end(), 0);
        v.flagBuffer[ISaveLoad::kTailOffset] = 5;
        v.flagBuffer[ISaveLoad::kTailOffset + 2] = 7;
        v.wordFlags[8] = 1234;
        v.systemValues[kSysFlags].integer = kSysFlagEntryOpen;
        // The system flag file holds the table that counts.
        ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG000")), v));
        v.byteFlags[321] = 9;                       // reached since
        v.flagBuffer[ISaveLoad::kTailOffset] = 99;  // a stale live copy

        ASSERT_TRUE(c.quick ? slots->QuickSave() : slots->AutoSave());
        EXPECT_EQ(slots->GetLastSaveSlot(), c.lastSave);
        EXPECT_EQ(slots->GetContinueSlot(), c.continueSlot);
        EXPECT_EQ(v.byteFlags[ISaveLoad::kFlagContinue], c.continueFlag);
        EXPECT_EQ(v.byteFlags[ISaveLoad::kFlagQuickSaveExists], c.quickFlag);
        EXPECT_EQ(v.byteFlags[ISaveLoad::kFlagSaveExists], 1);
        EXPECT_EQ(RecordOf(c.slot) > 2000, true);
        EXPECT_EQ(v.SystemFlags(), kSysFlagEntryOpen);

        const FLAG_OBJECT sys = SystemFile();
        EXPECT_EQ(TableWord(sys, ISaveLoad::kTailOffset), c.lastSave);
        EXPECT_EQ(TableWord(sys, ISaveLoad::kTailOffset + 2), c.continueSlot);
        EXPECT_EQ(sys.flagBuffer[c.slot * ISaveLoad::kRecordSize], 1);
        EXPECT_EQ(sys.byteFlags[ISaveLoad::kFlagContinue], c.continueFlag);
        EXPECT_EQ(sys.byteFlags[321], 9);
        EXPECT_EQ(sys.wordFlags[8], 1234);

        // The slot's own flag file was written while the save was going on.
        FLAG_OBJECT slot;
        ASSERT_TRUE(
            LoadFlagFile(MakeFormattedString("%sFLAG%03u", h.dir.Path().c_str(), c.slot), slot));
        EXPECT_EQ(slot.SystemFlags(), kSysFlagSavingState);
        EXPECT_TRUE(plat::PathExists(h.dir.File(MakeFormattedString("thm%03u", c.slot).Str())));
    }
}

TEST_F(SaveSlots, AFirstSaveOnAFreshInstallWorksWithoutAMessage) {
    ASSERT_FALSE(plat::PathExists(h.dir.File("FLAG000")));
    ASSERT_TRUE(slots->QuickSave());
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(SystemFile().flagBuffer[201 * ISaveLoad::kRecordSize], 1);
    ASSERT_TRUE(slots->QuickSave());
    EXPECT_EQ(RecordOf(202) > 0, true);
}

TEST_F(SaveSlots, TheSpecialSetHasItsOwnPathsAndTable) {
    FLAG_OBJECT& v = h.doc->variables;
    v.values[kValueSpecialSet] = SCRIPT_VALUE(1);
    const std::string folder = h.dir.Path();
    EXPECT_EQ(slots->FlagFilePath(7).Str(), folder + "SP_FLAG007");
    EXPECT_EQ(slots->SaveDataPath(7).Str(), folder + "SP_SaveData007.dat");
    EXPECT_EQ(slots->ThumbnailPath(7).Str(), folder + "SP_thm007");
    EXPECT_EQ(slots->SelectFilePath(7).Str(), folder + "sel007");

    FLAG_OBJECT special = v;
    special.flagBuffer[3 * ISaveLoad::kRecordSize] = 1;
    ASSERT_TRUE(SaveFlagFile(CStringUTF8(folder + "SP_FLAG000"), special));
    ASSERT_TRUE(slots->LoadTable());
    EXPECT_EQ(slots->GetRecord(3).used, 1);
    v.values[kValueSpecialSet] = SCRIPT_VALUE(0);
    EXPECT_EQ(slots->FlagFilePath(7).Str(), folder + "FLAG007");
}

TEST_F(SaveSlots, ANoteIsCutToItsRecordAndNothingPastIt) {
    struct Case {
        const char* name;
        std::u16string note;
        std::u16string stored;
    };
    const std::u16string thirty(30, u'a');
    std::u16string pairAtEnd(24, u'b');
    pairAtEnd += u"\U0001F600";  // units 25 and 26
    const Case cases[] = {
        {"short", u"セーブ", u"セーブ"},
        {"thirty half-width characters", thirty, std::u16string(26, u'a')},
        {"a pair cut in two loses both halves", u"b" + pairAtEnd, std::u16string(25, u'b')},
        {"a pair that fits", pairAtEnd + u"c", pairAtEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* buffer = h.doc->variables.flagBuffer.data();
        std::fill(buffer, buffer + 3 * ISaveLoad::kRecordSize, 0xEE);
        ASSERT_TRUE(slots->WriteSlot(1, CStringUTF8(c.note)));
        EXPECT_EQ(slots->GetRecord(1).note, c.stored);
        const uint8_t* record = buffer + ISaveLoad::kRecordSize;
        EXPECT_EQ(record[13 + 52], 0);  // the ending unit
        EXPECT_EQ(record[13 + 53], 0);
        EXPECT_EQ(record[ISaveLoad::kRecordSize], 0xEE);  // the next record untouched
    }
}

TEST_F(SaveSlots, TheThumbnailIsTheCapturedPictureBoxFilteredTo192By108) {
    // The capture lies in the Stack Layer's top-left 1920 x 1080; the rest of
    // the larger layer is another colour that must not bleed in.
    ILayer* stack = h.doc->stackLayer.get();
    ASSERT_NE(stack, nullptr);
    ASSERT_GT(stack->GetWidth(), 1920);
    for (int32_t y = 0; y < stack->GetHeight(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(stack->GetPixelPtr(0, y));
        for (int32_t x = 0; x < stack->GetWidth(); ++x) {
            // Each 10 x 10 block one colour, alternating inside it in
            // columns (so only a true average gives the mid value).
            const uint32_t block = static_cast<uint32_t>((x / 10) * 7 + (y / 10) * 3) & 0xFF;
            row[x] = (x >= 1920 || y >= 1080)
                         ? 0xFF00FF00u
                         : 0xFF000000u | (block << 16) | ((x % 2) ? 0x0000C8u : 0x000064u);
        }
    }
    ASSERT_TRUE(slots->WriteThumbnail(4));
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(slots->ReadThumbnail(4, pixels));
    ASSERT_EQ(pixels.size(), 192u * 108u);
    const std::string file = h.dir.Read("thm004");
    EXPECT_EQ(file.size(), 82944u);
    for (int32_t ty : {0, 1, 53, 107})
        for (int32_t tx : {0, 1, 100, 191}) {
            // Rows bottom-up: thumbnail row ty lies at row 107 - ty in the file.
            const auto* p =
                reinterpret_cast<const uint8_t*>(file.data()) + ((107 - ty) * 192 + tx) * 4;
            const uint32_t block = static_cast<uint32_t>(tx * 7 + ty * 3) & 0xFF;
            EXPECT_EQ(p[0], 150) << tx << "," << ty;  // blue: (100 + 200) / 2
            EXPECT_EQ(p[1], 0) << tx << "," << ty;
            EXPECT_EQ(p[2], block) << tx << "," << ty;
            // Read back top row first and opaque.
            EXPECT_EQ(pixels[ty * 192 + tx], 0xFF000000u | (block << 16) | 150u) << tx << "," << ty;
        }

    // A file shorter than a thumbnail counts as missing.
    h.dir.Write("thm005", std::string(82943, '\0'));
    EXPECT_FALSE(slots->ReadThumbnail(5, pixels));
    EXPECT_FALSE(slots->ReadThumbnail(6, pixels));
}

TEST_F(SaveSlots, AFailedSaveLeavesTheOlderSavesLoadableAndSaysSoOnce) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        uint32_t used;  // quick saves 201 .. 200 + used
        // What stops the save half way: a folder (not empty) where a file
        // must go.
        const char* blocker;
        // The message's second line: why, naming the file as the player
        // finds it ("<folder>/" put in front of a name).
        std::string why;
    };
    const Case cases[] = {
        {"the slot's flag file cannot be written", 2, "FLAG201.new.tmp",
         "/FLAG201 に書き込めませんでした。\n"},
        {"the script state cannot be written", 3, "SaveData201.dat.new.tmp",
         "/SaveData201.dat に書き込めませんでした。\n"},
        {"the thumbnail cannot be written", 1, "thm201.new.tmp",
         "/thm201 に書き込めませんでした。\n"},
        {"the system flag file's new copy cannot be written", 1, "FLAG000.new.tmp",
         "/FLAG000.new に書き込めませんでした。\n"},
        // The full series drops slot 300, whose thumbnail cannot be moved
        // aside once its flag file and script state have gone.
        {"a slot cannot be moved", 100, "thm300.gone", "Failed to rename the file.\nold:"},
    };
    const std::string folderName = fs::path(h.dir.Path()).parent_path().filename().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Listing()) plat::DeleteFile(h.dir.File(name));
        std::fill(h.doc->variables.flagBuffer.begin(), h.doc->variables.flagBuffer.end(), 0);
        h.doc->variables.byteFlags[ISaveLoad::kFlagSaveExists] = 0;
        for (uint32_t i = 0; i < c.used; ++i) PutSlot(201 + i, static_cast<int>(i + 1));
        ASSERT_TRUE(fs::create_directory(h.dir.File(c.blocker)));
        h.dir.Write(std::string(c.blocker) + "/x", "x");
        ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG000")), h.doc->variables));
        const std::string systemBefore = h.dir.Read("FLAG000");
        g_messages.clear();

        EXPECT_FALSE(slots->QuickSave());
        EXPECT_TRUE(h.dir.Read("FLAG000") == systemBefore);
        for (uint32_t i = 0; i < c.used; ++i) {
            EXPECT_EQ(FilesOf(201 + i), static_cast<int>(i + 1));
            EXPECT_EQ(RecordOf(201 + i), static_cast<int>(i + 1));
        }
        EXPECT_EQ(FilesOf(201 + c.used), -1);
        for (const std::string& name : Listing())
            EXPECT_TRUE(name == c.blocker || !Staged(name)) << name;
        EXPECT_EQ(h.doc->variables.byteFlags[ISaveLoad::kFlagSaveExists], 0);
        EXPECT_EQ(h.doc->variables.byteFlags[ISaveLoad::kFlagQuickSaveExists], 0);
        ASSERT_EQ(g_messages.size(), 1u);
        const std::string why = c.why[0] == '/' ? folderName + c.why : c.why;
        EXPECT_EQ(g_messages[0].rfind("セーブできませんでした。\n" + why, 0), 0u) << g_messages[0];

        fs::remove_all(h.dir.File(c.blocker));
    }
}

// A save, delete or clearing whose folder change fails at any of its steps
// (a full disk, an I/O error: the change's failure seam), or meets a folder
// where a file must be replaced (the slot's script state among them, as
// when an overwrite of slot 1 met one): one message, and every slot holds
// and lists the save it showed before, also at the next start.
TEST_F(SaveSlots, AChangeThatFailsAtAnyStepChangesNoSlotAndSaysSoOnce) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<bool(ISaveLoad&)> run;
        // A folder (not empty) where a file must be replaced; none: each
        // step of the change fails in turn.
        const char* blocker;
    };
    const CStringUTF8 note("note");
    auto overwrite = [&](uint32_t k) {
        return [&note, k](ISaveLoad& s) { return s.SaveInto(1, note, ISaveLoad::kRoomTop, k); };
    };
    const std::function<bool(ISaveLoad&)> newSave = [&note](ISaveLoad& s) {
        return s.SaveInto(1, note, ISaveLoad::kRoomShift, 1);
    };
    const std::function<bool(ISaveLoad&)> quick = [](ISaveLoad& s) { return s.QuickSave(); };
    const std::function<bool(ISaveLoad&)> autoSave = [](ISaveLoad& s) { return s.AutoSave(); };
    const std::function<bool(ISaveLoad&)> remove = [](ISaveLoad& s) {
        s.shownSeries = ISaveLoad::kSeriesNormal;
        return s.DeleteSlot(1);
    };
    const std::function<bool(ISaveLoad&)> clear = [](ISaveLoad& s) {
        return s.InitialiseSaveData();
    };
    const Case cases[] = {
        {"a new save", newSave, nullptr},
        {"an overwrite of slot 1", overwrite(1), nullptr},
        {"an overwrite of slot 2", overwrite(2), nullptr},
        {"a quick save", quick, nullptr},
        {"an auto save", autoSave, nullptr},
        {"a delete", remove, nullptr},
        {"clearing all saves", clear, nullptr},
        // A folder at a moving slot's file moves with it; one where a file
        // must go aside stops the change.
        {"a new save meets a folder", newSave, "FLAG000.gone"},
        {"an overwrite of slot 1 meets a folder", overwrite(1), "SaveData001.dat"},
        {"an overwrite of slot 1 meets a folder at its thumbnail", overwrite(1), "thm001"},
        {"a quick save meets a folder", quick, "thm202.mv"},
        {"an auto save meets a folder", autoSave, "SaveData103.dat.gone"},
        {"a delete meets a folder", remove, "SaveData001.dat"},
    };
    // The saves before each try: normal 1 to 3, auto 101 and 102, quick 201
    // and 202, marked by their slot number.
    const uint32_t used[] = {1, 2, 3, 101, 102, 201, 202};
    // Slot n holds and lists mark n: each of its files but the blocker.
    auto expectUnchanged = [&](const char* blocker, const std::string& system) {
        EXPECT_TRUE(h.dir.Read("FLAG000") == system);
        for (uint32_t n : used) {
            EXPECT_EQ(RecordOf(n), static_cast<int>(n)) << n;
            for (const char* f : {"FLAG%03u", "SaveData%03u.dat", "thm%03u", "sel%03u"}) {
                const std::string name = MakeFormattedString(f, n).Str();
                if (blocker == nullptr || name != blocker) {
                    EXPECT_EQ(h.dir.Read(name), "save " + std::to_string(n)) << name;
                }
            }
        }
        EXPECT_EQ(RecordOf(4), -1);
        EXPECT_EQ(RecordOf(103), -1);
        EXPECT_EQ(RecordOf(203), -1);
        EXPECT_EQ(h.doc->variables.byteFlags[ISaveLoad::kFlagSaveExists], 1);
        EXPECT_EQ(h.doc->variables.byteFlags[ISaveLoad::kFlagQuickSaveExists], 1);
        EXPECT_EQ(h.doc->variables.byteFlags[ISaveLoad::kFlagContinue], 1);
        for (const std::string& name : plat::ListFolder(h.dir.Path()))
            EXPECT_TRUE(name == (blocker != nullptr ? blocker : "") ||
                        (!Staged(name) && name != CFolderChange::kJournal))
                << name;
        if (blocker != nullptr) {
            EXPECT_EQ(h.dir.Read(std::string(blocker) + "/x"), "x");
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int failures = 0;
        for (int step = c.blocker != nullptr ? 0 : 1; step < 500; ++step) {
            SCOPED_TRACE(step);
            for (const std::string& name : plat::ListFolder(h.dir.Path()))
                if (name.rfind("FLAG", 0) == 0 || name.rfind("SaveData", 0) == 0 ||
                    name.rfind("thm", 0) == 0 || name.rfind("sel", 0) == 0)
                    fs::remove_all(h.dir.File(name));
            std::fill(h.doc->variables.flagBuffer.begin(), h.doc->variables.flagBuffer.end(), 0);
            for (uint32_t n : used) PutSlot(n, static_cast<int>(n));
            for (uint32_t flag = ISaveLoad::kFlagSaveExists; flag <= ISaveLoad::kFlagContinue;
                 ++flag)
                h.doc->variables.byteFlags[flag] = 1;
            if (c.blocker != nullptr) {
                fs::remove(h.dir.File(c.blocker));
                ASSERT_TRUE(fs::create_directory(h.dir.File(c.blocker)));
                h.dir.Write(std::string(c.blocker) + "/x", "x");
            }
            ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG000")), h.doc->variables));
            const std::string system = h.dir.Read("FLAG000");
            g_messages.clear();

            CFolderChange::FailStepForTests(step);
            const bool ok = c.run(*slots);
            CFolderChange::FailStepForTests(0);
            if (ok) {
                EXPECT_EQ(c.blocker, nullptr) << "a save over a folder";
                EXPECT_TRUE(g_messages.empty());
                break;
            }
            ++failures;
            ASSERT_EQ(g_messages.size(), 1u);
            expectUnchanged(c.blocker, system);
            // The next start finds nothing to settle and lists the same.
            ASSERT_TRUE(RecoverFolder(CStringUTF8(h.dir.Path())));
            ASSERT_TRUE(slots->LoadTable());
            expectUnchanged(c.blocker, system);
            if (c.blocker != nullptr) break;
        }
        // Each step failed once before the change got through.
        EXPECT_GE(failures, c.blocker != nullptr ? 1 : 5);
    }
    for (const std::string& name : plat::ListFolder(h.dir.Path()))
        if (plat::IsDirectory(h.dir.File(name))) fs::remove_all(h.dir.File(name));
}

// The box of a failed save is in the player's language to its last line:
// the system's reason too (here, a folder where the flag file must go).
TEST_F(SaveSlots, AFailedSavesReasonIsInThePlayersLanguage) {
    namespace fs = std::filesystem;
    const std::string folderName = fs::path(h.dir.Path()).parent_path().filename().string();
    const std::pair<int32_t, std::string> cases[] = {
        {0, "The game could not be saved.\n" + folderName +
                "/FLAG201 could not be written.\nAccess is denied."},
        {1, "无法保存。\n无法写入 " + folderName + "/FLAG201。\n拒绝访问。"},
        {2, "無法存檔。\n無法寫入 " + folderName + "/FLAG201。\n存取被拒。"},
        {3, "セーブできませんでした。\n" + folderName +
                "/FLAG201 に書き込めませんでした。\nアクセスが拒否されました。"},
    };
    ASSERT_TRUE(fs::create_directory(h.dir.File("FLAG201.new.tmp")));
    h.dir.Write("FLAG201.new.tmp/x", "x");
    const int32_t language = h.doc->language;
    for (const auto& [player, expected] : cases) {
        SCOPED_TRACE(player);
        h.doc->language = player;
        g_messages.clear();
        EXPECT_FALSE(slots->QuickSave());
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], expected);
    }
    h.doc->language = language;
}

// The save flags (a save, a quick save, a save to continue) come from the
// system flag file on every load: the slot's copy knows nothing of the saves
// made after it. General value 57 comes from there too, except on a quick
// load. Nothing of the play left behind stays in the backlog.
TEST_F(SaveSlots, ALoadRestoresTheSlotAndThrowsTheRestoreCode) {
    struct Case {
        const char* name;
        std::function<void(ISaveLoad&)> load;
        uint32_t slot;
        bool valueFromSystem;
    };
    const Case cases[] = {
        {"quick load", [](ISaveLoad& s) { s.QuickLoad(); }, 201, false},
        {"continue", [](ISaveLoad& s) { s.LoadRecordedSlot(); }, 1, true},
    };
    FLAG_OBJECT& v = h.doc->variables;
    v.byteFlags[700] = 7;
    v.values[20] = SCRIPT_VALUE(20);
    ASSERT_TRUE(slots->QuickSave());
    ASSERT_TRUE(slots->WriteSlot(1, CStringUTF8("one")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the player reached since, and what only the system file holds.
        v.byteFlags[700] = 1;
        v.byteFlags[900] = 5;
        v.values[20] = SCRIPT_VALUE(-1);
        FLAG_OBJECT sys = SystemFile();
        sys.byteFlags[ISaveLoad::kFlagSaveExists] = 2;
        sys.byteFlags[ISaveLoad::kFlagQuickSaveExists] = 3;
        sys.byteFlags[ISaveLoad::kFlagContinue] = 4;
        sys.values[ISaveLoad::kValueRestoredOnLoad] = SCRIPT_VALUE(57);
        ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG000")), sys));
        SetConfigOneMes(1);
        // The play left behind has pages in the backlog.
        CLogBuffer& log = h.doc->Manager().log;
        if (log.entries.empty()) log.Append(4);
        for (int page = 1; page <= 2; ++page) log.entries[page]->RecordByte(1);
        log.cursor = 2;
        ASSERT_EQ(log.CountUsed(), 2);

        bool thrown = false;
        try {
            c.load(*slots);
        } catch (tagDOCUMENT_CODE code) {
            thrown = code == kDocRestore;
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(v.byteFlags[700], 7);
        EXPECT_EQ(v.values[20].integer, 20);
        EXPECT_EQ(v.byteFlags[900], 0);             // not in the slot...
        EXPECT_EQ(SystemFile().byteFlags[900], 5);  // ...but kept for good
        EXPECT_EQ(v.byteFlags[ISaveLoad::kFlagSaveExists], 2);
        EXPECT_EQ(v.byteFlags[ISaveLoad::kFlagQuickSaveExists], 3);
        EXPECT_EQ(v.byteFlags[ISaveLoad::kFlagContinue], 4);
        EXPECT_EQ(v.values[ISaveLoad::kValueRestoredOnLoad].integer == 57, c.valueFromSystem);
        EXPECT_FALSE(GetConfigOneMes());
        EXPECT_EQ(log.CountUsed(), 0);
        EXPECT_EQ(log.entries.size(), 4u);
        EXPECT_EQ(log.NewestRecorded(), nullptr);
    }
    EXPECT_EQ(slots->currentSlot, 1u);  // continue follows the last save that was not auto
}

TEST_F(SaveSlots, ClearingAllSavesKeepsTheFilesAndTheContinueSlot) {
    ASSERT_TRUE(slots->WriteSlot(1, CStringUTF8()));
    ASSERT_TRUE(slots->QuickSave());
    slots->CountSlots();
    EXPECT_EQ(slots->slotCounts[0], 1);
    EXPECT_EQ(slots->slotCounts[2], 1);

    slots->InitialiseSaveData();
    slots->CountSlots();
    EXPECT_EQ(slots->slotCounts[0] + slots->slotCounts[1] + slots->slotCounts[2], 0);
    EXPECT_EQ(slots->GetLastSaveSlot(), 0);
    EXPECT_EQ(slots->GetContinueSlot(), 201);
    EXPECT_EQ(h.doc->variables.byteFlags[ISaveLoad::kFlagContinue], 0);
    const FLAG_OBJECT sys = SystemFile();
    EXPECT_EQ(sys.byteFlags[ISaveLoad::kFlagContinue], 0);
    EXPECT_EQ(sys.byteFlags[ISaveLoad::kFlagSaveExists], 0);
    EXPECT_EQ(sys.flagBuffer[1 * ISaveLoad::kRecordSize], 0);
    EXPECT_TRUE(plat::PathExists(h.dir.File("FLAG001")));
    EXPECT_TRUE(plat::PathExists(h.dir.File("SaveData201.dat")));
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
    void RepairSystemFlagFiles() override { ISaveLoad().RepairSystemFlagFiles(); }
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
// by another process, a disk error): told once at the start with the
// system's words (the screens' reads of the table say no more) and left as
// it is, with no file kept aside. Saves of every series refuse with their
// one message and write nothing, and the flag library does not write a file
// made from nothing over it; once it reads again, saves land in it.
TEST_F(SaveSlots, ASystemFlagFileThatCannotBeReadIsLeftAsItIsAndSavesRefuse) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool special;  // the second set ("SP_")
        bool held;     // held open by another writer; else a disk error
        const char* reason;
    };
    // The system's words, in the player's language (Japanese).
    const char* const kHeld = "プロセスはファイルにアクセスできません。別のプロセスが使用中です。";
    const char* const kDiskError =
        "I/O デバイス エラーが発生したため、要求を実行できませんでした。";
    const Case cases[] = {
        {"held by another writer", false, true, kHeld},
        {"a disk error", false, false, kDiskError},
        {"the second set's, held by another writer", true, true, kHeld},
        {"the second set's, a disk error", true, false, kDiskError},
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
        if (c.held) {
            holder = plat::OpenFile(path, plat::FileAccess::Write, plat::kOpenExisting);
            ASSERT_NE(holder, plat::kNoHandle);
        } else {
            SetReadFailureForTesting([path](const std::string& read) {
                return read == path ? plat::kErrorIoDevice : 0u;
            });
        }
        g_messages.clear();
        slots->RepairSystemFlagFiles();
        const std::string why =
            folderName + "/" + system + " を読み込めませんでした。\n" + c.reason;
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(
            g_messages[0],
            MakeFormattedString(BrokenFileFormat(BrokenFile::kSystemFlagFileUnread, 3), why.c_str())
                .Str());
        EXPECT_FALSE(plat::PathExists(path + ".bad"));
        // The screens' reads of the table, told once already, say no more.
        g_messages.clear();
        EXPECT_FALSE(slots->LoadTable());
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
        EXPECT_EQ(held.Str().rfind(path + " を読み込めませんでした。\n" + c.reason, 0), 0u)
            << held.Str();
        flags.HoldReports(nullptr);

        if (c.held)
            plat::CloseFile(holder);
        else
            SetReadFailureForTesting(nullptr);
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
