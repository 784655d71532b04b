// Save slots whose save, move, delete or clearing fails half way: the older
// saves stay as they were, listed and loadable, and the player is told once,
// in the player's language.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "core/folder_change.h"
#include "tests/screens/save_slots_fixture.h"

TEST_F(SaveSlots, AFailedSaveLeavesTheOlderSavesLoadableAndSaysSoOnce) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        uint32_t used;  // quick saves 201 .. 200 + used
        // What stops the save half way: a folder (not empty) where a file
        // must go.
        const char* blocker;
        // The message's second line: why, naming the file as the player
        // finds it (<folder>: the save folder's name).
        std::string why;
    };
    const Case cases[] = {
        {"the slot's flag file cannot be written", 2, "FLAG201.new.tmp",
         "<folder>/FLAG201 に書き込めませんでした。\n"},
        {"the script state cannot be written", 3, "SaveData201.dat.new.tmp",
         "<folder>/SaveData201.dat に書き込めませんでした。\n"},
        {"the thumbnail cannot be written", 1, "thm201.new.tmp",
         "<folder>/thm201 に書き込めませんでした。\n"},
        // Named as the file the copy becomes.
        {"the system flag file's new copy cannot be written", 1, "FLAG000.new.tmp",
         "<folder>/FLAG000 に書き込めませんでした。\n"},
        // The full series drops slot 300, whose thumbnail cannot be moved
        // aside once its flag file and script state have gone: the file is
        // named as the player knows it, once.
        {"a slot cannot be moved", 100, "thm300.gone",
         "Failed to rename the file.\n<folder>/thm300\n"},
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
        std::string why = c.why;
        for (size_t at; (at = why.find("<folder>")) != std::string::npos;)
            why.replace(at, 8, folderName);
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
                "/FLAG201 could not be written.\nA folder stands where the file should be."},
        {1, "无法保存。\n无法写入 " + folderName + "/FLAG201。\n应为文件的位置上是一个文件夹。"},
        {2, "無法存檔。\n無法寫入 " + folderName + "/FLAG201。\n應為檔案的位置上是一個資料夾。"},
        {3,
         "セーブできませんでした。\n" + folderName +
             "/FLAG201 に書き込めませんでした。\nファイルがあるべき場所にフォルダーがあります。"},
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

// A slot that cannot be moved keeps the save slots' own English words and
// names the file as the player knows it, then says what failed and why in
// the player's language (here a folder stands where slot 300's thumbnail is
// moved aside).
TEST_F(SaveSlots, AFailedRenameIsToldInThePlayersLanguage) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, "A folder stands where the file should be."},
        {1, "无法重命名文件。\n应为文件的位置上是一个文件夹。"},
        {3,
         "ファイルの名前を変更できませんでした。\nファイルがあるべき場所にフォルダーがあります。"},
    };
    const int32_t language = h.doc->language;
    for (const auto& [player, told] : cases) {
        SCOPED_TRACE(player);
        for (const std::string& name : Listing()) plat::DeleteFile(h.dir.File(name));
        std::fill(h.doc->variables.flagBuffer.begin(), h.doc->variables.flagBuffer.end(), 0);
        for (uint32_t i = 0; i < 100; ++i) PutSlot(201 + i, static_cast<int>(i + 1));
        ASSERT_TRUE(std::filesystem::create_directory(h.dir.File("thm300.gone")));
        h.dir.Write("thm300.gone/x", "x");
        ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG000")), h.doc->variables));
        h.doc->language = player;
        g_messages.clear();
        EXPECT_FALSE(slots->QuickSave());
        ASSERT_EQ(g_messages.size(), 1u);
        const std::string& box = g_messages[0];
        const std::string folderName =
            std::filesystem::path(h.dir.Path()).parent_path().filename().string();
        EXPECT_NE(box.find("\nFailed to rename the file.\n" + folderName + "/thm300\n" + told),
                  std::string::npos)
            << box;
        EXPECT_EQ(box.substr(box.size() - told.size()), told) << box;
        std::filesystem::remove_all(h.dir.File("thm300.gone"));
    }
    h.doc->language = language;
}
