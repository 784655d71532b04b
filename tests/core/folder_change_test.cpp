// A change of several files made as one unit: the start puts back a change
// cut off before it was committed, finishes one cut off after, and removes
// what a killed writer left; a folder without a journal is left as it is.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/folder_change.h"
#include "platform/file.h"
#include "tests/tools/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>;

Files Contents(const TempDir& dir) {
    Files out;
    for (const std::string& name : plat::ListFolder(dir.Path())) out[name] = dir.Read(name);
    return out;
}

// The change of every case: slot a moves to b, b to c (c's old file is
// dropped), and the new file a.new replaces a.
const char kChange[] = "move\ta\tb\nmove\tb\tc\nput\ta.new\ta\nend\n";

std::string Journal(int phase) {
    return "folder-change 1\nphase " + std::to_string(phase) + "\n" + kChange;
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
        {"every file parked and the dropped one aside",
         {{"b.mv", "A"},
          {"c.mv", "B"},
          {"c.gone", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(1)}},
         before},
        {"committed, nothing in place yet",
         {{"b.mv", "A"},
          {"c.mv", "B"},
          {"c.gone", "C"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(2)}},
         after},
        {"committed, half in place",
         {{"b", "A"},
          {"c.mv", "B"},
          {"a.new", "N"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(2)}},
         after},
        {"all in place, the journal not yet gone",
         {{"a", "N"},
          {"b", "A"},
          {"c", "B"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, Journal(2)}},
         after},
        {"no journal: only leftovers go",
         {{"a", "A"},
          {"b", "B"},
          {"c", "C"},
          {"keep.txt", "K"},
          {"a.new", "N"},
          {"FLAG000.tmp", "T"},
          {"thm003.old", "O"},
          {"x.mv", "M"},
          {"y.gone", "G"}},
         before},
        {"a journal cut short is not acted on",
         {{"a", "A"},
          {"b", "B"},
          {"c", "C"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, "folder-change 1\nphase 2\nmove\ta\tb\n"}},
         before},
        {"a journal naming files outside the folder is not acted on",
         {{"a", "A"},
          {"b", "B"},
          {"c", "C"},
          {"keep.txt", "K"},
          {CFolderChange::kJournal, "folder-change 1\nphase 2\nput\t../a\ta\nend\n"}},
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

}  // namespace
