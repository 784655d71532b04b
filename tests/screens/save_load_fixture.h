// The save and load screens on the real document with their generated
// pictures, over a temporary save folder: slots made on disk, the slot
// table read back from the system flag file, window pixels of the controls.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/view.h"
#include "core/config.h"
#include "platform/file.h"
#include "screens/save_load.h"
#include "script/flag.h"
#include "script/value_table.h"
#include "tests/tools/dialog_sheet.h"
#include "tests/tools/saveload_sheet.h"
#include "tests/ui/screen_harness.h"

class SaveLoadScreen : public ::testing::Test {
protected:
    void SetUp() override {
        DialogSheetSource source = ParseDialogSheetSource(
            "row 0 ここにセーブしますか？\nrow 1 このデータをロードしますか？\n"
            "row 4 このセーブデータを削除しますか？\nrow 5 上書きしてもよろしいですか？\n"
            "row 6 すべてのセーブデータを初期化しますか？\nyes はい\nno いいえ\n"
            "check 次回から表示しない\nclear クリア\n");
        h.AddLayer("DIALOG_P.AKB", BuildDialogSheet(source));
        h.AddLayer("SAVELOAD_P.AKB", BuildSaveLoadSheet());
        h.AddLayer("SAVELOAD_BG.AKB", BuildSaveLoadBackground());
        h.Start();
        h.doc->mainWindow = CVelmorView::GetInstance();
        h.ShapeSaveStore(h.dir.Path());
        // Saving is allowed in the running game.
        h.doc->variables.SetSystemFlagBits(kSysFlagTitleAllowed);
        h.limit = 15000;
    }

    // Slot n holds a save (the live store's flag file, an empty script
    // state) with the note and a thumbnail of one colour (none: no file;
    // short: one byte too few), written to the table of the system flag file
    // through the screen's own table.
    void PutSlot(ISaveLoad& s, uint32_t n, const std::u16string& note, uint32_t colour = 0,
                 bool shortThumbnail = false) {
        ASSERT_TRUE(SaveFlagFile(MakeFormattedString("%sFLAG%03u", h.dir.Path().c_str(), n),
                                 h.doc->variables));
        h.dir.Write(MakeFormattedString("SaveData%03u.dat", n).Str(), VALUE_TABLE().Serialize());
        if (colour != 0 || shortThumbnail) {
            std::string pixels;
            for (int i = 0; i < 192 * 108; ++i)
                for (int b = 0; b < 4; ++b) pixels += static_cast<char>((colour >> (8 * b)) & 0xFF);
            if (shortThumbnail) pixels.pop_back();
            h.dir.Write(MakeFormattedString("thm%03u", n).Str(), pixels);
        }
        SAVE_SLOT_INFO info;
        info.used = 1;
        info.year = 2026;
        info.month = 12;
        info.day = 13;
        info.hour = 4;
        info.minute = 5;
        info.second = 6;
        info.note = note;
        s.SetRecord(n, info);
    }
    // Writes the live table into the system flag file.
    void SaveTable(ISaveLoad& s) {
        ASSERT_TRUE(s.HasTable());
        FLAG_OBJECT system = h.doc->variables;
        ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG000")), system));
    }
    // The notes of slots first.. of the system flag file's table, up to the
    // first unused one.
    std::vector<std::u16string> NotesOf(uint32_t first) {
        std::vector<std::u16string> out;
        FLAG_OBJECT system;
        if (!LoadFlagFile(CStringUTF8(h.dir.File("FLAG000")), system)) return out;
        for (uint32_t n = first; n < first + 100; ++n) {
            const SAVE_SLOT_INFO info = ReadSlotRecord(system.flagBuffer.data() + n * 67);
            if (!info.used) break;
            out.push_back(info.note);
        }
        return out;
    }
    bool Exists(const std::string& name) { return plat::PathExists(h.dir.File(name)); }
    // Runs the screen, left by Escape, and gives the frame it showed at
    // 600 ms (empty when none was taken).
    std::vector<uint32_t> FrameShown(ISaveLoad& s) {
        std::vector<uint32_t> frame;
        h.At(600, [&] { frame = h.Frame(); });
        h.KeyDown(plat::VK_ESCAPE, 700);
        h.KeyUp(plat::VK_ESCAPE, 750);
        EXPECT_EQ(h.Run(s).integer, -1);
        return frame;
    }
    // Window pixels (the design screen at half size).
    void ClickDesign(int32_t x, int32_t y, uint32_t time) {
        h.MouseMove(x / 2, y / 2, time);
        h.Click(x / 2, y / 2, time + 40);
    }
    static int32_t RowY(int32_t r) { return 170 + 125 * r; }
    static constexpr int32_t kRowX = 729, kDeleteX = 1375;
    static constexpr int32_t kBackX = 1729, kBackY = 941, kClearX = 1729, kClearY = 807;
    // The note editor's and the dialogs' first buttons, design pixels.
    static constexpr int32_t kNoteDecideX = 809, kNoteDecideY = 589;
    static constexpr int32_t kYesX = 809, kYesY = 562;

    ScreenHarness h;
};
