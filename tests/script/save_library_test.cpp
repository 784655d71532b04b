/*
 * Drives library 27 (save slots, the live and checkpoint tables, keyed entries) and library 14
 * (flag files) through small scripts, and checks the stack, the variables, the table entries and
 * the exact bytes written to the temporary save folder. Arguments are pushed so that the
 * sub-function is popped first and then the remaining arguments in order. The save-and-load script
 * runs its checkpoint twice: the first pass saves and then loads, and the loaded run jumps back to
 * the checkpoint and ends there.
 */
#include <gtest/gtest.h>

#include "library_fixture.h"
#include "platform/file.h"

namespace {

// Saves at a checkpoint, changes the variables, loads the slot and goes on at
// the checkpoint with the saved variables. Value 3 tells the loaded run that
// it resumes; value 2 counts the passes through the checkpoint.
const char kSaveLoad[] = R"(
            read val 3
            jz fresh
            push 10
            lib 27              ; resumed: on to the checkpoint
            push 777
            store val 4         ; skipped by the jump
    fresh:  push 5
            store val 0
    cp:     checkpoint 0
            read val 2
            push 1
            add
            store val 2
            read val 3
            jz save
            end                 ; the second pass ends here
    save:   push 1
            store val 3
            push 8
            lib 27              ; the running scripts go into the checkpoint table
            push 2
            push 0
            lib 27              ; SaveData002.dat
            push 2
            push 2
            lib 14              ; FLAG002
            push 99
            store val 0
            push 0
            store val 3
            push 2
            push 1
            lib 27              ; read the slot's tables
            push 2
            push 1
            lib 14              ; read the slot's variables and go on in their script
            push 1234
            store val 4         ; never reached
            end
)";

// Expected bytes of a flag file: the script name padded with NULs to 260 bytes, a count of 56 zero
// values, two zero words, the count and values of the variables, and a closing zero word; the name
// must be at most 260 bytes long.
std::string FlagFile(const std::string& name, const std::vector<int32_t>& values) {
    std::string s = name + std::string(260 - name.size(), '\0') + U32(56);
    for (int i = 0; i < 56; ++i) s += IntValue(0);
    s += U32(0) + U32(0) + U32(static_cast<uint32_t>(values.size()));
    for (int32_t v : values) s += IntValue(v);
    return s + U32(0);
}

TEST(SaveLibrary, SaveLoadAndResumeAtTheCheckpoint) {
    // With variable 80 set to 1, the slot, flag and thumbnail files all take the "SP_" prefix; the
    // checks below also prove that no file of the other naming was written.
    for (bool special : {false, true}) {
        LibraryDocument doc;
        doc.variables.name = "main.mes";
        // 81 values so that index 80 exists for the prefix switch.
        doc.variables.values.resize(81);
        if (special) doc.variables.values[80] = SCRIPT_VALUE(1);
        doc.RunSource(kSaveLoad, "main.mes");
        EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
        EXPECT_TRUE(doc.Stack().empty());
        const auto& v = doc.variables.values;
        EXPECT_EQ(v[0].integer, 5);  // saved before the change to 99
        EXPECT_EQ(v[2].integer, 2);  // through the checkpoint once before and once after
        EXPECT_EQ(v[3].integer, 1);
        EXPECT_EQ(v[4].integer, 0);

        const std::string prefix = special ? "SP_" : "";
        const std::string other = special ? "" : "SP_";
        // One entry (count 1) under key 0xFFFF0000, holding three values: the script name, 0 and
        // 1. The layout is count, key, value count, then the values.
        EXPECT_EQ(
            doc.dir.Read(prefix + "SaveData002.dat"),
            U32(1) + U32(0xFFFF0000) + U32(3) + TextValue("main.mes") + IntValue(0) + IntValue(1));
        // The flag file holds the variables as they were at the save: value 0 before it became 99,
        // one pass counted, and the resume mark set.
        std::vector<int32_t> saved(81, 0);
        saved[0] = 5;
        saved[2] = 1;
        saved[3] = 1;
        saved[80] = special ? 1 : 0;
        EXPECT_EQ(doc.dir.Read(prefix + "FLAG002"), FlagFile("main.mes", saved));
        EXPECT_FALSE(plat::PathExists(doc.dir.File(other + "FLAG002")));
        EXPECT_FALSE(plat::PathExists(doc.dir.File(other + "SaveData002.dat")));
        EXPECT_EQ(BuildThumbnailPath(doc, 7).Str(), doc.dir.Path() + prefix + "thm007");
    }
}

// A save holds the state of the last checkpoint, not later changes, and an
// empty table is the four bytes of its count.
TEST(SaveLibrary, SavesTheCheckpointCopyOfTheTable) {
    LibraryDocument doc;
    doc.variables.values.resize(4);
    doc.RunSource(R"(
            push 0
            push 0
            lib 27              ; slot 0: the empty checkpoint table
            push 5
            push 7
            push 1
            push 0
            push 4
            lib 27              ; store (7, 5) = value 0 in the live table
            push 1
            push 0
            lib 27
            end
    )");
    // Slot 1 was saved after the store into the live table, yet it holds only the empty table's
    // count, because a save writes the checkpoint copy.
    EXPECT_EQ(doc.dir.Read("SaveData001.dat"), U32(0));
    EXPECT_EQ(doc.dir.Read("SaveData000.dat"), U32(0));
    // Sub 11 runs before the save of slot 3, and that save now holds the entry. Its key packs the
    // group above the id: (7, 5) gives 0x00070005.
    doc.RunSource("push 11\nlib 27\npush 3\npush 0\nlib 27\nend\n", "b.mes");
    EXPECT_EQ(doc.dir.Read("SaveData003.dat"), U32(1) + U32(0x00070005) + U32(1) + IntValue(0));
    EXPECT_TRUE(doc.errors.empty());
}

// Store, fetch, list and remove pop their arguments as sub, first variable, count, group, id; list
// takes no id, and removal takes no variables.
TEST(SaveLibrary, KeyedEntriesStoreFetchListAndRemove) {
    LibraryDocument doc;
    auto& v = doc.variables.values;
    v.resize(8);
    v[0] = SCRIPT_VALUE::Text("a");
    v[1] = SCRIPT_VALUE(42);
    // store (7, 1) = values 0-1, (7, 5) = value 1, (8, 2) = nothing
    doc.RunSource(R"(
            push 1
            push 7
            push 2
            push 0
            push 4
            lib 27
            push 5
            push 7
            push 1
            push 1
            push 4
            lib 27
            push 2
            push 8
            push 0
            push 0
            push 4
            lib 27
            push 1
            push 7
            push 4
            push 2
            lib 27              ; fetch (7, 1) into values 4-5: 1
            push 9
            push 7
            push 4
            push 2
            lib 27              ; fetch (7, 9): 0
            push 7
            push 6
            push 3
            lib 27              ; list group 7 into values 6-7: 2
            end
    )");
    // One result per fetch or list, in call order: found, not found, two ids listed.
    ASSERT_EQ(doc.Stack().size(), 3u);
    EXPECT_EQ(doc.Stack()[0].integer, 1);
    EXPECT_EQ(doc.Stack()[1].integer, 0);
    EXPECT_EQ(doc.Stack()[2].integer, 2);
    EXPECT_EQ(v[4].text.Str(), "a");
    EXPECT_EQ(v[5].integer, 42);
    // The list writes the ids of group 7 in key order, 1 then 5.
    EXPECT_EQ(v[6].integer, 1);
    EXPECT_EQ(v[7].integer, 5);

    // Emptied so that the later runs leave only their own results on the stack.
    doc.Stack().clear();
    doc.RunSource("push 5\npush 7\npush 5\nlib 27\nend\n", "b.mes");  // remove (7, 5)
    ASSERT_EQ(doc.scriptState.Entries().size(), 2u);
    // After removing (7, 5), entry 0 is (7, 1), which packs to 0x00070001.
    EXPECT_EQ(doc.scriptState.Entries()[0].key, 0x00070001u);
    doc.RunSource("push 7\npush 6\nlib 27\nend\n", "c.mes");  // remove group 7
    ASSERT_EQ(doc.scriptState.Entries().size(), 1u);
    EXPECT_EQ(doc.scriptState.Entries()[0].key, 0x00080002u);
    // Sub 7 with no arguments empties the table.
    doc.RunSource("push 7\nlib 27\nend\n", "d.mes");
    EXPECT_TRUE(doc.scriptState.Entries().empty());
    EXPECT_TRUE(doc.errors.empty());
}

// Removing one entry of a large table read from a slot takes one pass over
// it (a table of 16,000 entries is a 128 KB file).
TEST(SaveLibrary, RemovingAnEntryOfALargeTable) {
    LibraryDocument doc;
    // A count of 16000, then each entry as its key i with zero values, so the keys are group 0,
    // ids 0 to 15999.
    std::string file = U32(16000);
    for (uint32_t i = 0; i < 16000; ++i) file += U32(i) + U32(0);
    doc.dir.Write("SaveData001.dat", file);
    doc.RunSource("push 1\npush 1\nlib 27\npush 500\npush 0\npush 5\nlib 27\nend\n");
    EXPECT_TRUE(doc.errors.empty());
    const auto& entries = doc.scriptState.Entries();
    // Removing (0, 500) leaves every other entry, in order, with 499 followed directly by 501.
    ASSERT_EQ(entries.size(), 15999u);
    EXPECT_EQ(entries[499].key, 499u);
    EXPECT_EQ(entries[500].key, 501u);
    EXPECT_EQ(entries.back().key, 15999u);
}

// A slot that cannot be written is reported and leaves no file behind; a
// missing slot reads as empty tables; a broken one is reported.
TEST(SaveLibrary, FailuresAreReportedAndMissingSlotsReadEmpty) {
    // Reading slot 4, which has no file, empties both the live table and the checkpoint table
    // without an error.
    LibraryDocument doc;
    doc.scriptState.Set({5, {SCRIPT_VALUE(1)}});
    doc.checkpointTable.Set({5, {SCRIPT_VALUE(1)}});
    doc.RunSource("push 4\npush 1\nlib 27\nend\n");
    EXPECT_TRUE(doc.errors.empty());
    EXPECT_TRUE(doc.scriptState.Entries().empty());
    EXPECT_TRUE(doc.checkpointTable.Entries().empty());

    // A count of 3 with no entries after it is reported as an error that names the file.
    doc.dir.Write("SaveData005.dat", U32(3));
    doc.RunSource("push 5\npush 1\nlib 27\nend\n", "b.mes");
    EXPECT_EQ(doc.ErrorsWith("SaveData005.dat"), 1u);

    // Saving into a folder that does not exist is shown in a plain box, and the folder is not
    // created.
    doc.saveFolder = doc.dir.File("missing/");
    doc.RunSource("push 6\npush 0\nlib 27\nend\n", "c.mes");
    ASSERT_EQ(doc.BoxesWith("missing/SaveData006.dat が作成出来ません。\n"), 1u);
    EXPECT_FALSE(plat::PathExists(doc.dir.File("missing")));
}

}  // namespace
