// The system flag file through the failures of the changes that write it:
// a save whose change fails and whose putting back fails too, followed by
// the quit's write of the kept flags and the next start; and a damaged file
// made anew on a drive that refuses hard links, with each step of that
// change failing. Nothing the player had is lost on the way.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/file.h"
#include "core/folder_change.h"
#include "platform/file.h"
#include "screens/save_load.h"
#include "script/flag.h"
#include "script/lib/func_flag.h"
#include "script/system_values.h"
#include "tests/tools/message_boxes.h"
#include "tests/ui/screen_harness.h"

namespace {

using Files = std::map<std::string, std::string>;

Files Contents(const TempDir& dir) {
    Files out;
    for (const std::string& name : plat::ListFolder(dir.Path())) out[name] = dir.Read(name);
    return out;
}

// The folder's files by name, each told by its size and a checksum, so that
// a difference reads in a failure.
std::map<std::string, std::string> Summary(const Files& files) {
    std::map<std::string, std::string> out;
    for (const auto& [name, bytes] : files) {
        uint32_t sum = 2166136261u;
        for (unsigned char c : bytes) sum = (sum ^ c) * 16777619u;
        out[name] = std::to_string(bytes.size()) + " bytes, " + std::to_string(sum);
    }
    return out;
}

void Restore(const TempDir& dir, const Files& files) {
    for (const std::string& name : plat::ListFolder(dir.Path())) plat::DeleteFile(dir.File(name));
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
}

// The save-slot table the system flag file holds; empty when it does not read.
std::string TableOf(const TempDir& dir) {
    FLAG_OBJECT f;
    if (!LoadFlagFile(CStringUTF8(dir.File("FLAG000")), f) ||
        f.flagBuffer.size() < kSaveSlotTableSize)
        return std::string();
    return std::string(f.flagBuffer.begin(), f.flagBuffer.begin() + kSaveSlotTableSize);
}

struct Seams {
    Seams(int step, int undoRename) {
        CFolderChange::FailStepForTests(step);
        CFolderChange::FailUndoRenameForTests(undoRename);
    }
    ~Seams() {
        CFolderChange::FailStepForTests(0);
        CFolderChange::FailUndoRenameForTests(0);
    }
};

class SystemFlagRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        h.ShapeSaveStore(h.dir.Path());
    }
    void TearDown() override {
        plat::RefuseLinksForTesting(false);
        plat::RefuseNoReplaceRenamesForTesting(false);
    }
    void MakeADamagedFileAnew();

    ScreenHarness h;
    MessageBoxes boxes;
    ISaveLoad slots;
};

// A save fails at each step of its change in turn, and putting it back
// fails at its first or second rename (two disk errors), so that the old
// system flag file may wait aside (the first rename of a phase 1 undo puts
// it back, the second of a phase 2 one). Then the game quits (its write of
// the kept flags) and starts again: the save list is the one before the
// save, and every file of the folder is as before. (Every undo rename of
// each step: tests/core/folder_change_test.cpp.)
TEST_F(SystemFlagRecovery, ASaveWhoseUndoFailsLosesNoSaveThroughTheQuitAndTheNextStart) {
    ASSERT_TRUE(slots.SaveInto(1, CStringUTF8("first"), ISaveLoad::kRoomShift, 1));
    h.doc->SavePersistentState();
    const Files before = Contents(h.dir);
    const std::string table = TableOf(h.dir);
    ASSERT_FALSE(table.empty());
    // The save's change has fourteen steps (its journal's three writes and
    // the renames of its phases); the fifteenth attempt lets it commit. A
    // failure at the journal's first write or the first rename leaves
    // nothing to put back; at the second rename, the first to put back; at
    // any later step putting back makes at least two renames. A failure of
    // one of these leaves the change pending.
    const int kSteps = 14;
    auto leavesPending = [](int step, int undoRename) {
        return (step == 3 && undoRename == 1) || (step >= 4 && step <= kSteps && undoRename <= 2);
    };
    for (int step = 1; step <= kSteps + 1; ++step) {
        for (int undoRename = 1; undoRename <= 2; ++undoRename) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", undo rename " << undoRename);
            Restore(h.dir, before);
            ASSERT_TRUE(slots.LoadTable());
            bool saved;
            {
                Seams seams(step, undoRename);
                saved = slots.SaveInto(1, CStringUTF8("third"), ISaveLoad::kRoomShift, 1);
            }
            EXPECT_EQ(saved, step > kSteps);
            if (saved) break;
            EXPECT_EQ(plat::PathExists(h.dir.File(CFolderChange::kJournal)),
                      leavesPending(step, undoRename));
            // The quit, then the next start.
            h.doc->SavePersistentState();
            ASSERT_TRUE(RecoverFolder(CStringUTF8(h.dir.Path())));
            EXPECT_TRUE(TableOf(h.dir) == table) << "the save list changed";
            EXPECT_EQ(Summary(Contents(h.dir)), Summary(before));
            ASSERT_TRUE(slots.LoadTable());
            EXPECT_TRUE(slots.SlotReadable(1));
            if (HasFailure()) return;
        }
    }
}

// While the old system flag file waits aside, a writer of the kept flags
// puts it back first, or writes nothing while it cannot.
TEST_F(SystemFlagRecovery, NoSystemFlagFileIsWrittenWhileTheOldOneWaitsAside) {
    ASSERT_TRUE(slots.SaveInto(1, CStringUTF8("first"), ISaveLoad::kRoomShift, 1));
    h.doc->SavePersistentState();
    const std::string table = TableOf(h.dir);
    const Files before = Contents(h.dir);
    // The first step at which a failed save whose undo fails at its first
    // rename leaves the old file aside.
    for (int step = 1; step < 100; ++step) {
        Restore(h.dir, before);
        Seams seams(step, 1);
        ASSERT_FALSE(slots.SaveInto(1, CStringUTF8("second"), ISaveLoad::kRoomShift, 1));
        if (!plat::PathExists(h.dir.File("FLAG000"))) break;
        ASSERT_TRUE(RecoverFolder(CStringUTF8(h.dir.Path())));
    }
    ASSERT_FALSE(plat::PathExists(h.dir.File("FLAG000")));
    ASSERT_TRUE(plat::PathExists(h.dir.File("FLAG000.gone")));
    // Putting it back fails again: neither the kept flags nor a script's
    // write of the whole file is written.
    const std::function<int(CFuncFlag&)> writers[] = {
        [](CFuncFlag& f) { return f.ApplyLoaded(0, nullptr); },
        [](CFuncFlag& f) { return f.SaveFlagFile(0, nullptr); },
    };
    for (const auto& write : writers) {
        Seams seams(0, 1);
        CFuncFlag flags(*h.doc);
        EXPECT_EQ(write(flags), 0);
        EXPECT_FALSE(plat::PathExists(h.dir.File("FLAG000")));
        EXPECT_TRUE(plat::PathExists(h.dir.File("FLAG000.gone")));
    }
    EXPECT_EQ(CFuncFlag(*h.doc).ApplyLoaded(0, nullptr), 1);
    EXPECT_TRUE(TableOf(h.dir) == table) << "the save list changed";
    EXPECT_FALSE(plat::PathExists(h.dir.File(CFolderChange::kJournal)));
}

// A damaged system flag file is kept byte for byte as FLAG000.bad and made
// anew from the slots, also when the change fails at any step and its undo
// at any rename: the next start then makes it anew. The saves work
// afterwards.
void SystemFlagRecovery::MakeADamagedFileAnew() {
    ASSERT_TRUE(slots.SaveInto(1, CStringUTF8("first"), ISaveLoad::kRoomShift, 1));
    ASSERT_TRUE(slots.SaveInto(1, CStringUTF8("second"), ISaveLoad::kRoomShift, 1));
    const std::string damaged = h.dir.Read("FLAG000").substr(0, 1000);
    h.dir.Write("FLAG000", damaged);
    Files before = Contents(h.dir);
    before.erase("FLAG000");
    auto expectMadeAnew = [&] {
        Files now = Contents(h.dir);
        EXPECT_TRUE(now["FLAG000.bad"] == damaged) << "FLAG000.bad is not the damaged file";
        now.erase("FLAG000.bad");
        const std::string made = TableOf(h.dir);
        ASSERT_FALSE(made.empty());
        for (uint32_t n : {1u, 2u})
            EXPECT_TRUE(ReadSlotRecord(reinterpret_cast<const uint8_t*>(made.data()) +
                                       n * ISaveLoad::kRecordSize)
                            .used)
                << n;
        now.erase("FLAG000");
        EXPECT_EQ(Summary(now), Summary(before));
    };
    bool rebuilt = false;
    for (int step = 1; !rebuilt; ++step) {
        for (int undoRename = 0;; ++undoRename) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", undo rename " << undoRename);
            Restore(h.dir, before);
            h.dir.Write("FLAG000", damaged);
            h.doc->brokenFiles.clear();
            boxes.texts.clear();
            {
                Seams seams(step, undoRename);
                slots.RepairSystemFlagFiles();
                rebuilt = !TableOf(h.dir).empty();
            }
            ASSERT_EQ(boxes.texts.size(), 1u);
            if (rebuilt) break;
            EXPECT_NE(boxes.texts[0].find("作り直せませんでした"), std::string::npos)
                << boxes.texts[0];
            const bool pending = plat::PathExists(h.dir.File(CFolderChange::kJournal));
            // The next start.
            ASSERT_TRUE(RecoverFolder(CStringUTF8(h.dir.Path())));
            EXPECT_TRUE(h.dir.Read("FLAG000") == damaged) << "FLAG000 is not the damaged file";
            h.doc->brokenFiles.clear();
            slots.RepairSystemFlagFiles();
            expectMadeAnew();
            if (HasFailure()) return;
            if (undoRename > 0 && !pending) break;
        }
    }
    expectMadeAnew();
    EXPECT_NE(boxes.texts[0].find("FLAG000.bad"), std::string::npos) << boxes.texts[0];
    // The saves work: the list as it was, a load and a new save.
    ASSERT_TRUE(slots.LoadTable());
    EXPECT_TRUE(slots.SlotReadable(1) && slots.SlotReadable(2));
    EXPECT_TRUE(slots.SaveInto(1, CStringUTF8("third"), ISaveLoad::kRoomShift, 1));
    EXPECT_TRUE(slots.SlotReadable(3));
    EXPECT_TRUE(h.dir.Read("FLAG000.bad") == damaged) << "FLAG000.bad is not the damaged file";
}

// A drive that refuses hard links (vfat, exFAT).
TEST_F(SystemFlagRecovery, ADamagedSystemFlagFileIsMadeAnewOnADriveWithoutHardLinks) {
    plat::RefuseLinksForTesting(true);
    MakeADamagedFileAnew();
}

// A drive that refuses hard links and renames that must not replace (a FAT
// drive through FUSE): the damaged file is copied to its kept name.
TEST_F(SystemFlagRecovery, ADamagedSystemFlagFileIsMadeAnewOnADriveWithoutLinksOrNoReplaceRenames) {
    plat::RefuseLinksForTesting(true);
    plat::RefuseNoReplaceRenamesForTesting(true);
    MakeADamagedFileAnew();
}

}  // namespace
