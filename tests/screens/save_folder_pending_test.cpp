// The save folder while a change of it stays pending (its undo failed, or
// its journal cannot be read): every writer of a slot's files settles it
// first, a slot is not read while it cannot be settled, and a journal this
// build cannot read leaves every file where it is and refuses the saves.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/broken_file_text.h"
#include "core/file.h"
#include "core/folder_change.h"
#include "script/document_code.h"
#include "script/lib/func_exec.h"
#include "script/lib/func_flag.h"
#include "script/lib/func_save.h"
#include "script/script.h"
#include "tests/screens/save_slots_fixture.h"

namespace {

std::map<std::string, std::string> Contents(const TempDir& dir) {
    std::map<std::string, std::string> out;
    for (const std::string& name : plat::ListFolder(dir.Path())) out[name] = dir.Read(name);
    return out;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// A change whose undo failed left an older copy of a slot's file set aside
// (the journal puts it back at the next settle). Each writer of that file
// settles first, so what it wrote is what stays; written around the journal,
// the older copy would come back over it.
TEST_F(SaveSlots, EveryWriterOfASlotFileSettlesAPendingChangeFirst) {
    struct Writer {
        const char* writer;
        const char* file;
        std::function<void()> write;
    };
    const Writer writers[] = {
        {"the save library's script state", "SaveData001.dat",
         [&] { CFuncSave(*h.doc).WriteSaveData(1); }},
        {"the blank thumbnail", "thm001",
         [&] {
             // Sub-command -1 of slot 1, 2 x 2.
             for (int32_t value : {2, 2, 1, -1}) h.doc->Manager().PushInt(value);
             CScript script;
             CFuncExec(*h.doc).Execute(script);
         }},
        {"the save screens' thumbnail", "thm001", [&] { slots->WriteThumbnail(1); }},
        {"the flag library's flag file", "FLAG001",
         [&] { CFuncFlag(*h.doc).SaveFlagFile(1, nullptr); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.writer);
        for (const std::string& name : Listing()) plat::DeleteFile(h.dir.File(name));
        const std::string file = w.file;
        h.dir.Write(file + ".gone", "older");
        h.dir.Write(CFolderChange::kJournal,
                    "folder-change 2\nphase 1\nput\t" + file + ".new\t" + file + "\nend\n");
        g_messages.clear();
        w.write();
        EXPECT_TRUE(g_messages.empty());
        ASSERT_TRUE(SettleFolderOf(CStringUTF8(h.dir.File(file))));
        ASSERT_TRUE(plat::PathExists(h.dir.File(file)));
        EXPECT_NE(h.dir.Read(file), "older");
        EXPECT_FALSE(plat::PathExists(h.dir.File(file + ".gone")));
    }
}

// A change is pending and cannot be settled (its journal cannot be read off
// the disk): the files at the slots' names may be other saves' copies, so
// the load screen shows no slot's picture and calls no slot readable, and a
// load is refused in one box that names the file and the disk's reason.
// Once the journal reads again, the slots read and load as before.
TEST_F(SaveSlots, ASlotIsNotReadWhileAChangeOfTheFolderCannotBeSettled) {
    ASSERT_TRUE(slots->SaveInto(1, CStringUTF8("first"), ISaveLoad::kRoomShift, 1));
    ASSERT_TRUE(slots->SaveInto(1, CStringUTF8("second"), ISaveLoad::kRoomShift, 1));
    h.dir.Write(CFolderChange::kJournal,
                "folder-change 2\nphase 1\nput\tthm009.new\tthm009\nend\n");
    SetReadFailureForTesting([](const std::string& path) {
        return EndsWith(path, CFolderChange::kJournal) ? plat::kErrorIoDevice : 0u;
    });
    std::vector<uint32_t> pixels;
    for (uint32_t n : {1u, 2u}) {
        EXPECT_FALSE(slots->ReadThumbnail(n, pixels)) << n;
        EXPECT_FALSE(slots->SlotReadable(n)) << n;
    }
    g_messages.clear();
    bool loaded = false;
    try {
        loaded = slots->LoadSlot(2, false);
    } catch (tagDOCUMENT_CODE) {
        loaded = true;
    }
    EXPECT_FALSE(loaded);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("/FLAG002"), std::string::npos) << g_messages[0];
    EXPECT_NE(g_messages[0].find(FileErrorText(plat::kErrorIoDevice, h.doc->language).Str()),
              std::string::npos)
        << g_messages[0];

    SetReadFailureForTesting(nullptr);
    ASSERT_TRUE(RecoverFolder(CStringUTF8(h.dir.Path())));
    for (uint32_t n : {1u, 2u}) {
        EXPECT_TRUE(slots->ReadThumbnail(n, pixels)) << n;
        EXPECT_TRUE(slots->SlotReadable(n)) << n;
    }
}

// A journal this build cannot read (a later version's, in each phase) beside
// the files it may name: the start leaves every file where it is, leftovers
// too, and each save is refused in one box that says what the player can do.
TEST_F(SaveSlots, AJournalThatCannotBeReadKeepsEveryFileAndRefusesSavesInOneBox) {
    ASSERT_TRUE(slots->SaveInto(1, CStringUTF8("first"), ISaveLoad::kRoomShift, 1));
    h.dir.Write("FLAG002.mv", "parked");
    h.dir.Write("thm002.gone", "set aside");
    h.dir.Write("SaveData002.dat.new", "staged");
    const std::map<std::string, std::string> saved = Contents(h.dir);
    const std::string refusal = FileErrorText(kErrorChangeUnread, h.doc->language).Str();
    for (int phase = 1; phase <= 3; ++phase) {
        SCOPED_TRACE(testing::Message() << "phase " << phase);
        for (const std::string& name : Listing()) plat::DeleteFile(h.dir.File(name));
        for (const auto& [name, bytes] : saved) h.dir.Write(name, bytes);
        h.dir.Write(CFolderChange::kJournal, "folder-change 3\nphase " + std::to_string(phase) +
                                                 "\nswap\tFLAG002\tFLAG001\nend\n");
        const std::map<std::string, std::string> before = Contents(h.dir);
        EXPECT_FALSE(RecoverFolder(CStringUTF8(h.dir.Path())));
        EXPECT_EQ(Contents(h.dir), before);
        g_messages.clear();
        EXPECT_FALSE(slots->SaveInto(1, CStringUTF8("second"), ISaveLoad::kRoomShift, 1));
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_NE(g_messages[0].find(refusal), std::string::npos) << g_messages[0];
        EXPECT_EQ(Contents(h.dir), before);
    }
}
