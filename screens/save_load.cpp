#include "screens/save_load.h"

#include <cstring>
#include <utility>

#include "app/document.h"
#include "core/config.h"
#include "core/file.h"
#include "core/folder_change.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "render/device_context.h"
#include "render/dib.h"
#include "script/document_code.h"
#include "script/lib/func_flag.h"
#include "script/lib/func_save.h"
#include "script/lib/save_path.h"
#include "script/flag.h"
#include "script/value_table.h"

namespace {

// The suffix of a new file while it is written beside the one it replaces.
const char kStagedSuffix[] = ".new";

// The file name of a path in the save folder.
std::string FileName(const CStringUTF8& path) {
    const std::string& s = path.Str();
    const size_t slash = s.find_last_of("/\\");
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Slot n's first and last numbers of its series; 0 for the system file.
uint32_t SeriesLast(int32_t series) {
    switch (series) {
        case ISaveLoad::kSeriesAuto:
            return 200;
        case ISaveLoad::kSeriesQuick:
            return 300;
        default:
            return 100;
    }
}

void RemoveFile(const CStringUTF8& path) {
    if (plat::PathExists(path.Str())) plat::DeleteFile(path.Str());
}

}  // namespace

CStringUTF8 ISaveLoad::FlagFilePath(uint32_t slot) const {
    return BuildFlagFilePath(*document_, slot);
}

CStringUTF8 ISaveLoad::SaveDataPath(uint32_t slot) const {
    return BuildSaveDataPath(*document_, slot);
}

CStringUTF8 ISaveLoad::ThumbnailPath(uint32_t slot) const {
    return BuildThumbnailPath(*document_, slot);
}

CStringUTF8 ISaveLoad::SelectFilePath(uint32_t slot) const {
    return MakeFormattedString("%ssel%03u", document_->saveFolder.c_str(), slot);
}

// ---- the table ----------------------------------------------------------------------------

uint8_t* ISaveLoad::Table() const {
    std::vector<uint8_t>& buffer = variables_->flagBuffer;
    return buffer.size() >= kSaveSlotTableSize ? buffer.data() : nullptr;
}

bool ISaveLoad::HasTable() const {
    return Table() != nullptr;
}

SAVE_SLOT_INFO ISaveLoad::GetRecord(uint32_t slot) const {
    const uint8_t* table = Table();
    if (table == nullptr || slot >= kSlotCount) return SAVE_SLOT_INFO{};
    return ReadSlotRecord(table + slot * kRecordSize);
}

void ISaveLoad::SetRecord(uint32_t slot, const SAVE_SLOT_INFO& info) {
    uint8_t* table = Table();
    if (table == nullptr || slot >= kSlotCount) return;
    WriteSlotRecord(table + slot * kRecordSize, info);
}

uint16_t ISaveLoad::GetLastSaveSlot() const {
    const uint8_t* table = Table();
    return table ? ReadSlotTableU16(table + kTailOffset) : 0;
}

uint16_t ISaveLoad::GetContinueSlot() const {
    const uint8_t* table = Table();
    return table ? ReadSlotTableU16(table + kTailOffset + 2) : 0;
}

bool ISaveLoad::LoadTable() {
    uint8_t* table = Table();
    if (table == nullptr) {
        ShowMessageBox(0, MakeFormattedString("The flag buffer (%zu bytes) cannot hold the "
                                              "save-slot table (%zu bytes)",
                                              variables_->flagBuffer.size(), kSaveSlotTableSize));
        return false;
    }
    // A fresh install has no system flag file and so no saves yet.
    if (!plat::PathExists(FlagFilePath(0).Str())) {
        std::memset(table, 0, kSaveSlotTableSize);
        return true;
    }
    CFuncFlag flags(*document_);
    FLAG_OBJECT system;
    if (!flags.LoadFlagFile(0, &system)) return false;
    if (system.flagBuffer.size() < kSaveSlotTableSize) {
        std::memset(table, 0, kSaveSlotTableSize);
        if (!system.flagBuffer.empty())
            std::memcpy(table, system.flagBuffer.data(), system.flagBuffer.size());
    } else {
        std::memcpy(table, system.flagBuffer.data(), kSaveSlotTableSize);
    }
    return true;
}

// ---- moving slots ------------------------------------------------------------------------

void ISaveLoad::AddSlotMove(CFolderChange& change, uint32_t from, uint32_t to) const {
    const std::pair<CStringUTF8, CStringUTF8> files[] = {
        {FlagFilePath(from), FlagFilePath(to)},
        {SaveDataPath(from), SaveDataPath(to)},
        {ThumbnailPath(from), ThumbnailPath(to)},
        {SelectFilePath(from), SelectFilePath(to)},
    };
    // A slot with no files moves nothing (the target keeps its files); one
    // that lacks a file drops the target's, so that no file of another save
    // stays with it.
    bool any = false;
    for (const auto& file : files) any |= plat::PathExists(file.first.Str());
    if (!any) return;
    for (const auto& [source, target] : files) change.Move(FileName(source), FileName(target));
}

bool ISaveLoad::CommitChange(CFolderChange& change) {
    if (change.Commit()) return true;
    if (!change.FailedFrom().IsEmpty())
        ShowMessageBox(0,
                       MakeFormattedString("%s\nold:%s\nnew:%s", "Failed to rename the file.",
                                           change.FailedFrom().c_str(), change.FailedTo().c_str()));
    else
        ShowMessageBox(0,
                       MakeFormattedString("%s%s が作成出来ません。", document_->saveFolder.c_str(),
                                           CFolderChange::kJournal));
    return false;
}

bool ISaveLoad::CommitWithSystemFile(CFolderChange& change, CFuncFlag& flags,
                                     const std::function<bool()>& write) {
    const CStringUTF8 system = FlagFilePath(0);
    const CStringUTF8 staged = system + kStagedSuffix;
    RemoveFile(staged);
    bool ok = true;
    if (plat::PathExists(system.Str())) {
        // A broken system file is reported and left alone: what it holds
        // cannot be carried over.
        FLAG_OBJECT check;
        std::string bytes;
        ok = flags.LoadFlagFile(0, &check) && ReadWholeFile(system, bytes) &&
             WriteFileAtomically(staged, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    if (ok) {
        flags.RedirectSlot(0, staged);
        ok = write();
    }
    if (ok) {
        change.Put(FileName(staged), FileName(system));
        ok = CommitChange(change);
    }
    if (!ok) RemoveFile(staged);
    return ok;
}

std::vector<uint32_t> ISaveLoad::RoomMoves(ROOM room, uint32_t arg) const {
    std::vector<uint32_t> from;
    if (room == kRoomShift && (arg == 1 || arg == kAutoFirst || arg == kQuickFirst)) {
        for (uint32_t n = arg + kSeriesLength - 2; n + 1 > arg; --n) from.push_back(n);
    } else if (room == kRoomTop && arg >= 1 && arg <= kSeriesLength) {
        for (uint32_t m = arg - 1; m >= 1; --m) from.push_back(m);
    }
    return from;
}

bool ISaveLoad::RenameSlotFiles(uint32_t from, uint32_t to) {
    CFolderChange change(document_->saveFolder);
    AddSlotMove(change, from, to);
    return CommitChange(change);
}

bool ISaveLoad::MakeRoom(ROOM room, uint32_t arg) {
    if (!HasTable()) return false;
    const std::vector<uint32_t> from = RoomMoves(room, arg);
    CFolderChange change(document_->saveFolder);
    for (uint32_t n : from) AddSlotMove(change, n, n + 1);
    if (!CommitChange(change)) return false;
    for (uint32_t n : from) SetRecord(n + 1, GetRecord(n));
    return true;
}

bool ISaveLoad::ShiftSlots(uint32_t first) {
    if (first != 1 && first != kAutoFirst && first != kQuickFirst) return false;
    return MakeRoom(kRoomShift, first);
}

bool ISaveLoad::MoveSlotToTop(uint32_t k) {
    if (k < 1 || k > kSeriesLength) return false;
    return MakeRoom(kRoomTop, k);
}

bool ISaveLoad::DeleteSlot(uint32_t n) {
    const uint32_t last = SeriesLast(shownSeries);
    if (n + kSeriesLength - 1 < last || n > last || !HasTable()) return false;
    const std::vector<uint8_t> before(Table(), Table() + kSaveSlotTableSize);
    CFolderChange change(document_->saveFolder);
    for (uint32_t m = n + 1; m <= last; ++m) {
        AddSlotMove(change, m, m - 1);
        SetRecord(m - 1, GetRecord(m));
    }
    SetRecord(last, SAVE_SLOT_INFO{});
    // The files and the table change together.
    CFuncFlag flags(*document_);
    if (!CommitWithSystemFile(change, flags, [&flags] {
            return flags.SaveRange(IFuncFlag::kFlagBuffer, 0, 0, kSaveSlotTableSize);
        })) {
        std::memcpy(Table(), before.data(), before.size());
        return false;
    }
    CountSlots();
    return true;
}

// ---- writing a save ----------------------------------------------------------------------

bool ISaveLoad::WriteSlot(uint32_t n, const CStringUTF8& note) {
    return SaveInto(n, note, kRoomNone, 0);
}

bool ISaveLoad::SaveInto(uint32_t n, const CStringUTF8& note, ROOM roomKind, uint32_t roomArg) {
    if (n < 1 || n >= kSlotCount) return false;
    if (!HasTable()) return false;

    // What a failed save puts back.
    const uint8_t savedExists = GetFlagByte(kFlagSaveExists);
    const uint8_t savedContinue = GetFlagByte(kFlagContinue);
    const std::vector<uint8_t> tableBefore(Table(), Table() + kSaveSlotTableSize);
    const bool hasValues = variables_->systemValues.size() > kSysFlags;
    const bool entryOpen = hasValues && (variables_->SystemFlags() & kSysFlagEntryOpen) != 0;
    if (hasValues) variables_->ClearSystemFlagBits(kSysFlagEntryOpen);
    SetFlagByte(kFlagSaveExists, 1);
    if (n != kAutoFirst) SetFlagByte(kFlagContinue, 1);

    // The new files, each complete, beside the old ones.
    const CStringUTF8 finals[3] = {FlagFilePath(n), SaveDataPath(n), ThumbnailPath(n)};
    CStringUTF8 staged[3];
    for (int i = 0; i < 3; ++i) staged[i] = finals[i] + kStagedSuffix;
    CFuncFlag flags(*document_);
    CFuncSave save(*document_);
    SetSystemFlag(kSysFlagSavingState);
    bool ok = flags.SaveFlagFileTo(staged[0], nullptr) != 0;
    if (ok) {
        save.RecordScriptPosition();
        ok = save.WriteSaveDataTo(staged[1]);
    }
    ClearSystemFlag(kSysFlagSavingState);
    if (ok) ok = WriteThumbnailTo(staged[2]);

    // The table after the save: room made, the record and the tail.
    const std::vector<uint32_t> room = RoomMoves(roomKind, roomArg);
    for (uint32_t m : room) SetRecord(m + 1, GetRecord(m));
    const plat::LocalTime now = plat::GetLocalTime();
    SAVE_SLOT_INFO info;
    info.used = 1;
    info.year = now.year;
    info.month = now.month;
    info.day = now.day;
    info.hour = now.hour;
    info.minute = now.minute;
    info.second = now.second;
    info.note = note.ToWideString();
    SetRecord(n, info);
    uint8_t* tail = Table() + kTailOffset;
    if (n < kQuickFirst) WriteSlotTableU16(tail, static_cast<uint16_t>(n));
    if (n != kAutoFirst) WriteSlotTableU16(tail + 2, static_cast<uint16_t>(n));

    // Room for the save and the new files in, as one change with the system
    // flag file's new copy: the table, the save flags, the byte flags reached
    // and word flag 8.
    if (ok) {
        CFolderChange change(document_->saveFolder);
        for (uint32_t m : room) AddSlotMove(change, m, m + 1);
        for (int i = 0; i < 3; ++i) change.Put(FileName(staged[i]), FileName(finals[i]));
        ok = CommitWithSystemFile(change, flags, [&flags] {
            return flags.SaveRange(IFuncFlag::kFlagBuffer, 0, 0, kSaveSlotTableSize) &&
                   flags.SaveRange(IFuncFlag::kByteFlags, 0, kFlagSaveExists, 3) &&
                   flags.ApplyLoaded(0, nullptr) != 0 &&
                   flags.SaveRange(IFuncFlag::kWordFlags, 0, kWordFlagCopied, 1);
        });
    }
    if (!ok) {
        for (const CStringUTF8& path : staged) RemoveFile(path);
        std::memcpy(Table(), tableBefore.data(), tableBefore.size());
        SetFlagByte(kFlagSaveExists, savedExists);
        SetFlagByte(kFlagContinue, savedContinue);
        if (entryOpen) variables_->SetSystemFlagBits(kSysFlagEntryOpen);
        return false;
    }
    if (entryOpen) variables_->SetSystemFlagBits(kSysFlagEntryOpen);
    return true;
}

bool ISaveLoad::WriteThumbnail(uint32_t n) {
    return WriteThumbnailTo(ThumbnailPath(n));
}

bool ISaveLoad::WriteThumbnailTo(const CStringUTF8& path) {
    ILayer* stack = document_->stackLayer.get();
    if (stack == nullptr) return false;
    if (!thumbnail_) {
        thumbnail_ = std::make_unique<CDIBDC>();
        thumbnail_->Create(kThumbnailWidth, kThumbnailHeight);
        SetStretchBltMode(thumbnail_->GetDC(), HALFTONE);
    }
    // The picture is the layer's top-left 1920 x 1080; the layer is larger.
    CDeviceContext source(stack);
    StretchBlt(thumbnail_->GetDC(), 0, 0, kThumbnailWidth, kThumbnailHeight, &source, 0, 0,
               kDesignWidth, kDesignHeight, SRCCOPY);
    return WriteFileAtomically(path, thumbnail_->GetBits(), kThumbnailBytes);
}

bool ISaveLoad::ReadThumbnail(uint32_t n, std::vector<uint32_t>& out) const {
    std::string bytes;
    out.clear();
    return ReadWholeFile(ThumbnailPath(n), bytes) && ThumbnailPixels(bytes, out);
}

void ISaveLoad::CountSlots() {
    const uint32_t firsts[3] = {1, kAutoFirst, kQuickFirst};
    for (int s = 0; s < 3; ++s) {
        int32_t count = 0;
        while (count < static_cast<int32_t>(kSeriesLength) && GetRecord(firsts[s] + count).used)
            ++count;
        slotCounts[s] = count;
    }
}

void ISaveLoad::InitialiseSaveData() {
    if (!HasTable()) return;
    for (uint32_t n = 0; n < kSlotCount; ++n) Table()[n * kRecordSize] = 0;
    WriteSlotTableU16(Table() + kTailOffset, 0);
    for (uint32_t flag = kFlagSaveExists; flag <= kFlagContinue; ++flag) SetFlagByte(flag, 0);
    // The flags and the table reach the system flag file together.
    CFuncFlag flags(*document_);
    CFolderChange change(document_->saveFolder);
    CommitWithSystemFile(change, flags, [&flags] {
        return flags.SaveRange(IFuncFlag::kByteFlags, 0, kFlagSaveExists, 3) &&
               flags.SaveRange(IFuncFlag::kFlagBuffer, 0, 0, kSaveSlotTableSize);
    });
}

// ---- the saves and loads of other screens --------------------------------------------------

bool ISaveLoad::QuickSave() {
    SetFlagByte(kFlagQuickSaveExists, 1);
    if (!LoadTable()) return false;
    return SaveInto(kQuickFirst, CStringUTF8(), kRoomShift, kQuickFirst);
}

bool ISaveLoad::AutoSave() {
    if (!LoadTable()) return false;
    return SaveInto(kAutoFirst, CStringUTF8(), kRoomShift, kAutoFirst);
}

void ISaveLoad::QuickLoad() {
    ISelect::OnDecide();
    LoadSlot(kQuickFirst, true);
}

void ISaveLoad::LoadRecordedSlot() {
    LoadTable();
    currentSlot = GetContinueSlot();
    ISelect::OnDecide();
    LoadSlot(currentSlot, false);
}

bool ISaveLoad::SlotReadable(uint32_t n) const {
    std::string bytes;
    FLAG_OBJECT flags;
    VALUE_TABLE state;
    return ReadWholeFile(FlagFilePath(n), bytes) && ParseFlagObject(bytes, flags) &&
           ReadWholeFile(SaveDataPath(n), bytes) && state.Parse(bytes);
}

void ISaveLoad::ReportBrokenSlot(uint32_t n) {
    ShowMessageBox(0, BrokenSlotMessage(document_->language, n));
}

bool ISaveLoad::LoadSlot(uint32_t n, bool restoreQuickFlag) {
    // Checked before anything changes: a broken slot leaves the game as it
    // is instead of restarting it with half a save.
    if (!SlotReadable(n)) {
        ReportBrokenSlot(n);
        return false;
    }
    CFuncFlag flags(*document_);
    CFuncSave save(*document_);
    flags.ApplyLoaded(0, nullptr);
    save.ReadSaveData(n);
    flags.LoadFlagFile(n, nullptr);
    if (restoreQuickFlag)
        flags.LoadRange(IFuncFlag::kByteFlags, 0, kFlagQuickSaveExists, 1);
    else
        flags.LoadRange(IFuncFlag::kValues, 0, kValueRestoredOnLoad, 1);
    SetConfigOneMes(0);
    throw kDocRestore;
}
