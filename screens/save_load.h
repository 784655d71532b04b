// The save slots and what is done with them: numbering, the slot table, the
// files of a slot, writing, shifting, moving, deleting and clearing slots,
// and the saves and loads other screens ask for without opening the save or
// load screen (quick save, auto save, quick load, continue).
//
// Numbers: 0 is the system flag file (never shown); 1-100 the normal series,
// 101-200 the auto saves, 201-300 the quick saves. The used slots of a series
// form an unbroken run from its first slot, newest first.
//
// The slot table is the first kSaveSlotTableSize bytes of the variable
// store's flag buffer: 301 records of 67 bytes (used byte; year, month, day,
// hour, minute, second as little-endian u16; a 54-byte UTF-16LE note ending
// in a 0 unit), then the last-save slot (u16) and the continue slot (u16).
// The system flag file holds the table that counts; every slot's flag file
// holds a stale copy that is never used. So the table is copied from the
// system flag file before each use and written back after each change.
//
// Files of slot n (in the save folder): FLAG%03u, SaveData%03u.dat, thm%03u
// (a 192 x 108 picture, 4 bytes a pixel, rows bottom-up, no header) and
// sel%03u, which only moves with the others. While general value 80 is 1 the
// first three have the "SP_" prefix (a second set with its own system file).
//
// Safety: a save writes its new files beside the old ones first ("<name>.new",
// each complete before it is renamed) and moves slots only once they all
// exist, so a save that fails or is cut off half way leaves every older save
// and the table as they were. Moving a slot that fails puts back what was
// moved and ends the operation with "Failed to rename the file.".
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/string.h"
#include "ui/select.h"

class CDIBDC;

// One record of the slot table, as read from or written to the table.
struct SAVE_SLOT_INFO {
    uint8_t used = 0;
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::u16string note;  // at most kNoteUnits units
};

class ISaveLoad : public ISelect {
public:
    static constexpr uint32_t kSlotCount = 301;
    static constexpr uint32_t kRecordSize = 67;
    static constexpr uint32_t kNoteBytes = 54;
    static constexpr uint32_t kNoteUnits = 26;  // text units; the 27th is the ending 0
    static constexpr uint32_t kTailOffset = kSlotCount * kRecordSize;  // 20167
    static constexpr uint32_t kSeriesLength = 100;
    static constexpr uint32_t kAutoFirst = 101;
    static constexpr uint32_t kQuickFirst = 201;
    static constexpr int32_t kThumbnailWidth = 192;
    static constexpr int32_t kThumbnailHeight = 108;
    static constexpr uint32_t kThumbnailBytes = 192 * 108 * 4;  // 82,944
    // Byte flags and values the saves keep up to date.
    enum : uint32_t {
        kFlagSaveExists = 4008,
        kFlagQuickSaveExists = 4009,
        kFlagContinue = 4010,
        kWordFlagCopied = 8,
        kValueRestoredOnLoad = 57,
    };
    // The series shown on the screen.
    enum : int32_t { kSeriesNormal = 0, kSeriesAuto = 1, kSeriesQuick = 2 };

    ISaveLoad();
    ~ISaveLoad() override;

    // Paths of slot n's files, with the "SP_" prefix while it is chosen.
    CStringUTF8 FlagFilePath(uint32_t slot) const;
    CStringUTF8 SaveDataPath(uint32_t slot) const;
    CStringUTF8 ThumbnailPath(uint32_t slot) const;
    CStringUTF8 SelectFilePath(uint32_t slot) const;

    // The live table. False (nothing changed) when the flag buffer is too
    // short to hold it.
    bool HasTable() const;
    SAVE_SLOT_INFO GetRecord(uint32_t slot) const;
    void SetRecord(uint32_t slot, const SAVE_SLOT_INFO& info);
    uint16_t GetLastSaveSlot() const;
    uint16_t GetContinueSlot() const;
    // Copies the table from the system flag file into the live store; false
    // when the file cannot be read (reported) or the store has no table.
    bool LoadTable();

    // Moves the four files of slot `from` to slot `to`, each only when it
    // exists (flag file, script state, thumbnail, selection file). False when
    // a move failed: the message is shown and the files already moved go back.
    bool RenameSlotFiles(uint32_t from, uint32_t to);
    // Makes room at the first slot of a series (1, 101 or 201): every slot
    // moves one number up and the last one of the series is dropped. The
    // table is not written. False (nothing moved) when a move failed.
    bool ShiftSlots(uint32_t first);
    // Makes room at slot 1 by dropping normal slot k (1 moves nothing). The
    // table is not written. False (nothing moved) when a move failed.
    bool MoveSlotToTop(uint32_t k);
    // Removes slot n from the shown series; the later ones move down and the
    // table is written. False (nothing changed) when a move failed.
    bool DeleteSlot(uint32_t n);
    // Writes a save into slot n with the note (cut to 26 units): the
    // record, the tail, the slot's three files and the system flag file.
    // False when it could not be written (reported; the slot as it was).
    bool WriteSlot(uint32_t n, const CStringUTF8& note);
    // The Stack Layer's 1920 x 1080 picture box-filtered to 192 x 108 into
    // slot n's thumbnail file. False when it could not be written.
    bool WriteThumbnail(uint32_t n);
    // Slot n's thumbnail pixels (bottom-up rows); false when the file is
    // missing or shorter than a thumbnail.
    bool ReadThumbnail(uint32_t n, std::vector<uint8_t>& out) const;
    // Counts the used slots of each series.
    void CountSlots();
    // Empties every record; the last-save slot and byte flags 4008 to 4010
    // become 0, here and in the system flag file. No file is deleted.
    void InitialiseSaveData();

    // The saves and loads of the story screen and the title.
    bool QuickSave();
    bool AutoSave();
    // Both end by throwing document code 3.
    [[noreturn]] void QuickLoad();
    [[noreturn]] void LoadRecordedSlot();
    // The common load steps for slot n; `restoreQuickFlag` restores byte
    // flag 4009 from the system flag file, else general value 57.
    [[noreturn]] void LoadSlot(uint32_t n, bool restoreQuickFlag);

    // A save into slot n after room is made for it (ShiftSlots or
    // MoveSlotToTop with its argument, or none): the new files are written
    // first, then the room is made and they are moved in. The save screen's
    // new save is SaveInto(1, note, kRoomShift, 1), its overwrite of slot k
    // SaveInto(1, note, kRoomTop, k).
    enum ROOM { kRoomNone, kRoomShift, kRoomTop };
    bool SaveInto(uint32_t n, const CStringUTF8& note, ROOM room, uint32_t roomArg);

    uint32_t currentSlot = 0;
    int32_t shownSeries = kSeriesNormal;
    int32_t slotCounts[3] = {0, 0, 0};

private:
    struct MOVED_FILE {
        CStringUTF8 from, to;
    };
    // One file, or one slot's files, moved; each move made is added to
    // `done`. A failed move shows the message.
    bool MoveFile(const CStringUTF8& from, const CStringUTF8& to, std::vector<MOVED_FILE>& done);
    bool MoveSlot(uint32_t from, uint32_t to, std::vector<MOVED_FILE>& done);
    // Moves a series of slots (from[i] to from[i] + step, in order); on a
    // failure every move in `done` goes back.
    bool MoveSlots(const std::vector<uint32_t>& from, int32_t step, std::vector<MOVED_FILE>& done);
    // Puts moved files back, newest move first.
    void Unmove(std::vector<MOVED_FILE>& done);
    // The operation succeeded: the files kept aside go.
    void FinishMoves(std::vector<MOVED_FILE>& done);
    // The slots that move one up to make room, in the order they move.
    std::vector<uint32_t> RoomMoves(ROOM room, uint32_t arg) const;
    // The room's files and records; false (nothing moved) on a failure.
    bool MakeRoom(ROOM room, uint32_t arg);
    bool WriteThumbnailTo(const CStringUTF8& path);
    uint8_t* Table() const;

    std::unique_ptr<CDIBDC> thumbnail_;
};
