// A change of several files made as one unit: the start puts back a change
// cut off before it was committed, finishes one cut off after, and removes
// what a killed writer left; a folder without a journal is left as it is. A
// change whose step fails puts every file back and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/folder_change.h"
#include "platform/file.h"
#include "tests/tools/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>;

Files Contents(const TempDir& dir) {
    Files out;
    for (const std::string& name : plat::ListFolder(dir.Path()))
        out[name] = plat::IsDirectory(dir.File(name)) ? "<folder>" : dir.Read(name);
    return out;
}

// The change of every case: slot a moves to b, b to c (c's old file is
// dropped), and the new file a.new replaces a.
const char kChange[] = "move\ta\tb\nmove\tb\tc\nput\ta.new\ta\nend\n";

std::string Journal(int phase, int version = 2) {
    return "folder-change " + std::to_string(version) + "\nphase " + std::to_string(phase) + "\n" +
           kChange;
}

TEST(FolderChange, TheStartSettlesAChangeCutOffAtAnyPoint) {
    const Files before = {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"keep.txt", "K"}};
    const Files after = {{"a", "N"}, {"b", "A"}, {"c", "B"}, {"keep.txt", "K"}};
    struct Case {
        const char* name;
        Files files;
        Files expected;
    };
    const Case cases[] = {
        {"journal written, nothing moved",
         {{"a", "A"},
          {"b", "B"},
          {"c", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(1)}},
         before},
        {"one file parked",
         {{"b.mv", "A"},
          {"b", "B"},
          {"c", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(1)}},
         before},
        {"every file parked and the old ones aside",
         {{"b.mv", "A"},
          {"c.mv", "B"},
          {"c.gone", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(1)}},
         before},
        {"in place half way",
         {{"b", "A"},
          {"c.mv", "B"},
          {"c.gone", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(2)}},
         before},
        {"all in place, not yet committed",
         {{"a", "N"},
          {"b", "A"},
          {"c", "B"},
          {"c.gone", "C"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(2)}},
         before},
        {"put back half way: phase 2 undone, one old file back",
         {{"b.mv", "A"},
          {"c.mv", "B"},
          {"c", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(1)}},
         before},
        {"committed, the old file not yet deleted",
         {{"a", "N"},
          {"b", "A"},
          {"c", "B"},
          {"c.gone", "C"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(3)}},
         after},
        {"committed, the journal not yet gone",
         {{"a", "N"},
          {"b", "A"},
          {"c", "B"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(3)}},
         after},
        {"an earlier version's journal written, nothing moved",
         {{"a", "A"},
          {"b", "B"},
          {"c", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(1, 1)}},
         before},
        {"an earlier version's change, one file parked",
         {{"b.mv", "A"},
          {"b", "B"},
          {"c", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(1, 1)}},
         before},
        {"an earlier version's change, every file parked",
         {{"b.mv", "A"},
          {"c.mv", "B"},
          {"c.gone", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(1, 1)}},
         before},
        {"an earlier version's change committed, nothing in place",
         {{"b.mv", "A"},
          {"c.mv", "B"},
          {"c.gone", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(2, 1)}},
         after},
        {"an earlier version's change committed, half in place",
         {{"b", "A"},
          {"c.mv", "B"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(2, 1)}},
         after},
        {"an earlier version's change all in place",
         {{"a", "N"},
          {"b", "A"},
          {"c", "B"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(2, 1)}},
         after},
        {"no journal: only leftovers go",
         {{"a", "A"},
          {"b", "B"},
          {"c", "C"},
          {"keep.txt", "K"},
          {"a.new", "N"},
          {"FLAG000.tmp", "T"},
          {"thm003.old", "O"}},
         before},
        {"a kept file as an earlier build wrote it, in place: put back as a move",
         {{"a", "N"},
          {"b", "A"},
          {"c", "B"},
          {"c.gone", "C"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal,
           "folder-change 2\nphase 2\nkeep\ta\tb\nmove\tb\tc\nput\ta.new\ta\nend\n"}},
         before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
        EXPECT_TRUE(RecoverFolder(CStringUTF8(dir.Path())));
        EXPECT_EQ(Contents(dir), c.expected);
    }
}

// A parked or set aside copy is made only once a journal names it: one found
// without a journal (the journal was taken out of the folder) may be the only
// copy of a save. The start puts it at its name when that is free (a parked
// file first: it was on its way there), else keeps it as "<name>.kept" (or
// ".kept.2", ...), and says which; a change keeps one in its way likewise.
TEST(FolderChange, ACopyFoundWithoutAJournalIsNeverDeleted) {
    struct Case {
        const char* name;
        Files files, expected;
        std::vector<KEPT_COPY> kept;
    };
    const Case cases[] = {
        {"names free",
         {{"x.mv", "M"}, {"y.gone", "G"}, {"y.new", "N"}},
         {{"x", "M"}, {"y", "G"}},
         {{"x.mv", "x"}, {"y.gone", "y"}}},
        {"a name taken, a kept name too",
         {{"b", "B"}, {"b.mv", "M"}, {"b.kept", "K"}},
         {{"b", "B"}, {"b.kept", "K"}, {"b.kept.2", "M"}},
         {{"b.mv", "b.kept.2"}}},
        {"parked and set aside at one name",
         {{"c.mv", "M"}, {"c.gone", "G"}},
         {{"c", "M"}, {"c.kept", "G"}},
         {{"c.mv", "c"}, {"c.gone", "c.kept"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
        std::vector<KEPT_COPY> kept;
        EXPECT_TRUE(RecoverFolder(CStringUTF8(dir.Path()), &kept));
        EXPECT_EQ(Contents(dir), c.expected);
        ASSERT_EQ(kept.size(), c.kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].found, c.kept[i].found);
            EXPECT_EQ(kept[i].kept, c.kept[i].kept);
        }
    }
    // A change whose names a copy has: the copy is kept, the change made.
    TempDir dir;
    for (const auto& [name, bytes] :
         Files{{"z", "Z"}, {"z.mv", "M"}, {"z.gone", "G"}, {"z.new", "N"}})
        dir.Write(name, bytes);
    CFolderChange change(CStringUTF8(dir.Path()));
    change.Put("z.new", "z");
    ASSERT_TRUE(change.Commit());
    EXPECT_EQ(Contents(dir), (Files{{"z", "N"}, {"z.kept", "M"}, {"z.kept.2", "G"}}));
}

// A journal taken out of the folder (what the player is told to do with one
// this build cannot read) in each state a change can leave: the start and a
// change after it lose no copy the change had made or kept. The staged new
// files of a change not yet in place go, as at any start.
TEST(FolderChange, AJournalTakenAwayLosesNoFile) {
    const std::pair<const char*, Files> states[] = {
        {"phase 1", {{"b.mv", "A"}, {"c.mv", "B"}, {"c.gone", "C"}, {"a.new", "N"}}},
        {"phase 2", {{"b", "A"}, {"c.mv", "B"}, {"c.gone", "C"}, {"a.new", "N"}}},
        {"phase 2, all in place", {{"a", "N"}, {"b", "A"}, {"c", "B"}, {"c.gone", "C"}}},
        {"phase 3", {{"a", "N"}, {"b", "A"}, {"c", "B"}, {"c.gone", "C"}}},
    };
    // Every file but the staged ones, by its bytes.
    auto copies = [](const Files& files) {
        std::multiset<std::string> out;
        for (const auto& [name, bytes] : files)
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".new") != 0) out.insert(bytes);
        return out;
    };
    auto check = [&](TempDir& dir, const std::multiset<std::string>& before) {
        std::vector<KEPT_COPY> found;
        ASSERT_TRUE(RecoverFolder(CStringUTF8(dir.Path()), &found));
        EXPECT_EQ(copies(Contents(dir)), before);
        // Then a change of every name: a new file replaces a, b and c move.
        std::multiset<std::string> stays = before;
        if (plat::PathExists(dir.File("a"))) stays.erase(stays.find(dir.Read("a")));
        stays.insert("W");
        dir.Write("a.new", "W");
        CFolderChange change(CStringUTF8(dir.Path()));
        change.Put("a.new", "a");
        change.Move("b", "b2");
        change.Move("c", "c2");
        ASSERT_TRUE(change.Commit());
        EXPECT_EQ(copies(Contents(dir)), stays);
    };
    for (const auto& [state, files] : states) {
        SCOPED_TRACE(state);
        TempDir dir;
        for (const auto& [name, bytes] : files) dir.Write(name, bytes);
        check(dir, copies(files));
    }
    // After an undo that failed half way (the journal stays pending).
    for (int step = 2; step <= 8; ++step) {
        SCOPED_TRACE(testing::Message() << "failed undo, step " << step);
        TempDir dir;
        for (const auto& [name, bytes] : Files{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"a.new", "N"}})
            dir.Write(name, bytes);
        CFolderChange::FailStepForTests(step);
        CFolderChange::FailUndoRenameForTests(1);
        CFolderChange change(CStringUTF8(dir.Path()));
        change.Move("a", "b");
        change.Move("b", "c");
        change.Put("a.new", "a");
        const bool made = change.Commit();
        CFolderChange::FailStepForTests(0);
        CFolderChange::FailUndoRenameForTests(0);
        if (made || !plat::PathExists(dir.File(CFolderChange::kJournal))) continue;
        plat::DeleteFile(dir.File(CFolderChange::kJournal));
        check(dir, copies(Contents(dir)));
    }
}

// A journal this build cannot read: another version's in each phase, one
// cut short, one naming a file outside the folder. It may name the files
// that count, so the start acts on none of it: the journal and every file
// stay (no leftover swept), and the folder stays pending: its files are
// neither written nor read until the journal is settled or taken away.
TEST(FolderChange, AJournalThatCannotBeReadLeavesTheFolderAsItIs) {
    const Files files = {{"b.mv", "A"},      {"c.mv", "B"},     {"c.gone", "C"},
                         {"a.new", "N"},     {"keep.txt", "K"}, {"FLAG000.tmp", "T"},
                         {"thm003.old", "O"}};
    const std::string journals[] = {
        Journal(1, 3),
        Journal(2, 3),
        Journal(3, 3),
        "folder-change 2\nphase 4\n" + std::string(kChange),
        "folder-change 1\nphase 2\nmove\ta\tb\n",
        "folder-change 1\nphase 2\nput\t../a\ta\nend\n",
        "",
    };
    for (const std::string& journal : journals) {
        SCOPED_TRACE(journal);
        TempDir dir;
        for (const auto& [name, bytes] : files) dir.Write(name, bytes);
        dir.Write(CFolderChange::kJournal, journal);
        const Files before = Contents(dir);
        EXPECT_FALSE(RecoverFolder(CStringUTF8(dir.Path())));
        EXPECT_EQ(plat::LastError(), kErrorChangeUnread);
        EXPECT_FALSE(WriteSettledFile(CStringUTF8(dir.File("c")), "W", 1));
        EXPECT_EQ(plat::LastError(), kErrorChangeUnread);
        std::string read;
        EXPECT_FALSE(ReadSettledFile(CStringUTF8(dir.File("keep.txt")), read));
        EXPECT_EQ(read, "");
        CFolderChange change(CStringUTF8(dir.Path()));
        change.Put("a.new", "a");
        EXPECT_FALSE(change.Commit());
        EXPECT_EQ(change.FailedError(), kErrorChangeUnread);
        EXPECT_EQ(Contents(dir), before);
    }
}

// A change left pending (its undo failed) with an old file set aside: a
// whole file written at that name through the folder's writer puts the old
// one back first, so the file written is the one that stays; one written
// around it would give way to the older copy at the next settle.
TEST(FolderChange, AFileWrittenWhileAChangeIsPendingStays) {
    TempDir dir;
    dir.Write("c.gone", "old");
    dir.Write("a", "A");
    dir.Write(CFolderChange::kJournal, "folder-change 2\nphase 1\nput\ta.new\tc\nend\n");
    ASSERT_TRUE(WriteSettledFile(CStringUTF8(dir.File("c")), "newer", 5));
    ASSERT_TRUE(RecoverFolder(CStringUTF8(dir.Path())));
    EXPECT_EQ(Contents(dir), (Files{{"a", "A"}, {"c", "newer"}}));
}

// A kept file is written in the journal as a move, which a version that
// knows no keeping settles as this one does (it would take a line it does
// not know for a damaged journal); put back, the folder is as before.
TEST(FolderChange, AKeptFileIsJournalledAsAMove) {
    // The steps after the journal's first write, whose undo has a rename.
    for (int step = 3; step <= 6; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        TempDir dir;
        dir.Write("f", "damaged");
        dir.Write("f.new", "made anew");
        CFolderChange::FailStepForTests(step);
        CFolderChange::FailUndoRenameForTests(1);
        CFolderChange change(CStringUTF8(dir.Path()));
        change.Keep("f", "f.bad");
        change.Put("f.new", "f");
        EXPECT_FALSE(change.Commit());
        CFolderChange::FailStepForTests(0);
        CFolderChange::FailUndoRenameForTests(0);
        ASSERT_TRUE(plat::PathExists(dir.File(CFolderChange::kJournal)));
        const std::string journal = dir.Read(CFolderChange::kJournal);
        EXPECT_NE(journal.find("\nmove\tf\tf.bad\n"), std::string::npos) << journal;
        EXPECT_EQ(journal.find("keep"), std::string::npos) << journal;
        // The start puts the damaged file back and removes the staged one.
        ASSERT_TRUE(RecoverFolder(CStringUTF8(dir.Path())));
        EXPECT_EQ(Contents(dir), (Files{{"f", "damaged"}}));
    }
}

TEST(FolderChange, ACommittedChangeIsWholeAndAFailedOneChangesNothing) {
    TempDir dir;
    for (const auto& [name, bytes] : Files{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"a.new", "N"}})
        dir.Write(name, bytes);
    CFolderChange change(CStringUTF8(dir.Path()));
    change.Move("a", "b");
    change.Move("b", "c");
    change.Put("a.new", "a");
    ASSERT_TRUE(change.Commit());
    EXPECT_EQ(Contents(dir), (Files{{"a", "N"}, {"b", "A"}, {"c", "B"}}));

    // A folder (not empty) where c must go aside stops the change before
    // it is committed.
    dir.Write("a.new", "M");
    ASSERT_TRUE(plat::CreateDirectory(dir.File("c.gone")));
    dir.Write("c.gone/x", "x");
    CFolderChange blocked(CStringUTF8(dir.Path()));
    blocked.Move("a", "b");
    blocked.Move("b", "c");
    blocked.Put("a.new", "a");
    EXPECT_FALSE(blocked.Commit());
    EXPECT_EQ(blocked.FailedFrom().Str(), dir.File("c"));
    EXPECT_EQ(blocked.FailedTo().Str(), dir.File("c.gone"));
    EXPECT_EQ(dir.Read("a"), "N");
    EXPECT_EQ(dir.Read("b"), "A");
    EXPECT_EQ(dir.Read("c"), "B");
    EXPECT_FALSE(plat::PathExists(dir.File(CFolderChange::kJournal)));
}

// Every step of a change failing in turn (a full disk, an I/O error), and a
// folder where a file must be replaced: the change says which rename
// failed (nothing for the journal), every file is back at its name, the new
// ones at their staged names for the caller to remove, and no journal stays.
const Files kBefore = {{"a", "A"}, {"b", "B"},     {"c", "C"},
                       {"d", "D"}, {"a.new", "N"}, {"d.new", "M"}};

// The change of the failure cases: slot a moves to b, b to c (c's old file
// is dropped), and two new files replace a and d. Whether it was made, and
// the rename it names as failed.
std::tuple<bool, std::string, std::string> CommitTheChange(const TempDir& dir) {
    CFolderChange change(CStringUTF8(dir.Path()));
    change.Move("a", "b");
    change.Move("b", "c");
    change.Put("a.new", "a");
    change.Put("d.new", "d");
    const bool ok = change.Commit();
    return std::make_tuple(ok, change.FailedFrom().Str(), change.FailedTo().Str());
}

TEST(FolderChange, AChangeWhoseStepFailsPutsEveryFileBack) {
    const Files& before = kBefore;
    auto commit = CommitTheChange;
    // The steps: the journal, a and b parked, c and d aside, the journal,
    // four files in place, the journal.
    const char* const failed[][2] = {
        {"", ""},      {"a", "b.mv"}, {"b", "c.mv"},  {"c", "c.gone"}, {"d", "d.gone"}, {"", ""},
        {"b.mv", "b"}, {"c.mv", "c"}, {"a.new", "a"}, {"d.new", "d"},  {"", ""}};
    for (int step = 1; step <= 11; ++step) {
        SCOPED_TRACE(step);
        TempDir dir;
        for (const auto& [name, bytes] : before) dir.Write(name, bytes);
        CFolderChange::FailStepForTests(step);
        const auto [ok, from, to] = commit(dir);
        CFolderChange::FailStepForTests(0);
        EXPECT_FALSE(ok);
        const std::string prefix = failed[step - 1][0][0] == '\0' ? "" : dir.Path();
        EXPECT_EQ(from, prefix.empty() ? "" : prefix + failed[step - 1][0]);
        EXPECT_EQ(to, prefix.empty() ? "" : prefix + failed[step - 1][1]);
        EXPECT_EQ(Contents(dir), before);
    }
    {
        SCOPED_TRACE("no step fails");
        TempDir dir;
        for (const auto& [name, bytes] : before) dir.Write(name, bytes);
        CFolderChange::FailStepForTests(12);
        const auto [ok, from, to] = commit(dir);
        CFolderChange::FailStepForTests(0);
        EXPECT_TRUE(ok);
        EXPECT_EQ(Contents(dir), (Files{{"a", "N"}, {"b", "A"}, {"c", "B"}, {"d", "M"}}));
    }
    for (const char* target : {"c", "d"}) {
        SCOPED_TRACE(std::string("a folder at ") + target);
        TempDir dir;
        for (const auto& [name, bytes] : before)
            if (name != target) dir.Write(name, bytes);
        ASSERT_TRUE(plat::CreateDirectory(dir.File(target)));
        dir.Write(std::string(target) + "/x", "x");
        const auto [ok, from, to] = commit(dir);
        EXPECT_FALSE(ok);
        EXPECT_EQ(from, dir.File(target));
        EXPECT_EQ(to, dir.File(target) + ".gone");
        EXPECT_EQ(dir.Read(std::string(target) + "/x"), "x");
        Files expected = before;
        expected[target] = "<folder>";
        EXPECT_EQ(Contents(dir), expected);
    }
}

// Every step of the change failing in turn, and putting it back failing at
// each of its renames in turn (two disk errors): the journal stays, and the
// files it holds aside or parked are the ones that count. A writer of a
// file of the folder settles the journal first and finds every old file
// back; a file written at an old file's name without that (a new system
// flag file where the old one waited aside) gives way at the next start.
// Either way every old file is back at its name, and the new ones are at
// their staged names or gone.
TEST(FolderChange, AChangeWhoseUndoFailsLosesNothingOfTheOldFiles) {
    // Each step of the change and the renames that putting it back makes:
    // a failure of any one of them leaves the change pending, and past the
    // last the undo gets through.
    struct Step {
        int step;
        int undoRenames;
        const char* what;
    };
    const Step steps[] = {
        {1, 0, "the journal's phase 1: nothing done yet"},
        {2, 0, "parking a: nothing done yet"},
        {3, 1, "parking b: a back"},
        {4, 2, "setting c aside: b and a back"},
        {5, 3, "setting d aside: c, b and a back"},
        {6, 4, "the journal's phase 2: d, c, b and a back"},
        {7, 4, "putting b in place: the same"},
        {8, 5, "putting c in place: b too"},
        {9, 6, "putting a in place: c and b too"},
        {10, 7, "putting d in place: a, c and b too"},
        {11, 8, "the journal's phase 3: every file in place back, then phase 1's"},
    };
    for (const Step& s : steps) {
        for (int undoRename = 1; undoRename <= s.undoRenames + 1; ++undoRename) {
            SCOPED_TRACE(testing::Message()
                         << "step " << s.step << " (" << s.what << "), undo rename " << undoRename);
            TempDir dir;
            for (const auto& [name, bytes] : kBefore) dir.Write(name, bytes);
            CFolderChange::FailStepForTests(s.step);
            CFolderChange::FailUndoRenameForTests(undoRename);
            const bool ok = std::get<0>(CommitTheChange(dir));
            CFolderChange::FailStepForTests(0);
            CFolderChange::FailUndoRenameForTests(0);
            EXPECT_FALSE(ok);
            const bool pending = plat::PathExists(dir.File(CFolderChange::kJournal));
            EXPECT_EQ(pending, undoRename <= s.undoRenames);
            if (!pending) continue;
            if (undoRename % 2 == 1) {
                for (const char* name : {"a", "b", "c", "d"})
                    if (!plat::PathExists(dir.File(name))) dir.Write(name, "written meanwhile");
                ASSERT_TRUE(RecoverFolder(CStringUTF8(dir.Path())));
            } else {
                // Putting it back fails once more: the writer writes nothing.
                CFolderChange::FailUndoRenameForTests(1);
                EXPECT_FALSE(SettleFolderOf(CStringUTF8(dir.File("d"))));
                CFolderChange::FailUndoRenameForTests(0);
                EXPECT_TRUE(plat::PathExists(dir.File(CFolderChange::kJournal)));
                ASSERT_TRUE(SettleFolderOf(CStringUTF8(dir.File("d"))));
            }
            EXPECT_FALSE(plat::PathExists(dir.File(CFolderChange::kJournal)));
            Files expected = kBefore;
            const Files now = Contents(dir);
            for (const char* staged : {"a.new", "d.new"})
                if (now.count(staged) == 0) expected.erase(staged);
            EXPECT_EQ(now, expected);
        }
    }
}

// A kept file goes only to a name no file has: one there before the change
// (a file, a folder) or taken while it is made (a link to nothing, which
// the look before the change does not see) stops it with "file exists" and
// nothing changes; a free name takes it, and the new file its old place.
TEST(FolderChange, AKeptFileNeverReplacesAFileAtItsName) {
    const char* const cases[] = {"a file", "a folder", "a link to nothing", "nothing"};
    for (const std::string taken : cases) {
        SCOPED_TRACE(taken);
        TempDir dir;
        dir.Write("f", "damaged");
        dir.Write("f.new", "made anew");
        if (taken == "a file") dir.Write("f.bad", "kept earlier");
        if (taken == "a folder") dir.Write("f.bad/x", "x");
        if (taken == "a link to nothing")
            std::filesystem::create_symlink("none", dir.File("f.bad"));
        const Files before = Contents(dir);
        CFolderChange change(CStringUTF8(dir.Path()));
        change.Keep("f", "f.bad");
        change.Put("f.new", "f");
        const bool ok = change.Commit();
        EXPECT_EQ(ok, taken == "nothing");
        if (ok) {
            EXPECT_EQ(Contents(dir), (Files{{"f", "made anew"}, {"f.bad", "damaged"}}));
            continue;
        }
        EXPECT_EQ(change.FailedError(), plat::kErrorFileExists);
        EXPECT_EQ(change.FailedTo().Str(), dir.File("f.bad"));
        EXPECT_EQ(Contents(dir), before);
        if (taken == "a link to nothing") {
            EXPECT_EQ(std::filesystem::read_symlink(dir.File("f.bad")), "none");
        }
    }
}

}  // namespace
