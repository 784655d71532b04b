// What the player reads when a write of the save folder fails: the files
// named as the player finds them beside the game ("Save/SaveData001.dat",
// never an absolute path, a name the change gives a file meanwhile or a
// script position), what was not done, and each file told once per run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/broken_file_text.h"
#include "script/document_code.h"
#include "tests/screens/save_slots_fixture.h"
#include "tests/tools/file_failures.h"
#include "tests/tools/script_assembler.h"

namespace {

// Every whole-file write of the folder fails as on a full disk.
FileFailure FullDisk(const std::string& folder) {
    return [folder](const std::string& path) {
        return path.rfind(folder, 0) == 0 ? plat::kErrorDiskFull : 0u;
    };
}

std::string Replaced(std::string text, const std::string& folderName) {
    for (size_t at; (at = text.find("<folder>")) != std::string::npos;)
        text.replace(at, 8, folderName);
    return text;
}

}  // namespace

// A delete or a clearing that fails says that it was not done; a save, a
// delete or a clearing names the files a player knows: the system flag
// file, not its new copy; the file that could not be renamed, not the
// names it was given meanwhile ("old" and "new" only for a file that moves).
TEST_F(SaveSlots, AFailedChangeSaysWhatWasNotDoneAndNamesTheFilesAPlayerKnows) {
    namespace fs = std::filesystem;
    const CStringUTF8 note("note");
    const std::function<bool(ISaveLoad&)> remove = [](ISaveLoad& s) {
        s.shownSeries = ISaveLoad::kSeriesNormal;
        return s.DeleteSlot(1);
    };
    const std::function<bool(ISaveLoad&)> clear = [](ISaveLoad& s) {
        return s.InitialiseSaveData();
    };
    const std::function<bool(ISaveLoad&)> newSave = [&note](ISaveLoad& s) {
        return s.SaveInto(1, note, ISaveLoad::kRoomShift, 1);
    };
    const char kFolderInstead[] =
        "ファイルの名前を変更できませんでした。\nファイルがあるべき場所にフォルダーがあります。";
    const struct {
        const char* name;
        std::function<bool(ISaveLoad&)> run;
        const char* blocker;  // a folder there; none: the disk is full
        int32_t language;
        std::string box;
    } cases[] = {
        {"a delete meets a folder", remove, "SaveData001.dat", 3,
         "セーブデータを削除できませんでした。セーブデータはそのままです。\n"
         "Failed to rename the file.\n<folder>/SaveData001.dat\n" +
             std::string(kFolderInstead)},
        {"a delete on a full disk", remove, nullptr, 3,
         "セーブデータを削除できませんでした。セーブデータはそのままです。\n"
         "<folder>/FLAG000 に書き込めませんでした。\nディスクに十分な空き領域がありません。"},
        {"a delete on a full disk, in English", remove, nullptr, 0,
         "The save could not be deleted; it is kept as it was.\n"
         "<folder>/FLAG000 could not be written.\nThere is not enough space on the disk."},
        {"clearing on a full disk", clear, nullptr, 3,
         "セーブデータを全削除できませんでした。すべてのセーブデータはそのままです。\n"
         "<folder>/FLAG000 に書き込めませんでした。\nディスクに十分な空き領域がありません。"},
        {"a new save that cannot move slot 1 to slot 2", newSave, "SaveData002.dat.mv", 3,
         "セーブできませんでした。\nFailed to rename the file.\nold:<folder>/SaveData001.dat\n"
         "new:<folder>/SaveData002.dat\n" +
             std::string(kFolderInstead)},
    };
    const std::string folderName = fs::path(h.dir.Path()).parent_path().filename().string();
    const int32_t language = h.doc->language;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Listing()) fs::remove_all(h.dir.File(name));
        std::fill(h.doc->variables.flagBuffer.begin(), h.doc->variables.flagBuffer.end(), 0);
        for (uint32_t n = 1; n <= 3; ++n) PutSlot(n, static_cast<int>(n));
        ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG000")), h.doc->variables));
        if (c.blocker != nullptr) {
            fs::remove_all(h.dir.File(c.blocker));
            ASSERT_TRUE(fs::create_directory(h.dir.File(c.blocker)));
            h.dir.Write(std::string(c.blocker) + "/x", "x");
        }
        h.doc->language = c.language;
        g_messages.clear();
        {
            FailingWrites full(c.blocker == nullptr ? FullDisk(h.dir.Path()) : FileFailure());
            EXPECT_FALSE(c.run(*slots));
        }
        EXPECT_EQ(g_messages, std::vector<std::string>{Replaced(c.box, folderName)});
        for (uint32_t n = 1; n <= 3; ++n) EXPECT_EQ(RecordOf(n), static_cast<int>(n));
        if (c.blocker != nullptr) fs::remove_all(h.dir.File(c.blocker));
    }
    h.doc->language = language;
}

// On a full disk the writes outside a save (the start scripts' and a load's
// merge of the kept flags into the system flag file, a quit's read-text
// record and kept flags) each tell their file once per run, in a plain box
// that names it in the save folder, keeps the fixed words and says why in
// the player's language; nothing is written.
TEST_F(SaveSlots, WritesOutsideASaveThatFailAreToldOncePerFileAndRun) {
    namespace fs = std::filesystem;
    const std::string folderName = fs::path(h.dir.Path()).parent_path().filename().string();
    const struct {
        int32_t language;
        std::vector<std::string> boxes;
    } cases[] = {
        {3,
         {"<folder>/FLAG000 が作成出来ません。\nディスクに十分な空き領域がありません。",
          "<folder>/onemes.dat が作成出来ません\nディスクに十分な空き領域がありません。"}},
        {0,
         {"<folder>/FLAG000 が作成出来ません。\nThe file could not be created.\n"
          "There is not enough space on the disk.",
          "<folder>/onemes.dat が作成出来ません\nThe file could not be created.\n"
          "There is not enough space on the disk."}},
    };
    // The start script's and the story's first lines: the read-text record
    // made, the kept flags merged into the system flag file.
    const std::vector<uint8_t> start =
        AssembleCode("push 8\npush 0\nlib 24\npush 0\npush 11\nlib 14\nend\n");
    const std::vector<uint8_t> main = AssembleCode("push 0\npush 11\nlib 14\nend\n");
    const int32_t language = PlayerLanguage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SetPlayerLanguage(c.language);
        h.doc->unwrittenFiles.clear();  // a new run
        ASSERT_TRUE(slots->QuickSave());
        const std::string system = h.dir.Read("FLAG000");
        g_messages.clear();
        {
            FailingWrites full(FullDisk(h.dir.Path()));
            h.doc->AttachScript(start);
            h.doc->AttachScript(main);
            for (int load = 0; load < 2; ++load) {
                try {
                    slots->LoadSlot(ISaveLoad::kQuickFirst, true);
                    ADD_FAILURE() << "the load did not restore the game";
                } catch (tagDOCUMENT_CODE code) {
                    EXPECT_EQ(code, kDocRestore);
                }
            }
            h.doc->SavePersistentState();  // a return to the title
            h.doc->SavePersistentState();  // the quit
        }
        std::vector<std::string> expected;
        for (const std::string& box : c.boxes) expected.push_back(Replaced(box, folderName));
        EXPECT_EQ(g_messages, expected);
        EXPECT_EQ(h.dir.Read("FLAG000"), system);
        EXPECT_FALSE(plat::PathExists(h.dir.File("onemes.dat")));
    }
    SetPlayerLanguage(language);
}
