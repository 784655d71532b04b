#include "screens/save_load.h"

#include <cstring>
#include <utility>

#include "app/document.h"
#include "core/config.h"
#include "core/file.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "render/device_context.h"
#include "render/dib.h"
#include "script/document_code.h"
#include "script/lib/func_flag.h"
#include "script/lib/func_save.h"
#include "script/lib/save_path.h"

namespace {

// Suffixes of a save's new files while they are written, and of a file a
// move replaces until the whole operation has succeeded.
const char kStagedSuffix[] = ".new";
const char kAsideSuffix[] = ".old";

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

bool ISaveLoad::MoveSlot(uint32_t from, uint32_t to, std::vector<MOVED_FILE>& done) {
    const std::pair<CStringUTF8, CStringUTF8> files[] = {
        {FlagFilePath(from), FlagFilePath(to)},
        {SaveDataPath(from), SaveDataPath(to)},
        {ThumbnailPath(from), ThumbnailPath(to)},
        {SelectFilePath(from), SelectFilePath(to)},
    };
    for (const auto& [source, target] : files) {
        if (!plat::PathExists(source.Str())) continue;
        // A file in the way is kept aside until the whole operation is done.
        if (plat::PathExists(target.Str()) && !MoveFile(target, target + kAsideSuffix, done))
            return false;
        if (!MoveFile(source, target, done)) return false;
    }
    return true;
}

bool ISaveLoad::MoveFile(const CStringUTF8& from, const CStringUTF8& to,
                         std::vector<MOVED_FILE>& done) {
    if (!plat::MoveFileReplace(from.Str(), to.Str())) {
        ShowMessageBox(0, MakeFormattedString("%s\nold:%s\nnew:%s", "Failed to rename the file.",
                                              from.c_str(), to.c_str()));
        return false;
    }
    done.push_back({from, to});
    return true;
}

void ISaveLoad::Unmove(std::vector<MOVED_FILE>& done) {
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        plat::MoveFileReplace(it->to.Str(), it->from.Str());
    done.clear();
}

void ISaveLoad::FinishMoves(std::vector<MOVED_FILE>& done) {
    const size_t suffix = std::strlen(kAsideSuffix);
    for (const MOVED_FILE& m : done) {
        const std::string& to = m.to.Str();
        if (to.size() > suffix && to.compare(to.size() - suffix, suffix, kAsideSuffix) == 0)
            plat::DeleteFile(to);
    }
    done.clear();
}

bool ISaveLoad::MoveSlots(const std::vector<uint32_t>& from, int32_t step,
                          std::vector<MOVED_FILE>& done) {
    for (uint32_t slot : from) {
        if (!MoveSlot(slot, static_cast<uint32_t>(static_cast<int32_t>(slot) + step), done)) {
            Unmove(done);
            return false;
        }
    }
    return true;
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
    std::vector<MOVED_FILE> done;
    if (!MoveSlots({from}, static_cast<int32_t>(to) - static_cast<int32_t>(from), done))
        return false;
    FinishMoves(done);
    return true;
}

bool ISaveLoad::MakeRoom(ROOM room, uint32_t arg) {
    if (!HasTable()) return false;
    std::vector<uint32_t> from = RoomMoves(room, arg);
    std::vector<MOVED_FILE> done;
    if (!MoveSlots(from, +1, done)) return false;
    FinishMoves(done);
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
    std::vector<uint32_t> from;
    for (uint32_t m = n + 1; m <= last; ++m) from.push_back(m);
    std::vector<MOVED_FILE> done;
    if (!MoveSlots(from, -1, done)) return false;
    FinishMoves(done);
    for (uint32_t m : from) SetRecord(m - 1, GetRecord(m));
    SetRecord(last, SAVE_SLOT_INFO{});
    CFuncFlag(*document_).SaveRange(IFuncFlag::kFlagBuffer, 0, 0, kSaveSlotTableSize);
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

    // Room for the save, then the new files in; a failure puts back every
    // file moved.
    std::vector<MOVED_FILE> done;
    const std::vector<uint32_t> room = RoomMoves(roomKind, roomArg);
    if (ok) ok = MoveSlots(room, +1, done);
    for (int i = 0; i < 3 && ok; ++i) ok = MoveFile(staged[i], finals[i], done);
    if (!ok) {
        Unmove(done);
        for (const CStringUTF8& path : staged) RemoveFile(path);
        SetFlagByte(kFlagSaveExists, savedExists);
        SetFlagByte(kFlagContinue, savedContinue);
        if (entryOpen) variables_->SetSystemFlagBits(kSysFlagEntryOpen);
        return false;
    }
    FinishMoves(done);
    for (uint32_t m : room) SetRecord(m + 1, GetRecord(m));

    // The record and the tail.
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

    // The system flag file: the table, the save flags, the byte flags reached
    // and word flag 8.
    flags.SaveRange(IFuncFlag::kFlagBuffer, 0, 0, kSaveSlotTableSize);
    flags.SaveRange(IFuncFlag::kByteFlags, 0, kFlagSaveExists, 3);
    flags.ApplyLoaded(0, nullptr);
    flags.SaveRange(IFuncFlag::kWordFlags, 0, kWordFlagCopied, 1);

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
    CFuncFlag flags(*document_);
    flags.SaveRange(IFuncFlag::kByteFlags, 0, kFlagSaveExists, 3);
    flags.SaveRange(IFuncFlag::kFlagBuffer, 0, 0, kSaveSlotTableSize);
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

void ISaveLoad::LoadSlot(uint32_t n, bool restoreQuickFlag) {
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
