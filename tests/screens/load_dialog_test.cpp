// The load screen: rows with their thumbnails (a missing or short file shows
// none), the tabs, deleting (never on the auto-save tab), the list position
// after a deletion, the empty screen, loading, and where the arrow keys go.
#include "screens/load_dialog.h"

#include "screens/save_dialog.h"

#include "script/document_code.h"
#include "tests/screens/save_load_fixture.h"

namespace {

using Notes = std::vector<std::u16string>;

// The thumbnail of row r on the design screen: its centre.
int32_t ThumbX() {
    return 1 + 27 + 96;
}
int32_t ThumbY(int32_t r) {
    return 109 + 125 * r + 7 + 54;
}

TEST_F(SaveLoadScreen, RowsShowTheirThumbnailOrNoneForAMissingOrShortFile) {
    CLoadDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    PutSlot(screen, 1, u"赤", 0x00FF0000);
    PutSlot(screen, 2, u"短い", 0, true);
    PutSlot(screen, 3, u"無し");
    SaveTable(screen);
    const std::vector<uint32_t> frame = FrameShown(screen);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(h.Pixel(frame, ThumbX(), ThumbY(0)) & 0xFFFFFF, 0xFF0000u);
    // The short file after a drawn one: not the picture before it.
    for (int32_t r : {1, 2})
        EXPECT_EQ(h.Pixel(frame, ThumbX(), ThumbY(r)) & 0xFFFFFF,
                  SaveLoadSheetColours::kThumbFrame & 0xFFFFFF)
            << r;
}

// An English note in its row: under the label's 40 rows each letter with a
// tail (y, p, q, j, g) shows it, over the row's plain background.
TEST_F(SaveLoadScreen, AnEnglishNoteKeepsTheTailsOfItsLettersInItsRow) {
    // The system screens' font is made anew, in the face of English.
    ISystemParts drain;
    while (ISystemParts::SharedCount() > 0) drain.ReleaseSharedParts();
    h.doc->language = 0;
    CLoadDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    PutSlot(screen, 1, u"Gypsy quay jig");
    SaveTable(screen);
    const std::vector<uint32_t> frame = FrameShown(screen);
    ASSERT_FALSE(frame.empty());
    // Row 0's label on the design screen, its 38-pixel glyphs 19 apart.
    constexpr int32_t kLeft = 1 + 244, kUnder = 109 + 68 + 40, kHalf = 19;
    const int32_t emptyX = kLeft + 1000;
    for (int column : {1, 2, 4, 6, 9, 11, 13}) {
        int ink = 0;
        for (int32_t y = kUnder; y < kUnder + 8; ++y)
            for (int32_t x = kLeft + column * kHalf; x < kLeft + (column + 1) * kHalf; ++x)
                ink += h.Pixel(frame, x, y) != h.Pixel(frame, emptyX, y);
        EXPECT_GT(ink, 3) << column;
    }
}

TEST_F(SaveLoadScreen, AutoSavesCannotBeDeletedQuickSavesCan) {
    CLoadDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    PutSlot(screen, 101, u"");
    PutSlot(screen, 102, u"");
    PutSlot(screen, 201, u"");
    SaveTable(screen);
    SetConfigDialogEnable(ISaveLoad::kDialogDelete, 0);
    int32_t autoCount = 0;
    // The auto-save tab, its first delete control; then the quick-save tab's.
    ClickDesign(555, 54, 500);
    ClickDesign(kDeleteX, RowY(0), 900);
    h.At(1300, [&] { autoCount = screen.slotCounts[ISaveLoad::kSeriesAuto]; });
    ClickDesign(867, 54, 1400);
    ClickDesign(kDeleteX, RowY(0), 1800);
    h.KeyDown(plat::VK_ESCAPE, 2300);
    h.KeyUp(plat::VK_ESCAPE, 2350);
    EXPECT_EQ(h.Run(screen).integer, -1);
    EXPECT_EQ(autoCount, 2);
    EXPECT_EQ(NotesOf(101).size(), 2u);
    EXPECT_TRUE(NotesOf(201).empty());
}

TEST_F(SaveLoadScreen, ADeletionAtTheEndOfAScrolledListKeepsThePositionInTheList) {
    CLoadDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    for (uint32_t n = 1; n <= 9; ++n) PutSlot(screen, n, u"");
    SaveTable(screen);
    SetConfigDialogEnable(ISaveLoad::kDialogDelete, 0);
    int32_t scrolled = -1, after = -1, last = -1;
    // Down twice to the last position (2), the wheel once more changes
    // nothing; then the bottom row's save goes.
    ClickDesign(1532, 977, 500);
    ClickDesign(1532, 977, 700);
    h.Wheel(-1, 900);
    h.At(1000, [&] { scrolled = screen.position; });
    ClickDesign(kDeleteX, RowY(6), 1100);
    h.At(1600, [&] {
        after = screen.position;
        last = screen.LastPosition();
    });
    h.KeyDown(plat::VK_ESCAPE, 1700);
    h.KeyUp(plat::VK_ESCAPE, 1750);
    EXPECT_EQ(h.Run(screen).integer, -1);
    EXPECT_EQ(scrolled, 2);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(NotesOf(1).size(), 8u);
}

TEST_F(SaveLoadScreen, WithNoSaveNothingIsEnabled) {
    CLoadDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    h.KeyDown(plat::VK_ESCAPE, 500);
    h.KeyUp(plat::VK_ESCAPE, 550);
    EXPECT_EQ(h.Run(screen).integer, -1);
    EXPECT_EQ(screen.EntryCount(), 0);
    EXPECT_FALSE(screen.IsScrollable());
    for (int32_t r = 0; r < ISaveLoad::kRows; ++r) EXPECT_FALSE(screen.RowEnabled(r));
}

TEST_F(SaveLoadScreen, ALoadedRowEndsTheScreenWithTheRestoreCode) {
    CLoadDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    PutSlot(screen, 1, u"");
    SaveTable(screen);
    // The slot's own files: the flag file and an empty script state.
    ASSERT_TRUE(SaveFlagFile(CStringUTF8(h.dir.File("FLAG001")), h.doc->variables));
    SetConfigDialogEnable(ISaveLoad::kDialogLoad, 0);
    ClickDesign(kRowX, RowY(0), 500);
    bool restored = false;
    try {
        h.Run(screen);
    } catch (tagDOCUMENT_CODE code) {
        restored = code == kDocRestore;
    }
    EXPECT_TRUE(restored);
}

std::vector<std::string> g_shown;

TEST_F(SaveLoadScreen, ABrokenRowIsMarkedAndChoosingItKeepsTheScreen) {
    CLoadDialog screen;
    ASSERT_EQ(screen.AcquireSharedParts(), 1);
    PutSlot(screen, 1, u"赤", 0x00FF0000);
    SaveTable(screen);
    h.dir.Write("SaveData001.dat", "cut");
    h.doc->language = 0;
    g_shown.clear();
    SetMessageBoxRoute([](uint32_t, const CStringUTF8& text) {
        // The harness has no sound effect channels; the screen's sounds say so.
        if (text.Str().find("Sound effect channel") == std::string::npos)
            g_shown.push_back(text.Str());
        return 0;
    });
    std::vector<uint32_t> frame;
    h.At(400, [&] { frame = h.Frame(); });
    ClickDesign(kRowX, RowY(0), 500);
    h.KeyDown(plat::VK_ESCAPE, 1500);
    h.KeyUp(plat::VK_ESCAPE, 1550);
    bool thrown = false;
    try {
        EXPECT_EQ(h.Run(screen).integer, -1);
    } catch (tagDOCUMENT_CODE) {
        thrown = true;
    }
    SetMessageBoxRoute(nullptr);
    EXPECT_FALSE(thrown);
    EXPECT_EQ(g_shown, std::vector<std::string>{"Save 1 cannot be loaded: its files are damaged."});
    // Its picture is not offered.
    ASSERT_FALSE(frame.empty());
    EXPECT_NE(h.Pixel(frame, ThumbX(), ThumbY(0)) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(SaveLoadScreen, ArrowKeysFollowTheNeighbourTable) {
    CLoadDialog load;
    struct Case {
        int32_t counts;  // used slots of the shown (normal) series
        int32_t from;
        uint32_t key;
        int32_t to;
    };
    constexpr uint32_t U = ISelect::kKeyUp, D = ISelect::kKeyDown, L = ISelect::kKeyLeft,
                       R = ISelect::kKeyRight;
    constexpr int32_t kRow = ISaveLoad::kRowGroup;
    const Case cases[] = {
        {3, -1, L, ISaveLoad::kTabNormal},
        {3, 0, U, ISaveLoad::kTabNormal},
        {3, 1, U, 0},
        {3, 1, D, 2},
        {3, 2, D, 2},  // row 3 is not enabled
        {3, 2, L, kRow + 2},
        {3, 2, R, ISaveLoad::kScrollUp},
        {7, 5, R, ISaveLoad::kScrollDown},
        {3, 4, R, ISaveLoad::kTabNormal},  // a disabled row's control
        {3, kRow + 1, L, kRow + 1},
        {3, kRow + 1, R, 1},
        {3, kRow, U, ISaveLoad::kTabNormal},
        {3, ISaveLoad::kTabNormal, D, kRow},
        {0, ISaveLoad::kTabNormal, D, ISaveLoad::kTabNormal},
        {3, ISaveLoad::kTabAuto, L, ISaveLoad::kTabNormal},
        {3, ISaveLoad::kTabQuick, R, ISaveLoad::kScrollUp},
        {3, ISaveLoad::kScrollUp, L, 0},
        {0, ISaveLoad::kScrollUp, L, ISaveLoad::kTabQuick},
        {3, ISaveLoad::kScrollUp, R, ISaveLoad::kSwitchSave},
        {3, ISaveLoad::kScrollDown, L, 2},
        {7, ISaveLoad::kScrollBar, L, 4},
        {0, ISaveLoad::kScrollBar, L, ISaveLoad::kTabQuick},
        {3, ISaveLoad::kScrollBar, R, ISaveLoad::kBack},
        {3, ISaveLoad::kSwitchLoad, D, ISaveLoad::kClearAll},
        {3, ISaveLoad::kClearAll, L, ISaveLoad::kScrollDown},
        {3, ISaveLoad::kBack, U, ISaveLoad::kClearAll},
        {3, ISaveLoad::kBack, R, ISaveLoad::kBack},
    };
    for (const Case& c : cases) {
        load.slotCounts[ISaveLoad::kSeriesNormal] = c.counts;
        EXPECT_EQ(load.ArrowTarget(c.from, c.key), c.to)
            << c.counts << " " << c.from << " " << c.key;
    }
    // The save screen: its row 0 goes right to scrolling, its tab right too.
    CSaveDialog save;
    save.slotCounts[ISaveLoad::kSeriesNormal] = 2;
    EXPECT_EQ(save.ArrowTarget(kRow, R), ISaveLoad::kScrollUp);
    EXPECT_EQ(save.ArrowTarget(ISaveLoad::kTabNormal, R), ISaveLoad::kScrollUp);
    EXPECT_EQ(save.ArrowTarget(ISaveLoad::kScrollUp, L), 0);
}

}  // namespace
