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
// store's flag buffer (its records: save_slot_record.h).
// The system flag file holds the table that counts; every slot's flag file
// holds a stale copy that is never used. So the table is copied from the
// system flag file before each use and written back after each change.
//
// Files of slot n (in the save folder): FLAG%03u, SaveData%03u.dat, thm%03u
// (a thumbnail, save_slot_record.h) and
// sel%03u, which only moves with the others. While general value 80 is 1 the
// first three have the "SP_" prefix (a second set with its own system file).
//
// Safety: a save writes its new files beside the old ones first ("<name>.new",
// the system flag file's new table among them), then moves the slots and
// puts the new files in as one CFolderChange (core/folder_change.h): a save,
// delete or clear that fails or is cut off at any point leaves, as the next
// start sees it, either every file and the table as they were or the whole
// change made. A step of the change that fails (a rename, the journal; a
// folder where a file must be replaced) puts everything back and ends the
// operation with one message ("Failed to rename the file." with the rename).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/folder_change.h"
#include "core/string.h"
#include "screens/save_slot_record.h"
#include "screens/system_parts.h"

class CDIBDC;
class CFolderChange;
class CFuncFlag;
class CSprite;
class CSpriteLayer;

// The save and load screens (CSaveDialog, CLoadDialog) build on ISaveLoad:
// a list of the slots of one series, seven rows at a time, each with its
// number, date, time, note or label and thumbnail; on the save screen a
// new-save row stands first (list index i is slot i there), on the load
// screen list index i is the series' slot i + 1. Three tabs pick the series
// on the load screen (normal, auto save, quick save). Both screens switch
// to each other, clear all saves and leave; the result is the next screen
// of the chain (2 save, 3 load, -1 back to the game). A load does not
// return (document code 3).
//
// Pictures: "saveload_p.akb" (the parts, with the language suffix after a
// language change) and "saveload_bg.akb" (the background), shared by both
// screens with their list, label, help and scroll layers; the background
// and the title plate go to the system screens' view layer, everything else
// (rows, delete controls, buttons, tabs, scroll bar, help line) to the image
// layer above it.
class ISaveLoad : public ISystemParts, public SaveSlotLayout {
public:
    // Controls: the delete control of row r is r, the row 0x600 + r.
    enum : int32_t {
        kRowGroup = 0x600,
        kSwitchSave = 0x100,
        kSwitchLoad = 0x101,
        kClearAll = 0x200,
        kBack = 0x300,
        kScrollUp = 0x400,
        kScrollDown = 0x401,
        kScrollBar = 0x402,
        kTabNormal = 0x500,
        kTabAuto = 0x501,
        kTabQuick = 0x502,
    };
    static constexpr int32_t kRows = 7;
    // Control states.
    enum : int32_t { kNormal = 0, kHovered = 1, kPressed = 2, kDisabled = 3 };
    // The confirmations the screens ask.
    enum : int32_t { kDialogLoad = 4, kDialogDelete = 7, kDialogClearAll = 8 };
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

    // mode: kScreenSave or kScreenLoad.
    explicit ISaveLoad(int32_t mode = kScreenSave);
    ~ISaveLoad() override;

    // ---- the screen ----
    // Runs the screen: its result is 2, 3 or -1 (see above).
    SCRIPT_VALUE& Run(SCRIPT_VALUE& out) override;
    void Show() override;
    void Hide() override;
    // Loads the parts sheet again under the name of the current language.
    void Reset(int32_t value) override;
    void Close() override;
    void Open() override;
    void Update() override;
    void OnUpKey() override;
    void OnDownKey() override;
    void OnLeftKey() override;
    void OnRightKey() override;
    void OnPointerInput() override;
    void OnWheel(int32_t wheel) override;
    // The common controls; the screens handle rows and delete controls.
    void OnDecide() override;
    void OnCancel() override;
    int32_t AcquireSharedParts() override;
    void ReleaseSharedParts() override;
    void LoadPictures() override;
    void ReleasePictures() override;

    // The list: entries of the shown series (on the save screen with the
    // new-save row), the slot of a list index (0 for the new-save row) and
    // whether row r shows an entry.
    int32_t EntryCount() const;
    uint32_t SlotOfIndex(int32_t index) const;
    bool RowEnabled(int32_t row) const;
    int32_t LastPosition() const { return lastPosition_; }
    bool IsScrollable() const { return lastPosition_ > 0; }
    // Moves the list to the position (kept within 0 and the last) and
    // redraws the rows, the thumb and the scroll controls.
    void ScrollTo(int32_t position);
    // The control the arrow key moves to from `from` (-1 none), as the
    // screen's neighbour table says; `from` itself to stay.
    int32_t ArrowTarget(int32_t from, uint32_t key) const;
    // The help line of a control; empty for none (kept as it was).
    CStringUTF8 HelpText(int32_t id) const;

    int32_t mode;
    int32_t hovered = -1;
    int32_t position = 0;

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
    // when the file cannot be read, is damaged or the store has no table:
    // told in `why` when it is given (a save: a file that a change of the
    // folder holds aside could not be written), else shown (a file once a
    // run).
    bool LoadTable(CStringUTF8* why = nullptr);
    // At start: the system flag file of each save set ("FLAG000" and
    // "SP_FLAG000") that reads but is damaged is kept as "<name>.bad"
    // (later ones as "<name>.bad.2", "<name>.bad.3" and on; a kept file is
    // never replaced) and made anew as one folder change: its table lists
    // each series up to its last slot whose flag file and script state read
    // whole (time from the slot's files, no note), with the save flags and
    // tail to match; everything else it kept starts afresh. One that cannot
    // be read (another process holds it, a disk error) is left as it is, and
    // saves refuse until it reads. Either is told in one message in the
    // player's language. `copies` are those the start found and kept with no
    // journal naming them (RecoverFolder): the saves of each set they belong
    // to are listed again as a damaged file's are, in the file as it is (what
    // else it holds stays), and one message names where each copy went. A
    // journal this build cannot read is told once, with the way out.
    void RepairSystemFlagFiles(const std::vector<KEPT_COPY>& copies = {});

    // Moves the four files of slot `from` (flag file, script state,
    // thumbnail, selection file) to slot `to` as one change; a file the slot
    // lacks drops the target's of that kind, a slot with no files moves
    // nothing. False when a move failed: the message is shown and nothing
    // changed.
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
    // False when it could not be written: one message tells the player
    // why, and the slots are as they were.
    bool WriteSlot(uint32_t n, const CStringUTF8& note);
    // The Stack Layer's 1920 x 1080 picture box-filtered to 192 x 108 into
    // slot n's thumbnail file. False when it could not be written.
    bool WriteThumbnail(uint32_t n);
    // Slot n's thumbnail as ThumbnailPixels gives it; false when the file
    // is missing or shorter than a thumbnail, or while a change of the save
    // folder stays pending (the file at its name may be another save's).
    bool ReadThumbnail(uint32_t n, std::vector<uint32_t>& out) const;
    // Counts the used slots of each series.
    void CountSlots();
    // Empties every record; the last-save slot and byte flags 4008 to 4010
    // become 0, here and in the system flag file. No file is deleted. False
    // when the system flag file could not take it: the message is shown and
    // the table and the flags are as they were.
    bool InitialiseSaveData();

    // The saves and loads of the story screen and the title. A save that
    // fails is told in one message (as WriteSlot) and returns false.
    bool QuickSave();
    bool AutoSave();
    // Both end by throwing document code 3, unless the slot is broken.
    void QuickLoad();
    void LoadRecordedSlot();
    // The common load steps for slot n, ending by throwing document code 3.
    // Byte flags 4008 to 4010 come from the system flag file (the slot's copy
    // knows nothing of the saves made after it), and general value 57 too
    // unless `quickLoad`. The backlog and the message window's page of the
    // play left behind are forgotten. A slot whose files do not read is not
    // loaded (CheckSlot): one message in the player's language names it,
    // nothing changes and false returns.
    bool LoadSlot(uint32_t n, bool quickLoad);
    // Reads slot n's flag file and script state: whole; damaged (a file
    // missing, or its bytes no save); unread (a file that is there could
    // not be read: `unread` names it, plat::LastError says why); or pending
    // (a change of the save folder left pending cannot be settled, so the
    // slot's files that count may wait under other names: not read,
    // plat::LastError says why).
    SlotRead ReadSlot(uint32_t n, CStringUTF8* unread = nullptr) const;
    // Whether slot n's files read whole.
    bool SlotReadable(uint32_t n) const;
    // The label slot n's row shows: on the load screen, for a slot that
    // cannot be loaded, why; else its note or its numbered name. `read`
    // takes what reading the slot found (whole on the save screen, which
    // does not read it).
    CStringUTF8 RowLabel(uint32_t n, SlotRead* read = nullptr) const;
    // Shows the message of a broken slot n.
    void ReportBrokenSlot(uint32_t n);
    // Whether slot n can be loaded; when not, one message says why, as
    // ReadSlot found it: the saves cannot be read until a change of the save
    // folder is put back (and what the player can do), the file that could
    // not be read and the system's reason, or a broken slot.
    bool CheckSlot(uint32_t n);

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

protected:
    // Draws a control in a state (the switches and tabs take the states
    // their rules give), then a frame when `present`.
    void DrawControl(int32_t id, int32_t state, bool present = true);
    // The whole page: controls, rows, thumb; then a frame.
    void DrawPage();
    // Rows, thumb and scroll controls.
    void DrawRows();
    void DrawRow(int32_t row, int32_t state);
    void DrawThumb(int32_t state);
    void WriteHelp(const CStringUTF8& text);
    // The counts changed: the last position, the thumb's picture.
    void Recount();
    // Draws the control pressed and waits for the decide inputs.
    void Press(int32_t id);
    // The numbered confirmation at depth 128: true when accepted (or
    // switched off); a dialog that cannot be made counts as a no.
    bool Confirm(int32_t number);
    // After a cancelled dialog: the control drawn normal, nothing hovered.
    void Unhover(int32_t id);
    // Drags the scroll thumb while the decide input or the button is held.
    void DragScrollBar();
    // The delete control of a row: decide path shared by both screens.
    void DeleteRow(int32_t row);
    // The whole list's redraw after the slots changed.
    void Refresh();

private:
    // Slot from's files moving to slot to, added to a change.
    void AddSlotMove(CFolderChange& change, uint32_t from, uint32_t to) const;
    // Makes a change; a failure is shown ("Failed to rename the file." with
    // the rename, or `subject`, the file of the slot it was for) and nothing
    // changed.
    bool CommitChange(CFolderChange& change, const CStringUTF8& subject);
    // What a change that failed says: the rename that failed, or, when the
    // change's own record could not be written or settled, that `subject`
    // (the file of the save that was not made, deleted or cleared) could
    // not be written.
    CStringUTF8 ChangeFailure(const CFolderChange& change, const CStringUTF8& subject) const;
    // Makes the change together with a new system flag file: the file is
    // copied beside itself, the flag library object's slot 0 is pointed at
    // the copy, `write` stores into it what the change touches, and the copy
    // is put in place with the change. False when the file cannot be read,
    // is damaged or a step fails: nothing changed, the copy removed, and
    // `why` says what went wrong (the flag library's own reports are held
    // meanwhile).
    // `subject` is what a failure of the change's own record names (the
    // system flag file when empty).
    bool CommitWithSystemFile(CFolderChange& change, CFuncFlag& flags,
                              const std::function<bool()>& write, CStringUTF8& why,
                              const CStringUTF8& subject = CStringUTF8());
    // The one message of a save that wrote nothing.
    void TellSaveFailed(const CStringUTF8& why);
    // Reads a system flag file whole into `bytes` and `out`. When it cannot,
    // `why` tells the player what happened, naming the file as they find
    // it: it could not be read (with the system's words) or it is damaged.
    // A file that is not there (nor its folder) is no failure: no save was
    // made yet. Pending: a change of the folder that could not be put back
    // holds the file that counts aside, and it cannot be put back now
    // (`why` as for a file not read).
    enum SYSTEM_FILE { kSystemRead, kSystemMissing, kSystemUnread, kSystemDamaged, kSystemPending };
    SYSTEM_FILE ReadSystemFile(const CStringUTF8& path, std::string& bytes, FLAG_OBJECT& out,
                               CStringUTF8& why) const;
    // Slot files named as the player finds them ("Save/FLAG001").
    CStringUTF8 Shown(const CStringUTF8& path) const;
    // A file that could not be written or read, with the system's words.
    CStringUTF8 NotWritten(const CStringUTF8& path) const;
    CStringUTF8 NotRead(const CStringUTF8& path) const;
    // While a change of the save folder cannot be put back (`error` says
    // why): that the saves cannot be read or made until it is, why (when
    // `withReason`: a box that has not said it yet) and what the player can
    // do. A journal this build cannot read (kErrorChangeUnread) says what to
    // do in its own words: then nothing is added to a box that gave them.
    CStringUTF8 NotPutBack(uint32_t error, bool withReason) const;
    // The start's repair of one set's system flag file, in its steps:
    // whether it is damaged (one that cannot be read is told and left as
    // it is), the new file made from the slots on disk, and the new file
    // put in place of the damaged one, which is kept under its own name, and told.
    bool RepairSystemFlagFile(bool special);
    bool SystemFileDamaged(const CStringUTF8& path, bool special);
    FLAG_OBJECT SystemFileFromSlots(bool special) const;
    bool ReplaceSystemFile(const CStringUTF8& path, const FLAG_OBJECT& fresh, bool special);
    void ListSavesAgain(bool special);
    void TellCopiesKept(const std::vector<KEPT_COPY>& copies);
    void TellChangeUnread();
    // Which saves refuse while a set's system flag file cannot be read, or
    // (damaged) while a damaged one could not be made anew.
    CStringUTF8 RefusedSaves(bool special, bool damaged = false) const;
    // The slots that move one up to make room, in the order they move.
    std::vector<uint32_t> RoomMoves(ROOM room, uint32_t arg) const;
    // The room's files and records; false (nothing moved) on a failure.
    bool MakeRoom(ROOM room, uint32_t arg);
    bool WriteThumbnailTo(const CStringUTF8& path);
    uint8_t* Table() const;

    // Gives this screen's hold on the screens' own pictures back.
    void DropScreenParts();

    std::unique_ptr<CDIBDC> thumbnail_;
    bool holdsParts_ = false;
    int32_t lastPosition_ = 0;
    int32_t thumbHeight_ = 712;
};
