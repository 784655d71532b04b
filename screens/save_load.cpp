#include "screens/save_load.h"

#include <cstring>
#include <tuple>
#include <utility>

#include "app/document.h"
#include "app/screen_manager.h"
#include "core/broken_file_text.h"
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
#include "script/lib/func_sound.h"
#include "script/lib/save_path.h"
#include "script/script_manager.h"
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

// Removes a file this run staged. While a change of the folder is pending
// (its journal is there), a file at a staged name may be that change's own,
// one it puts back or a journal this build cannot read names: it stays, for
// the start to remove once the change is settled.
void RemoveFile(const CStringUTF8& path) {
    const std::string journal = FolderOf(path.Str()) + CFolderChange::kJournal;
    if (plat::PathExists(path.Str()) && !plat::PathExists(journal)) plat::DeleteFile(path.Str());
}

// A used record stamped with the time, without a note.
SAVE_SLOT_INFO UsedRecord(const plat::LocalTime& t) {
    SAVE_SLOT_INFO info;
    info.used = 1;
    info.year = t.year;
    info.month = t.month;
    info.day = t.day;
    info.hour = t.hour;
    info.minute = t.minute;
    info.second = t.second;
    return info;
}

// Whether record a was saved after record b.
bool SavedLater(const SAVE_SLOT_INFO& a, const SAVE_SLOT_INFO& b) {
    auto key = [](const SAVE_SLOT_INFO& r) {
        return std::make_tuple(r.year, r.month, r.day, r.hour, r.minute, r.second);
    };
    return key(a) > key(b);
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

CStringUTF8 ISaveLoad::Shown(const CStringUTF8& path) const {
    return ShownSavePath(*document_, path);
}

CStringUTF8 ISaveLoad::NotWritten(const CStringUTF8& path) const {
    return MakeFormattedString(BrokenFileFormat(BrokenFile::kFileNotWritten, document_->language),
                               Shown(path).c_str(), LastFileErrorText(document_->language).c_str());
}

CStringUTF8 ISaveLoad::NotRead(const CStringUTF8& path) const {
    return MakeFormattedString(BrokenFileFormat(BrokenFile::kFileNotRead, document_->language),
                               Shown(path).c_str(), LastFileErrorText(document_->language).c_str());
}

CStringUTF8 ISaveLoad::NotPutBack(uint32_t error, bool withReason) const {
    const int32_t language = document_->language;
    // A journal this build cannot read: its own words say what to do.
    const bool unread = error == kErrorChangeUnread;
    if (unread && !withReason) return CStringUTF8();
    CStringUTF8 text = BrokenFileFormat(BrokenFile::kChangeNotPutBack, language);
    if (withReason) {
        text += "\n";
        text += FileErrorText(error, language);
    }
    if (!unread) {
        text += "\n";
        text += BrokenFileFormat(BrokenFile::kChangeWhatToDo, language);
    }
    return text;
}

ISaveLoad::SYSTEM_FILE ISaveLoad::ReadSystemFile(const CStringUTF8& path, std::string& bytes,
                                                 FLAG_OBJECT& out, CStringUTF8& why) const {
    // A change of the save folder that could not be put back holds the table
    // that counts aside: it is put back before the file is read, and while
    // it cannot be, the file counts as unread.
    if (!SettleFolderOf(path)) {
        why = NotPutBack(plat::LastError(), true);
        return kSystemPending;
    }
    if (!ReadWholeFile(path, bytes)) {
        const uint32_t error = plat::LastError();
        if (error == plat::kErrorFileNotFound || error == plat::kErrorPathNotFound)
            return kSystemMissing;
        why = NotRead(path);
        return kSystemUnread;
    }
    if (!ParseFlagObject(bytes, out)) {
        why = MakeFormattedString(BrokenFileFormat(BrokenFile::kFlagFile, document_->language),
                                  Shown(path).c_str());
        return kSystemDamaged;
    }
    // Read whole: a later failure is told again.
    document_->brokenFiles.erase(path.Str());
    return kSystemRead;
}

void ISaveLoad::TellSaveFailed(const CStringUTF8& why) {
    ShowMessageBox(
        0, MakeFormattedString(BrokenFileFormat(BrokenFile::kSaveFailed, document_->language),
                               why.c_str()));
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

bool ISaveLoad::LoadTable(CStringUTF8* why) {
    uint8_t* table = Table();
    if (table == nullptr) {
        const CStringUTF8 text = MakeFormattedString(
            "The flag buffer (%zu bytes) cannot hold the save-slot table (%zu bytes)",
            variables_->flagBuffer.size(), kSaveSlotTableSize);
        if (why != nullptr)
            *why = text;
        else
            ShowMessageBox(0, text);
        return false;
    }
    const CStringUTF8 path = FlagFilePath(0);
    std::string bytes;
    FLAG_OBJECT system;
    CStringUTF8 text;
    const SYSTEM_FILE read = ReadSystemFile(path, bytes, system, text);
    if (read == kSystemMissing) {
        // A fresh install has no system flag file and so no saves yet.
        std::memset(table, 0, kSaveSlotTableSize);
        return true;
    }
    if (read != kSystemRead) {
        // Shown once a run, as the flag library names such a file. A save
        // (the caller that asks why) refused while a change of the folder
        // holds the file aside is told that it could not be written
        // (plat::LastError still says why).
        if (why != nullptr) {
            *why = read == kSystemPending ? NotWritten(path) : text;
            const CStringUTF8 pending =
                read == kSystemPending ? NotPutBack(plat::LastError(), false) : CStringUTF8();
            if (!pending.IsEmpty()) *why += CStringUTF8("\n") + pending;
        } else if (document_->brokenFiles.insert(path.Str()).second)
            ShowMessageBox(0, text);
        return false;
    }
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

bool ISaveLoad::CommitChange(CFolderChange& change, const CStringUTF8& subject) {
    if (change.Commit()) return true;
    ShowMessageBox(0, ChangeFailure(change, subject));
    return false;
}

CStringUTF8 ISaveLoad::ChangeFailure(const CFolderChange& change,
                                     const CStringUTF8& subject) const {
    const int32_t language = document_->language;
    const CStringUTF8 reason = FileErrorText(change.FailedError(), language);
    CStringUTF8 text;
    if (change.FailedFrom().IsEmpty()) {
        // The change's own record (its journal, or one left pending that
        // could not be put back) is no file the player knows: the box names
        // the file of the save that was not made, deleted or cleared.
        text = MakeFormattedString(BrokenFileFormat(BrokenFile::kFileNotWritten, language),
                                   Shown(subject).c_str(), reason.c_str());
    } else {
        // The files as the player knew them before the change, not by the
        // names the change gives them meanwhile: the file that was to move
        // or be set aside, and the one it was to replace only when the
        // player has it.
        const CStringUTF8 from = Shown(CStringUTF8(change.KnownFailedFrom()));
        const std::string to = change.KnownFailedTo();
        const char kRenameFailed[] = "Failed to rename the file.";
        text = TellFixedText(
            to.empty() ? MakeFormattedString("%s\n%s", kRenameFailed, from.c_str())
                       : MakeFormattedString("%s\nold:%s\nnew:%s", kRenameFailed, from.c_str(),
                                             Shown(CStringUTF8(to)).c_str()),
            0, BrokenFile::kNotRenamed, language, reason);
    }
    // Putting the change back failed too: until it is, no save reads.
    const CStringUTF8 pending =
        change.Pending() ? NotPutBack(change.FailedError(), false) : CStringUTF8();
    if (!pending.IsEmpty()) text += CStringUTF8("\n") + pending;
    return text;
}

bool ISaveLoad::CommitWithSystemFile(CFolderChange& change, CFuncFlag& flags,
                                     const std::function<bool()>& write, CStringUTF8& why,
                                     const CStringUTF8& subject) {
    const CStringUTF8 system = FlagFilePath(0);
    const CStringUTF8 staged = system + kStagedSuffix;
    CStringUTF8 held;
    flags.HoldReports(&held);
    RemoveFile(staged);
    bool ok = true;
    FLAG_OBJECT check;
    std::string bytes;
    switch (ReadSystemFile(system, bytes, check, why)) {
        case kSystemMissing:  // written for the first time
            break;
        case kSystemRead:
            // The copy is named as the file it becomes.
            if (!WriteSettledFile(staged, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
                why = NotWritten(system);
                ok = false;
            }
            break;
        case kSystemUnread:
        case kSystemDamaged:
            // Left alone: what it holds cannot be carried over.
            ok = false;
            break;
        case kSystemPending:
            // What it holds may read well: the write is what is refused
            // (plat::LastError still says why).
            why = NotWritten(system);
            ok = false;
            break;
    }
    if (ok) {
        flags.RedirectSlot(0, staged);
        ok = write();
        // Named as the file the copy becomes (the library's held report
        // names the copy).
        if (!ok) why = NotWritten(system);
    }
    if (ok) {
        change.Put(FileName(staged), FileName(system));
        ok = change.Commit();
        if (!ok) why = ChangeFailure(change, subject.IsEmpty() ? system : subject);
    }
    flags.HoldReports(nullptr);
    if (!ok) {
        RemoveFile(staged);
        return false;
    }
    // Written: a later failed write of it (a disk freed and filled again) is
    // told again.
    document_->unwrittenFiles.erase(system.Str());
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
    CFolderChange change(document_->saveFolder);
    AddSlotMove(change, from, to);
    return CommitChange(change, FlagFilePath(to));
}

bool ISaveLoad::MakeRoom(ROOM room, uint32_t arg) {
    if (!HasTable()) return false;
    const std::vector<uint32_t> from = RoomMoves(room, arg);
    CFolderChange change(document_->saveFolder);
    for (uint32_t n : from) AddSlotMove(change, n, n + 1);
    if (!CommitChange(change, FlagFilePath(arg))) return false;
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
    CStringUTF8 why;
    if (!CommitWithSystemFile(
            change, flags,
            [&flags] { return flags.SaveRange(IFuncFlag::kFlagBuffer, 0, 0, kSaveSlotTableSize); },
            why)) {
        std::memcpy(Table(), before.data(), before.size());
        ShowMessageBox(
            0, MakeFormattedString(BrokenFileFormat(BrokenFile::kDeleteFailed, document_->language),
                                   why.c_str()));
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
    CStringUTF8 why;
    if (!HasTable()) {
        LoadTable(&why);
        TellSaveFailed(why);
        return false;
    }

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
    // Each step's failure is named once, below, as the player finds the file.
    CStringUTF8 held;
    CFuncFlag flags(*document_);
    CFuncSave save(*document_);
    flags.HoldReports(&held);
    save.HoldReports(&held);
    SetSystemFlag(kSysFlagSavingState);
    bool ok = flags.SaveFlagFileTo(staged[0], nullptr) != 0;
    if (!ok) why = NotWritten(finals[0]);
    if (ok) {
        save.RecordScriptPosition();
        ok = save.WriteSaveDataTo(staged[1]);
        if (!ok) why = NotWritten(finals[1]);
    }
    ClearSystemFlag(kSysFlagSavingState);
    if (ok) {
        ok = WriteThumbnailTo(staged[2]);
        if (!ok) why = NotWritten(finals[2]);
    }

    // The table after the save: room made, the record and the tail.
    const std::vector<uint32_t> room = RoomMoves(roomKind, roomArg);
    for (uint32_t m : room) SetRecord(m + 1, GetRecord(m));
    SAVE_SLOT_INFO info = UsedRecord(plat::GetLocalTime());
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
        ok = CommitWithSystemFile(
            change, flags,
            [&flags] {
                return flags.SaveRange(IFuncFlag::kFlagBuffer, 0, 0, kSaveSlotTableSize) &&
                       flags.SaveRange(IFuncFlag::kByteFlags, 0, kFlagSaveExists, 3) &&
                       flags.ApplyLoaded(0, nullptr) != 0 &&
                       flags.SaveRange(IFuncFlag::kWordFlags, 0, kWordFlagCopied, 1);
            },
            why, finals[0]);
    }
    if (!ok) {
        for (const CStringUTF8& path : staged) RemoveFile(path);
        std::memcpy(Table(), tableBefore.data(), tableBefore.size());
        SetFlagByte(kFlagSaveExists, savedExists);
        SetFlagByte(kFlagContinue, savedContinue);
        if (entryOpen) variables_->SetSystemFlagBits(kSysFlagEntryOpen);
        TellSaveFailed(why);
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
    return WriteSettledFile(path, thumbnail_->GetBits(), kThumbnailBytes);
}

bool ISaveLoad::ReadThumbnail(uint32_t n, std::vector<uint32_t>& out) const {
    std::string bytes;
    out.clear();
    return ReadSettledFile(ThumbnailPath(n), bytes) && ThumbnailPixels(bytes, out);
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

bool ISaveLoad::InitialiseSaveData() {
    if (!HasTable()) return false;
    // What a clearing the system flag file refuses puts back.
    const std::vector<uint8_t> tableBefore(Table(), Table() + kSaveSlotTableSize);
    uint8_t flagsBefore[kFlagContinue - kFlagSaveExists + 1];
    for (uint32_t flag = kFlagSaveExists; flag <= kFlagContinue; ++flag)
        flagsBefore[flag - kFlagSaveExists] = GetFlagByte(flag);
    for (uint32_t n = 0; n < kSlotCount; ++n) Table()[n * kRecordSize] = 0;
    WriteSlotTableU16(Table() + kTailOffset, 0);
    for (uint32_t flag = kFlagSaveExists; flag <= kFlagContinue; ++flag) SetFlagByte(flag, 0);
    // The flags and the table reach the system flag file together.
    CFuncFlag flags(*document_);
    CFolderChange change(document_->saveFolder);
    CStringUTF8 why;
    if (!CommitWithSystemFile(
            change, flags,
            [&flags] {
                return flags.SaveRange(IFuncFlag::kByteFlags, 0, kFlagSaveExists, 3) &&
                       flags.SaveRange(IFuncFlag::kFlagBuffer, 0, 0, kSaveSlotTableSize);
            },
            why)) {
        std::memcpy(Table(), tableBefore.data(), tableBefore.size());
        for (uint32_t flag = kFlagSaveExists; flag <= kFlagContinue; ++flag)
            SetFlagByte(flag, flagsBefore[flag - kFlagSaveExists]);
        ShowMessageBox(
            0, MakeFormattedString(BrokenFileFormat(BrokenFile::kClearFailed, document_->language),
                                   why.c_str()));
        return false;
    }
    return true;
}

// ---- a damaged system flag file ------------------------------------------------------------

void ISaveLoad::RepairSystemFlagFiles(const std::vector<KEPT_COPY>& copies) {
    for (bool special : {false, true}) {
        bool found = false;
        for (const KEPT_COPY& copy : copies) found |= (copy.found.rfind("SP_", 0) == 0) == special;
        // A file made anew lists the saves already.
        if (!RepairSystemFlagFile(special) && found) ListSavesAgain(special);
    }
    if (!copies.empty()) TellCopiesKept(copies);
}

void ISaveLoad::ListSavesAgain(bool special) {
    const CStringUTF8 path = BuildFlagFilePath(*document_, 0, special);
    FLAG_OBJECT listed = SystemFileFromSlots(special);
    FLAG_OBJECT file;
    std::string bytes;
    CStringUTF8 why;
    switch (ReadSystemFile(path, bytes, file, why)) {
        case kSystemMissing:
            break;
        case kSystemRead:
            // The table, the save flags and the tail as the slots' files list
            // them; everything else the file holds stays.
            if (file.flagBuffer.size() < kSaveSlotTableSize)
                file.flagBuffer.resize(kSaveSlotTableSize);
            std::memcpy(file.flagBuffer.data(), listed.flagBuffer.data(), kSaveSlotTableSize);
            if (file.byteFlags.size() <= kFlagContinue) file.byteFlags.resize(kFlagContinue + 1);
            for (uint32_t flag = kFlagSaveExists; flag <= kFlagContinue; ++flag)
                file.byteFlags[flag] = listed.byteFlags[flag];
            listed = std::move(file);
            break;
        default:
            // Not read: told by the start's check, and left as it is.
            return;
    }
    // Not written (a full disk): the saves stay where the copies were kept,
    // and the message says where.
    ::SaveFlagFile(path, listed);
}

void ISaveLoad::TellCopiesKept(const std::vector<KEPT_COPY>& copies) {
    CStringUTF8 where;
    for (const KEPT_COPY& copy : copies) {
        where += "\n";
        where += Shown(document_->saveFolder + copy.found.c_str());
        if (!copy.kept.empty()) {
            where += " → ";
            where += Shown(document_->saveFolder + copy.kept.c_str());
        }
    }
    ShowMessageBox(
        0, MakeFormattedString(BrokenFileFormat(BrokenFile::kCopiesKept, document_->language),
                               Shown(document_->saveFolder + CFolderChange::kJournal).c_str()) +
               where);
}

void ISaveLoad::TellChangeUnread() {
    // Once a run; the writes of the flags kept across starts (the start
    // script's, a load's, the quit's) say no more than this.
    const CStringUTF8 journal = document_->saveFolder + CFolderChange::kJournal;
    if (!document_->unwrittenFiles.insert(journal.Str()).second) return;
    for (bool special : {false, true})
        document_->unwrittenFiles.insert(BuildFlagFilePath(*document_, 0, special).Str());
    const CStringUTF8 shown = Shown(journal);
    ShowMessageBox(0, MakeFormattedString(
                          BrokenFileFormat(BrokenFile::kChangeUnreadAtStart, document_->language),
                          shown.c_str(), shown.c_str()));
}

bool ISaveLoad::RepairSystemFlagFile(bool special) {
    const CStringUTF8 path = BuildFlagFilePath(*document_, 0, special);
    if (!SystemFileDamaged(path, special)) return false;
    return ReplaceSystemFile(path, SystemFileFromSlots(special), special);
}

CStringUTF8 ISaveLoad::RefusedSaves(bool special, bool damaged) const {
    const BrokenFile refused =
        damaged ? (special ? BrokenFile::kSpecialSavesRefusedUntilRebuilt
                           : BrokenFile::kSavesRefusedUntilRebuilt)
                : (special ? BrokenFile::kSpecialSavesRefused : BrokenFile::kSavesRefused);
    return BrokenFileFormat(refused, document_->language);
}

bool ISaveLoad::SystemFileDamaged(const CStringUTF8& path, bool special) {
    std::string bytes;
    FLAG_OBJECT damaged;
    CStringUTF8 why;
    switch (ReadSystemFile(path, bytes, damaged, why)) {
        case kSystemMissing:  // no saves yet
        case kSystemRead:
            return false;
        case kSystemPending:
            // Not read, and perhaps not there: a change of the folder holds
            // it aside. The writes of this run say what they could not keep
            // (a save, that it was not made), naming only the files written.
            // A journal this build cannot read stays so all the run: told
            // here once, with the way out.
            if (!SettleFolderOf(path) && plat::LastError() == kErrorChangeUnread)
                TellChangeUnread();
            return false;
        case kSystemUnread:
            // What it holds may well be whole (another process holds it, a
            // disk error): it stays as it is, and saves refuse until it reads.
            // Told here once: the scripts' and the screens' reads of it say
            // no more.
            document_->brokenFiles.insert(path.Str());
            ShowMessageBox(
                0, MakeFormattedString(
                       BrokenFileFormat(BrokenFile::kSystemFlagFileUnread, document_->language),
                       why.c_str(), RefusedSaves(special).c_str()));
            return false;
        case kSystemDamaged:
            return true;
    }
    return false;
}

FLAG_OBJECT ISaveLoad::SystemFileFromSlots(bool special) const {
    // Each series is listed up to its last slot whose flag file and script
    // state read whole. A slot before it that does not read stays listed
    // (its row says it is broken), so that no later save is out of reach.
    std::vector<uint8_t> table(kSaveSlotTableSize, 0);
    FLAG_OBJECT shape;
    bool shaped = false;
    std::string bytes;
    for (uint32_t first : {1u, kAutoFirst, kQuickFirst}) {
        uint32_t run = 0;
        for (uint32_t i = 0; i < kSeriesLength; ++i) {
            FLAG_OBJECT flags;
            VALUE_TABLE state;
            if (!ReadSettledFile(BuildFlagFilePath(*document_, first + i, special), bytes) ||
                !ParseFlagObject(bytes, flags) ||
                !ReadSettledFile(BuildSaveDataPath(*document_, first + i, special), bytes) ||
                !state.Parse(bytes))
                continue;
            run = i + 1;
            // The new file takes the arrays of a save of this game.
            if (!shaped) shape = std::move(flags);
            shaped = true;
        }
        for (uint32_t n = first; n < first + run; ++n) {
            plat::LocalTime t{};
            if (!plat::GetFileLocalTime(BuildFlagFilePath(*document_, n, special).Str(), t))
                plat::GetFileLocalTime(BuildSaveDataPath(*document_, n, special).Str(), t);
            WriteSlotRecord(table.data() + n * kRecordSize, UsedRecord(t));
        }
    }
    // The tail: the newer of the first normal and auto saves is the last
    // save, the newer of the first normal and quick saves the one to continue.
    const SAVE_SLOT_INFO normal = ReadSlotRecord(table.data() + 1 * kRecordSize);
    const SAVE_SLOT_INFO autoSave = ReadSlotRecord(table.data() + kAutoFirst * kRecordSize);
    const SAVE_SLOT_INFO quick = ReadSlotRecord(table.data() + kQuickFirst * kRecordSize);
    auto newest = [&](const SAVE_SLOT_INFO& other, uint32_t otherSlot) -> uint16_t {
        if (other.used && (!normal.used || SavedLater(other, normal)))
            return static_cast<uint16_t>(otherSlot);
        return normal.used ? 1 : 0;
    };
    const uint16_t continueSlot = newest(quick, kQuickFirst);
    WriteSlotTableU16(table.data() + kTailOffset, newest(autoSave, kAutoFirst));
    WriteSlotTableU16(table.data() + kTailOffset + 2, continueSlot);

    FLAG_OBJECT fresh = ZeroedLike(shape);
    auto atLeast = [](auto& array, size_t length) {
        if (array.size() < length) array.resize(length);
    };
    atLeast(fresh.byteFlags, kFlagContinue + 1);
    atLeast(fresh.wordFlags, kWordFlagCopied + 1);
    atLeast(fresh.flagBuffer, kSaveSlotTableSize);
    atLeast(fresh.values, kValueRestoredOnLoad + 1);
    std::memcpy(fresh.flagBuffer.data(), table.data(), table.size());
    fresh.byteFlags[kFlagSaveExists] = normal.used || autoSave.used || quick.used ? 1 : 0;
    fresh.byteFlags[kFlagQuickSaveExists] = quick.used ? 1 : 0;
    fresh.byteFlags[kFlagContinue] = continueSlot != 0 ? 1 : 0;
    return fresh;
}

bool ISaveLoad::ReplaceSystemFile(const CStringUTF8& path, const FLAG_OBJECT& fresh, bool special) {
    // The new file is written beside the damaged one. Then, as one change,
    // the damaged one moves to its kept name, claimed so that no file that
    // has it is replaced, and the new one takes its place: a start cut short
    // at any point finds the damaged file at one of the two names. A move,
    // not a second name, so that drives without hard links (vfat, exFAT)
    // keep it too.
    const CStringUTF8 staged = path + kStagedSuffix;
    RemoveFile(staged);
    CStringUTF8 why;
    CStringUTF8 kept;
    if (!::SaveFlagFile(staged, fresh)) {
        why = NotWritten(path);
    } else {
        kept = KeepDamagedFile(path, [&](const CStringUTF8& name) {
            CFolderChange change(document_->saveFolder);
            change.Keep(FileName(path), FileName(name));
            change.Put(FileName(staged), FileName(path));
            if (change.Commit()) return true;
            plat::SetLastError(change.FailedError());
            why = NotWritten(path);
            plat::SetLastError(change.FailedError());
            return false;
        });
    }
    if (kept.IsEmpty()) {
        RemoveFile(staged);
        // Told once: the scripts' and the screens' reads of the damaged file
        // say no more, and every save that refuses says why.
        document_->brokenFiles.insert(path.Str());
        ShowMessageBox(
            0, MakeFormattedString(
                   BrokenFileFormat(BrokenFile::kSystemFlagFileNotRebuilt, document_->language),
                   Shown(path).c_str(), why.c_str(), RefusedSaves(special, true).c_str()));
        return false;
    }
    ShowMessageBox(0, MakeFormattedString(
                          BrokenFileFormat(BrokenFile::kSystemFlagFileRebuilt, document_->language),
                          Shown(path).c_str(), Shown(kept).c_str()));
    return true;
}

// ---- the saves and loads of other screens --------------------------------------------------

bool ISaveLoad::QuickSave() {
    // A quick save that fails leaves no quick save behind it.
    const uint8_t hadQuickSave = GetFlagByte(kFlagQuickSaveExists);
    SetFlagByte(kFlagQuickSaveExists, 1);
    CStringUTF8 why;
    bool saved = LoadTable(&why);
    if (!saved)
        TellSaveFailed(why);
    else
        saved = SaveInto(kQuickFirst, CStringUTF8(), kRoomShift, kQuickFirst);
    if (!saved) SetFlagByte(kFlagQuickSaveExists, hadQuickSave);
    return saved;
}

bool ISaveLoad::AutoSave() {
    CStringUTF8 why;
    if (!LoadTable(&why)) {
        TellSaveFailed(why);
        return false;
    }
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

SlotRead ISaveLoad::ReadSlot(uint32_t n, CStringUTF8* unread) const {
    // While a change of the save folder stays pending, the file at a name of
    // the slot may be another save's.
    if (!SettleFolderOf(FlagFilePath(n))) return SlotRead::kPending;
    const CStringUTF8 paths[] = {FlagFilePath(n), SaveDataPath(n)};
    std::string bytes;
    FLAG_OBJECT flags;
    VALUE_TABLE state;
    for (const CStringUTF8& path : paths) {
        if (!ReadWholeFile(path, bytes)) {
            const uint32_t error = plat::LastError();
            // A file that is not there leaves the save broken; one that is
            // there may be whole (a disk error, another process holds it).
            if (error == plat::kErrorFileNotFound || error == plat::kErrorPathNotFound)
                return SlotRead::kDamaged;
            if (unread != nullptr) *unread = path;
            return SlotRead::kUnread;
        }
        if (&path == &paths[0] ? !ParseFlagObject(bytes, flags) : !state.Parse(bytes))
            return SlotRead::kDamaged;
    }
    return SlotRead::kWhole;
}

bool ISaveLoad::SlotReadable(uint32_t n) const {
    return ReadSlot(n) == SlotRead::kWhole;
}

CStringUTF8 ISaveLoad::RowLabel(uint32_t n, SlotRead* read) const {
    const SlotRead found = mode == kScreenLoad ? ReadSlot(n) : SlotRead::kWhole;
    if (read != nullptr) *read = found;
    return found == SlotRead::kWhole ? SlotLabel(n, GetRecord(n))
                                     : BrokenSlotLabel(document_->language, found);
}

void ISaveLoad::ReportBrokenSlot(uint32_t n) {
    ShowMessageBox(0, BrokenSlotMessage(document_->language, n));
}

bool ISaveLoad::CheckSlot(uint32_t n) {
    CStringUTF8 unread;
    switch (ReadSlot(n, &unread)) {
        case SlotRead::kWhole:
            return true;
        case SlotRead::kPending:
            ShowMessageBox(0, NotPutBack(plat::LastError(), true));
            break;
        case SlotRead::kUnread:
            ShowMessageBox(0, NotRead(unread));
            break;
        case SlotRead::kDamaged:
            ReportBrokenSlot(n);
            break;
    }
    return false;
}

bool ISaveLoad::LoadSlot(uint32_t n, bool quickLoad) {
    // Checked before anything changes: a broken slot leaves the game as it
    // is instead of restarting it with half a save.
    if (!CheckSlot(n)) return false;
    CFuncFlag flags(*document_);
    CFuncSave save(*document_);
    flags.ApplyLoaded(0, nullptr);
    save.ReadSaveData(n);
    flags.LoadFlagFile(n, nullptr);
    // What the bar and the title offer follows the saves on disk, not the
    // slot's copy of the flags: a quick save made after this save is still
    // there to load.
    flags.LoadRange(IFuncFlag::kByteFlags, 0, kFlagSaveExists, kFlagContinue - kFlagSaveExists + 1);
    if (!quickLoad) flags.LoadRange(IFuncFlag::kValues, 0, kValueRestoredOnLoad, 1);
    SetConfigOneMes(0);
    // The loaded game is shown alone: nothing of the play it replaces stays
    // in the backlog or on the message window's page, nor is heard: the
    // loaded point's script starts its own music and voices.
    scriptManager_->log.Forget();
    if (IScreenMessageWindow* window = screenManager_->GetMessageWindow()) window->ForgetPage();
    StopPlaySounds(document_->sound, kSoundChannel);
    throw kDocRestore;
}
