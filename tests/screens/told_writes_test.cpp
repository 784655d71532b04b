// What the player is told of the writes of the save folder that fail: a
// failure told once is told again after the file was written in between; a
// start and a quit whose folder holds a change that cannot be put back say
// what this run does not keep; a change whose own record cannot be written
// names the save's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/broken_file_text.h"
#include "core/folder_change.h"
#include "script/lib/func_flag.h"
#include "tests/screens/save_slots_fixture.h"
#include "tests/tools/file_failures.h"

namespace {

// Every whole-file write under the folder fails as on a full disk.
FileFailure FullDisk(const std::string& folder) {
    return [folder](const std::string& path) {
        return path.rfind(folder, 0) == 0 ? plat::kErrorDiskFull : 0u;
    };
}

class ToldWrites : public SaveSlots {
protected:
    void SetUp() override {
        SaveSlots::SetUp();
        language_ = PlayerLanguage();
        folder_ = std::filesystem::path(h.dir.Path()).parent_path().filename().string();
    }
    void TearDown() override {
        SetPlayerLanguage(language_);
        SaveSlots::TearDown();
    }
    void InLanguage(int32_t language) {
        SetPlayerLanguage(language);
        h.doc->language = language;
    }

    int32_t language_ = 3;
    std::string folder_;  // the save folder as the player finds it
};

}  // namespace

// A card that fills, is freed and fills again: the flags kept across starts
// (FLAG000) and the read-text record are each told again once the file was
// written in between (by a quit, or FLAG000 by a save), and only that file.
TEST_F(ToldWrites, AFailedWriteIsToldAgainAfterTheFileWasWritten) {
    InLanguage(3);
    const std::string flags = folder_ +
                              "/FLAG000 が作成出来ません。\n"
                              "ディスクに十分な空き領域がありません。";
    const std::string record = folder_ +
                               "/onemes.dat が作成出来ません\n"
                               "ディスクに十分な空き領域がありません。";
    h.doc->Manager().readText.assign(8, 0x80);
    ASSERT_TRUE(slots->QuickSave());
    const std::function<void()> quit = [this] { h.doc->SavePersistentState(); };
    const std::function<void()> save = [this] { ASSERT_TRUE(slots->QuickSave()); };
    const struct {
        const char* name;
        std::function<void()> run;
        bool full;
        std::vector<std::string> told;
    } steps[] = {
        {"a quit on a full disk", quit, true, {record, flags}},
        {"another", quit, true, {}},
        {"a save once the disk is freed", save, false, {}},
        {"a quit on a full disk again", quit, true, {flags}},
        {"a quit that writes both", quit, false, {}},
        {"a quit on a full disk once more", quit, true, {record, flags}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        g_messages.clear();
        {
            FailingWrites full(step.full ? FullDisk(h.dir.Path()) : FileFailure());
            step.run();
        }
        EXPECT_EQ(g_messages, step.told);
    }
}

// A change of the save folder left pending that cannot be put back (its
// journal cannot be read now: a disk error): the start's check of both
// system flag files says nothing of a file it did not read (SP_FLAG000 is
// not even there), and the start script's and the quit's writes of the
// flags kept across starts say once that Save/FLAG000 could not be written
// and that what this run reached is not kept, and why. FLAG000 is as it was.
TEST_F(ToldWrites, AStartAndAQuitThatCannotSettleTellWhatIsNotKept) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, folder_ + "/FLAG000 could not be written, so what this run has reached (such as the "
                      "gallery, the endings and the music heard) is not kept.\n"
                      "The request could not be performed because of an I/O device error."},
        {3, folder_ + "/FLAG000 に書き込めなかったため、今回進めた内容（ギャラリーやエンディング、"
                      "聴いた曲など）は保存されていません。\n"
                      "I/O デバイス エラーが発生したため、要求を実行できませんでした。"},
    };
    ASSERT_TRUE(slots->QuickSave());
    const std::string system = h.dir.Read("FLAG000");
    const std::string journal = h.dir.File(CFolderChange::kJournal);
    for (const auto& [language, told] : cases) {
        SCOPED_TRACE(language);
        InLanguage(language);
        h.doc->unwrittenFiles.clear();  // a new run
        h.doc->brokenFiles.clear();
        h.dir.Write(CFolderChange::kJournal,
                    "folder-change 2\nphase 1\nput\tFLAG000.new\tFLAG000\nend\n");
        g_messages.clear();
        {
            FailingReads unreadable(FailingPath(journal, plat::kErrorIoDevice));
            slots->RepairSystemFlagFiles();             // the start's check
            CFuncFlag(*h.doc).ApplyLoaded(0, nullptr);  // the start script's merge
            h.doc->SavePersistentStateUnseen();         // a SIGTERM
        }
        EXPECT_EQ(g_messages, std::vector<std::string>{told});
        EXPECT_EQ(h.dir.Read("FLAG000"), system);
        EXPECT_FALSE(plat::PathExists(h.dir.File("SP_FLAG000")));
        plat::DeleteFile(journal);
    }
}

// A save, a delete or a clearing whose change cannot write its own record
// (a full disk meets the journal) names the save's file, never the journal:
// a save its slot's flag file, a delete and a clearing the system flag file
// that holds the list.
TEST_F(ToldWrites, AChangeWhoseRecordCannotBeWrittenNamesTheSave) {
    const std::function<bool(ISaveLoad&)> newSave = [](ISaveLoad& s) {
        return s.SaveInto(1, CStringUTF8("note"), ISaveLoad::kRoomShift, 1);
    };
    const std::function<bool(ISaveLoad&)> remove = [](ISaveLoad& s) {
        s.shownSeries = ISaveLoad::kSeriesNormal;
        return s.DeleteSlot(1);
    };
    const std::function<bool(ISaveLoad&)> clear = [](ISaveLoad& s) {
        return s.InitialiseSaveData();
    };
    const struct {
        const char* name;
        std::function<bool(ISaveLoad&)> run;
        int32_t language;
        std::string box;
    } cases[] = {
        {"a new save", newSave, 0,
         "The game could not be saved.\n" + folder_ +
             "/FLAG001 could not be written.\nThere is not enough space on the disk."},
        {"a new save, in Japanese", newSave, 3,
         "セーブできませんでした。\n" + folder_ +
             "/FLAG001 に書き込めませんでした。\nディスクに十分な空き領域がありません。"},
        {"a delete", remove, 0,
         "The save could not be deleted; it is kept as it was.\n" + folder_ +
             "/FLAG000 could not be written.\nThere is not enough space on the disk."},
        {"clearing", clear, 3,
         "セーブデータを全削除できませんでした。すべてのセーブデータはそのままです。\n" + folder_ +
             "/FLAG000 に書き込めませんでした。\nディスクに十分な空き領域がありません。"},
    };
    const std::string journal = h.dir.File(CFolderChange::kJournal);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Listing()) std::filesystem::remove_all(h.dir.File(name));
        std::fill(h.doc->variables.flagBuffer.begin(), h.doc->variables.flagBuffer.end(), 0);
        for (uint32_t n = 1; n <= 3; ++n) PutSlot(n, static_cast<int>(n));
        ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG000")), h.doc->variables));
        const std::vector<std::string> before = Listing();
        InLanguage(c.language);
        g_messages.clear();
        {
            FailingWrites full(FailingPath(journal, plat::kErrorDiskFull));
            EXPECT_FALSE(c.run(*slots));
        }
        EXPECT_EQ(g_messages, std::vector<std::string>{c.box});
        EXPECT_EQ(Listing(), before);
        for (uint32_t n = 1; n <= 3; ++n) EXPECT_EQ(RecordOf(n), static_cast<int>(n));
    }
}
