// The save screen run through its controls: a new save with a typed note,
// a second one, an overwrite, a deletion and clearing all, with the slot
// files and the system flag file's table checked on disk after each.
#include "screens/save_dialog.h"

#include <cstring>
#include <functional>
#include <utility>

#include "screens/load_dialog.h"

#include "platform/input_inject.h"
#include "render/layer.h"
#include "render/sprite_layer.h"
#include "screens/system_parts.h"
#include "tests/screens/save_load_fixture.h"

namespace {

using Notes = std::vector<std::u16string>;

TEST_F(SaveLoadScreen, SaveOverwriteDeleteAndClearAllOnDisk) {
    CSaveDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    std::vector<std::function<void()>> checks;
    Notes afterNew, afterSecond, afterOverwrite, afterDelete, afterClear;
    bool files1 = false, files2 = false, noFiles3 = false, moved = false;

    // A new save, with "メモ" typed as the note.
    ClickDesign(kRowX, RowY(0), 500);
    h.At(1000, [] { plat::InjectText("メモ"); });
    ClickDesign(kNoteDecideX, kNoteDecideY, 1200);
    h.At(1700, [&] {
        afterNew = NotesOf(1);
        files1 = Exists("FLAG001") && Exists("SaveData001.dat") && Exists("thm001");
    });
    // A second new save without a note: the first moves to slot 2.
    ClickDesign(kRowX, RowY(0), 1800);
    ClickDesign(kNoteDecideX, kNoteDecideY, 2400);
    h.At(2900, [&] {
        afterSecond = NotesOf(1);
        files2 = Exists("FLAG002") && Exists("thm002");
    });
    // Overwriting slot 2 (the third row) moves slot 1 to 2 and writes 1; the
    // editor starts with the slot's note.
    ClickDesign(kRowX, RowY(2), 3000);
    ClickDesign(kNoteDecideX, kNoteDecideY, 3600);
    h.At(4100, [&] {
        afterOverwrite = NotesOf(1);
        noFiles3 = !Exists("FLAG003");
    });
    // Deleting slot 1 (the second row's delete control), confirmed.
    ClickDesign(kDeleteX, RowY(1), 4200);
    ClickDesign(kYesX, kYesY, 4800);
    h.At(5300, [&] {
        afterDelete = NotesOf(1);
        moved = Exists("FLAG001") && !Exists("FLAG002");
    });
    // Clearing all, confirmed; then back to the game.
    ClickDesign(kClearX, kClearY, 5400);
    ClickDesign(kYesX, kYesY, 6000);
    h.At(6500, [&] { afterClear = NotesOf(1); });
    ClickDesign(kBackX, kBackY, 6600);

    EXPECT_EQ(h.Run(screen).integer, -1);
    EXPECT_EQ(afterNew, (Notes{u"メモ"}));
    EXPECT_TRUE(files1);
    EXPECT_EQ(afterSecond, (Notes{u"", u"メモ"}));
    EXPECT_TRUE(files2);
    EXPECT_EQ(afterOverwrite, (Notes{u"メモ", u""}));
    EXPECT_TRUE(noFiles3);
    EXPECT_EQ(afterDelete, (Notes{u""}));
    EXPECT_TRUE(moved);
    EXPECT_TRUE(afterClear.empty());
    EXPECT_EQ(h.doc->variables.byteFlags[4008], 0);
}

// The screen reads its background into the picture it builds and keeps no
// copy of it: while it is open the background shows, and the shared
// background copy and the off-screen twins hold no memory (they read
// cleared).
TEST_F(SaveLoadScreen, TheBackgroundIsReadIntoThePictureAndNoCopyStays) {
    // The save screen, calling `opened` at its first pass.
    struct Screen : CSaveDialog {
        std::function<void()> opened;
        void Update() override {
            if (opened) std::exchange(opened, nullptr)();
            CSaveDialog::Update();
        }
    } screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    auto blank = [](CSpriteLayer* sprite) {
        ILayer* layer = sprite != nullptr ? sprite->GetLayer() : nullptr;
        if (layer == nullptr || layer->GetBits() == nullptr) return false;
        for (int32_t y = 0; y < layer->GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(layer->GetPixelPtr(0, y));
            for (int32_t x = 0; x < layer->GetWidth(); ++x)
                if (row[x] != 0) return false;
        }
        return true;
    };
    uint32_t corner = 0, helpBand = 0;
    bool copyBlank = false, twinsBlank = false;
    // Looked at once the screen is open and its fade-in has run (it takes
    // the time it really takes).
    screen.opened = [&] {
        h.At(h.now + 1000, [&] {
            // The shown picture, read from its layer: the shared layers
            // outlive the harness of an earlier test, whose display list
            // they stay in.
            ILayer* view = ISystemParts::ViewLayer();
            std::memcpy(&corner, view->GetPixelPtr(5, 1070), 4);
            std::memcpy(&helpBand, view->GetPixelPtr(172, 1056), 4);
            copyBlank = blank(ISystemParts::BackgroundCopy());
            twinsBlank = blank(ISystemParts::MaskLayer()) && blank(ISystemParts::MaskImageLayer());
        });
        ClickDesign(kBackX, kBackY, h.now + 1100);
    };
    EXPECT_EQ(h.Run(screen).integer, -1);
    EXPECT_EQ(corner & 0xFFFFFF, SaveLoadSheetColours::kBackground & 0xFFFFFF);
    EXPECT_EQ(helpBand & 0xFFFFFF, 0x3A4A66u);  // the help band's border
    EXPECT_TRUE(copyBlank);
    EXPECT_TRUE(twinsBlank);
}

TEST_F(SaveLoadScreen, ACancelledNoteOrConfirmationChangesNothing) {
    CSaveDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    PutSlot(screen, 1, u"一番");
    SaveTable(screen);
    Notes afterNote, afterDelete;
    // The note editor cancelled (its second button), then the deletion.
    ClickDesign(kRowX, RowY(1), 500);
    ClickDesign(1111, kNoteDecideY, 1100);
    h.At(1600, [&] { afterNote = NotesOf(1); });
    ClickDesign(kDeleteX, RowY(1), 1700);
    ClickDesign(1111, kYesY, 2300);
    h.At(2800, [&] { afterDelete = NotesOf(1); });
    h.KeyDown(plat::VK_ESCAPE, 2900);
    h.KeyUp(plat::VK_ESCAPE, 2950);
    EXPECT_EQ(h.Run(screen).integer, -1);
    EXPECT_EQ(afterNote, (Notes{u"一番"}));
    EXPECT_EQ(afterDelete, (Notes{u"一番"}));
    EXPECT_TRUE(Exists("FLAG001"));
}

TEST_F(SaveLoadScreen, TheSwitchesLeadToTheOtherScreen) {
    CSaveDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    // The load switch needs a save.
    PutSlot(screen, 1, u"");
    h.doc->variables.byteFlags[4008] = 1;
    SaveTable(screen);
    ClickDesign(1729, 608, 500);
    EXPECT_EQ(h.Run(screen).integer, 3);
    EXPECT_EQ(screen.keepView, 1);

    // The load screen cross-fades over the save screen's picture: its
    // auto-save tab, which the save screen has not, comes on screen.
    CLoadDialog load;
    ASSERT_EQ(load.AcquireSharedParts(), 1);
    std::vector<uint32_t> frame;
    h.At(h.now + 600, [&] { frame = h.Frame(); });
    h.KeyDown(plat::VK_ESCAPE, h.now + 700);
    h.KeyUp(plat::VK_ESCAPE, h.now + 750);
    EXPECT_EQ(h.Run(load).integer, -1);
    ASSERT_FALSE(frame.empty());
    EXPECT_NE(h.Pixel(frame, 555, 54) & 0xFFFFFF, SaveLoadSheetColours::kBackground & 0xFFFFFF);
}

}  // namespace
