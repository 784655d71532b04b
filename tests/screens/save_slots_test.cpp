// Save slots: numbering, the table, moving, deleting and writing slots, and
// the quick, auto and recorded saves and loads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script/document_code.h"
#include "script/log_buffer.h"
#include "script/script_manager.h"
#include "tests/screens/save_slots_fixture.h"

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
