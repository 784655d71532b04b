// The save folder while a change of it stays pending (its undo failed, or
// its journal cannot be read): every writer of a slot's files settles it
// first, a slot is not read while it cannot be settled, and a journal this
// build cannot read leaves every file where it is and refuses the saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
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
// load is refused in one box that says the saves cannot be read until the
// change is put back, the disk's reason and what the player can do. Once
// the journal reads again, the slots read and load as before.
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
    const int32_t language = h.doc->language;
    EXPECT_EQ(g_messages,
              std::vector<std::string>{
                  std::string(BrokenFileFormat(BrokenFile::kChangeNotPutBack, language)) + "\n" +
                  FileErrorText(plat::kErrorIoDevice, language).Str() + "\n" +
                  BrokenFileFormat(BrokenFile::kChangeWhatToDo, language)});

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
        // Its own words say what to do; nothing about freeing the drive.
        EXPECT_TRUE(EndsWith(g_messages[0], "\n" + refusal)) << g_messages[0];
        EXPECT_EQ(Contents(h.dir), before);
    }
}

// A save whose change fails and whose putting back fails too, the drive
// read-only from then on (every later rename that would put it back is
// refused). At whichever step it fails, the save's box names only files the
// player has (never slot 4's, where the oldest save was moving), and says so
// when the change stays pending, with what the player can do. While it stays
// pending, the load screen's opening says once that the saves cannot be read
// until it is put back, why (the drive is read-only) and what to do; each
// row says so instead of calling the save damaged, and a load is refused in
// the same words. Then, on a writable drive, the next start puts every file
// back and each slot loads.
TEST_F(SaveSlots, AChangeThatCannotBePutBackIsToldAsSuchNotAsDamage) {
    struct Seams {
        Seams(int step) {
            CFolderChange::FailStepForTests(step);
            CFolderChange::FailUndoRenamesFromForTests(1, plat::kErrorWriteProtect);
        }
        ~Seams() {
            CFolderChange::FailStepForTests(0);
            CFolderChange::FailUndoRenamesFromForTests(0, 0);
        }
    };
    const std::string folderName =
        std::filesystem::path(h.dir.Path()).parent_path().filename().string();
    for (const char* note : {"first", "second", "third"})
        ASSERT_TRUE(slots->SaveInto(1, CStringUTF8(note), ISaveLoad::kRoomShift, 1));
    const std::map<std::string, std::string> before = Contents(h.dir);
    const std::string table(h.doc->variables.flagBuffer.begin(),
                            h.doc->variables.flagBuffer.begin() + kSaveSlotTableSize);
    auto restore = [&] {
        for (const std::string& name : plat::ListFolder(h.dir.Path()))
            plat::DeleteFile(h.dir.File(name));
        for (const auto& [name, bytes] : before) h.dir.Write(name, bytes);
        std::copy(table.begin(), table.end(), h.doc->variables.flagBuffer.begin());
    };
    // Each file the box names, as "<folder>/<name>".
    auto named = [&](const std::string& box) {
        std::vector<std::string> out;
        const std::string at = folderName + "/";
        for (size_t i = box.find(at); i != std::string::npos; i = box.find(at, i + 1)) {
            size_t end = i + at.size();
            while (end < box.size() && (std::isalnum(static_cast<unsigned char>(box[end])) ||
                                        box[end] == '_' || box[end] == '.'))
                ++end;
            std::string name = box.substr(i + at.size(), end - i - at.size());
            if (!name.empty() && name.back() == '.') name.pop_back();
            out.push_back(name);
        }
        return out;
    };
    const std::string notPutBack = BrokenFileFormat(BrokenFile::kChangeNotPutBack, 3);
    const std::string whatToDo = BrokenFileFormat(BrokenFile::kChangeWhatToDo, 3);
    h.doc->language = 3;
    int pendingStep = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        ASSERT_LT(step, 100);
        restore();
        g_messages.clear();
        bool saved;
        {
            Seams seams(step);
            saved = slots->SaveInto(1, CStringUTF8("fourth"), ISaveLoad::kRoomShift, 1);
        }
        if (saved) break;
        ASSERT_EQ(g_messages.size(), 1u);
        const std::string& box = g_messages[0];
        for (const std::string& name : named(box))
            EXPECT_EQ(before.count(name), 1u) << name << " in\n" << box;
        const bool pending = plat::PathExists(h.dir.File(CFolderChange::kJournal));
        if (pending && pendingStep == 0) pendingStep = step;
        EXPECT_EQ(EndsWith(box, "\n" + notPutBack + "\n" + whatToDo), pending) << box;
        ASSERT_TRUE(RecoverFolder(CStringUTF8(h.dir.Path())));
        EXPECT_EQ(Contents(h.dir), before);
    }
    ASSERT_NE(pendingStep, 0);

    const struct {
        int32_t language;
        std::string box;
        const char* label;
    } cases[] = {
        {0,
         "A change of the save folder could not be put back, so the saves cannot be read or made "
         "until it is.\nThe drive is read-only.\nEvery save is kept as it was. Free the drive "
         "(make it writable, or free space on it) and start the game again: the start puts the "
         "change back.",
         "Unreadable until the save folder is put back"},
        {3,
         "セーブフォルダーの変更を元に戻せなかったため、元に戻るまでセーブデータのロードもセーブも"
         "できません。\nドライブが読み取り専用になっています。\nセーブデータはすべてそのまま残って"
         "います。ドライブを使える状態にして（書き込めるようにするか、空き領域を作って）から、"
         "ゲームをもう一度起動してください。起動時に変更を元に戻します。",
         "セーブフォルダーが元に戻るまで読み込めません"},
    };
    ISaveLoad load(ISaveLoad::kScreenLoad);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        restore();
        h.doc->language = c.language;
        h.doc->brokenFiles.clear();  // a new run
        Seams seams(pendingStep);
        ASSERT_FALSE(slots->SaveInto(1, CStringUTF8("fourth"), ISaveLoad::kRoomShift, 1));
        CFolderChange::FailStepForTests(0);
        g_messages.clear();
        // The load screen's opening reads the list, told once a run.
        EXPECT_FALSE(load.LoadTable());
        EXPECT_FALSE(load.LoadTable());
        EXPECT_EQ(g_messages, std::vector<std::string>{c.box});
        for (uint32_t n = 1; n <= 3; ++n) EXPECT_EQ(load.RowLabel(n).Str(), c.label) << n;
        g_messages.clear();
        bool thrown = false;
        try {
            EXPECT_FALSE(load.LoadSlot(2, false));
        } catch (tagDOCUMENT_CODE) {
            thrown = true;
        }
        EXPECT_FALSE(thrown);
        EXPECT_EQ(g_messages, std::vector<std::string>{c.box});
    }
    CFolderChange::FailUndoRenamesFromForTests(0, 0);
    ASSERT_TRUE(RecoverFolder(CStringUTF8(h.dir.Path())));
    EXPECT_EQ(Contents(h.dir), before);
    for (uint32_t n = 1; n <= 3; ++n) EXPECT_TRUE(load.SlotReadable(n)) << n;
}

// Another version's save into slot 1 with room made (the three saves each
// move down a slot, the new one goes to slot 1, the table is replaced), its
// journal unreadable, in each state it can be left at; and this build's own
// such save whose undo failed. The player does what the box says: the
// journal goes out of the folder. The start keeps every copy the change
// made: each save is listed at a slot that loads it, the flags kept across
// starts stay, one box says so, and a save after it loses no save.
TEST_F(SaveSlots, AJournalTakenAwayLosesNoSave) {
    for (int m = 1; m <= 3; ++m) {
        h.doc->variables.byteFlags[700] = static_cast<uint8_t>(m);
        ASSERT_TRUE(slots->SaveInto(1, CStringUTF8("n"), ISaveLoad::kRoomShift, 1));
    }
    FLAG_OBJECT system = SystemFile();
    system.byteFlags[1234] = 77;  // reached in an earlier run
    ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG000")), system));
    const std::map<std::string, std::string> saved = Contents(h.dir);
    const char* const kFiles[] = {"FLAG%03u", "SaveData%03u.dat", "thm%03u"};
    auto name = [](const char* f, uint32_t n) { return MakeFormattedString(f, n).Str(); };
    auto move = [this](const std::string& from, const std::string& to) {
        ASSERT_TRUE(plat::MoveFileReplace(h.dir.File(from), h.dir.File(to))) << from;
    };
    // The other version's steps: park and set aside, then put in place.
    auto phase1 = [&] {
        for (uint32_t n = 3; n >= 1; --n)
            for (const char* f : kFiles) move(name(f, n), name(f, n + 1) + ".mv");
        move("FLAG000", "FLAG000.gone");
        for (const char* f : kFiles) h.dir.Write(name(f, 1) + ".new", saved.at(name(f, 1)));
        h.dir.Write("FLAG000.new", saved.at("FLAG000"));
    };
    auto placeMoves = [&](uint32_t from) {
        for (uint32_t n = from; n <= 4; ++n)
            for (const char* f : kFiles) move(name(f, n) + ".mv", name(f, n));
    };
    auto placeNew = [&] {
        for (const char* f : kFiles) move(name(f, 1) + ".new", name(f, 1));
        move("FLAG000.new", "FLAG000");
    };
    const std::string unread = "folder-change 3\nphase 1\nswap\tFLAG002\tFLAG001\nend\n";
    const struct {
        const char* state;
        std::function<void()> leave;
        bool own = false;  // this build's journal, else one it cannot read
    } states[] = {
        {"phase 1", phase1},
        {"phase 2, half in place", [&] { phase1(), placeMoves(3); }},
        {"phase 2, all in place", [&] { phase1(), placeMoves(2), placeNew(); }},
        {"this build's save, its undo failed",
         [&] {
             CFolderChange::FailStepForTests(14);  // a step of phase 2
             CFolderChange::FailUndoRenameForTests(2);
             h.doc->variables.byteFlags[700] = 4;
             EXPECT_FALSE(slots->SaveInto(1, CStringUTF8("n"), ISaveLoad::kRoomShift, 1));
             CFolderChange::FailStepForTests(0);
             CFolderChange::FailUndoRenameForTests(0);
         },
         true},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        for (const std::string& file : plat::ListFolder(h.dir.Path()))
            plat::DeleteFile(h.dir.File(file));
        for (const auto& [file, bytes] : saved) h.dir.Write(file, bytes);
        ASSERT_TRUE(slots->LoadTable());
        s.leave();
        if (!s.own) h.dir.Write(CFolderChange::kJournal, unread);
        ASSERT_TRUE(plat::PathExists(h.dir.File(CFolderChange::kJournal)));
        plat::DeleteFile(h.dir.File(CFolderChange::kJournal));  // the player's step

        // The start.
        g_messages.clear();
        std::vector<KEPT_COPY> kept;
        ASSERT_TRUE(RecoverFolder(CStringUTF8(h.dir.Path()), &kept));
        EXPECT_FALSE(kept.empty());
        slots->RepairSystemFlagFiles(kept);
        EXPECT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(SystemFile().byteFlags[1234], 77);
        // Each save is listed where it loads, before a save and after it.
        for (const char* when : {"at the start", "after a save"}) {
            SCOPED_TRACE(when);
            ASSERT_TRUE(slots->LoadTable());
            std::set<int> listed;
            for (uint32_t n = 1; n < 100; ++n) {
                FLAG_OBJECT f;
                if (slots->GetRecord(n).used && slots->SlotReadable(n) &&
                    LoadFlagFile(CStringUTF8(h.dir.File(name("FLAG%03u", n))), f))
                    listed.insert(f.byteFlags[700]);
            }
            for (int m = 1; m <= 3; ++m) EXPECT_EQ(listed.count(m), 1u) << m;
            h.doc->variables.byteFlags[700] = 9;
            g_messages.clear();
            EXPECT_TRUE(slots->SaveInto(1, CStringUTF8("after"), ISaveLoad::kRoomShift, 1));
            EXPECT_TRUE(g_messages.empty());
        }
    }
}

// A journal this build cannot read, at a start: one box, which names where
// the journal is (the folder the saves are in) and a way out that keeps
// every save; the start script's and a quit's writes of the flags kept
// across starts say no more. A save refused meanwhile leaves every file, the
// pending change's staged copies at the save's own names too.
TEST_F(SaveSlots, AJournalThatCannotBeReadIsToldOnceAtAStart) {
    ASSERT_TRUE(slots->SaveInto(1, CStringUTF8("first"), ISaveLoad::kRoomShift, 1));
    for (const char* staged : {"FLAG000.new", "FLAG001.new", "SaveData001.dat.new", "thm001.new"})
        h.dir.Write(staged, "the other version's");
    h.dir.Write(CFolderChange::kJournal, "folder-change 3\nphase 1\nswap\tFLAG002\tFLAG001\nend\n");
    const std::string shown =
        ShownPath(h.doc->saveFolder, CStringUTF8(h.dir.File(CFolderChange::kJournal))).Str();
    const std::map<std::string, std::string> before = Contents(h.dir);
    for (int32_t language : {0, 3}) {
        SCOPED_TRACE(language);
        h.doc->language = language;
        h.doc->unwrittenFiles.clear();  // a new run
        h.doc->brokenFiles.clear();
        g_messages.clear();
        EXPECT_FALSE(RecoverFolder(CStringUTF8(h.dir.Path())));
        slots->RepairSystemFlagFiles({});           // the start's check
        CFuncFlag(*h.doc).ApplyLoaded(0, nullptr);  // the start script's merge
        h.doc->SavePersistentStateUnseen();         // a quit
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_NE(g_messages[0].find(shown), std::string::npos) << g_messages[0];
        EXPECT_EQ(Contents(h.dir), before);
        g_messages.clear();
        EXPECT_FALSE(slots->SaveInto(1, CStringUTF8("second"), ISaveLoad::kRoomShift, 1));
        EXPECT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(Contents(h.dir), before);
    }
}
