/*
 * Keeps the script's flag store (byte flags, word flags, the flag buffer and general values) and
 * moves it to and from the flag file of each slot. A load parses a whole file into the live store
 * or into a scratch object. Writes that change only part of a file (range saves and the merges of
 * byte flags) first read the file through ReadForUpdate, change that copy, then write it back
 * through SaveFlagFile under section_. Good reads erase the path from the document's set of broken
 * files, which ReportBroken uses to report each broken file once.
 */
#include "script/lib/func_flag.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "core/broken_file_text.h"
#include "core/folder_change.h"
#include "script/document_code.h"
#include "script/lib/save_path.h"
#include "script/lib/script_document.h"

namespace {

const char kReadPast[] = "フラグバッファを超えて読み込もうとしています";
const char kWritePast[] = "フラグバッファを超えて書き込みを行おうとしています";

template <class T>
size_t Length(const std::vector<T>& v) {
    return v.size();
}

// Calls f with the same array of both stores.
template <class F>
void WithArrays(IFuncFlag::RANGE_ARRAY array, FLAG_OBJECT& a, FLAG_OBJECT& b, F f) {
    // Each case runs f with that array's element type. A value outside the four cases leaves f
    // uncalled.
    switch (array) {
        case IFuncFlag::kByteFlags:
            return f(a.byteFlags, b.byteFlags);
        case IFuncFlag::kWordFlags:
            return f(a.wordFlags, b.wordFlags);
        case IFuncFlag::kFlagBuffer:
            return f(a.flagBuffer, b.flagBuffer);
        case IFuncFlag::kValues:
            return f(a.values, b.values);
    }
}

}  // namespace

void IFuncFlag::ReportBroken(const CStringUTF8& path) {
    // A caller that holds the reports names the file to the player itself;
    // a script's later read still tells it.
    if (ReportsHeld() || doc_.brokenFiles.insert(path.Str()).second)
        ReportError(MakeFormattedString(BrokenFileFormat(BrokenFile::kFlagFile, PlayerLanguage()),
                                        path.c_str()));
}

CStringUTF8 IFuncFlag::PathOf(uint32_t slot) const {
    // The slot is widened to 64 bits for the comparison, so a negative redirectedSlot_ matches no
    // slot.
    return static_cast<int64_t>(slot) == redirectedSlot_ ? redirectedPath_
                                                         : BuildFlagFilePath(doc_, slot);
}

// Returns 1 on success and 0 after a report. A null target parses straight into the live store.
int IFuncFlag::LoadFlagFile(uint32_t slot, FLAG_OBJECT* target) {
    const CStringUTF8 path = PathOf(slot);
    std::string bytes;
    if (!ReadSettledFile(path, bytes)) {
        ReportNotRead(path);
        return 0;
    }
    if (!ParseFlagObject(bytes, target ? *target : store_)) {
        ReportBroken(path);
        return 0;
    }
    doc_.brokenFiles.erase(path.Str());
    return 1;
}

int IFuncFlag::SaveFlagFile(uint32_t slot, const FLAG_OBJECT* source) {
    return SaveFlagFileTo(PathOf(slot), source);
}

int IFuncFlag::SaveFlagFileTo(const CStringUTF8& path, const FLAG_OBJECT* source) {
    // Writes through this object are serialized by section_. A null source writes the live store.
    CLockGuard lock(section_);
    if (!::SaveFlagFile(path, source ? *source : store_)) {
        ReportNotWritten(path, "%s が作成出来ません。");
        return 0;
    }
    Written(path);
    return 1;
}

// kMissing hands back a store zeroed to shape's sizes. kUnread covers both an unsettled save
// folder and a file that exists but cannot be read, so that file is never overwritten. Updatable
// decides which results may go on to a write.
IFuncFlag::READ_RESULT IFuncFlag::ReadForUpdate(uint32_t slot, const FLAG_OBJECT& shape,
                                                FLAG_OBJECT& out) {
    const CStringUTF8 path = PathOf(slot);
    std::string bytes;
    // A change of the save folder that could not be put back holds the file
    // that counts aside: it is put back first, and while it cannot be, the
    // file is not written. The file may read well: what fails is the write
    // of what this run reached (a start's or a quit's merge of the flags
    // kept across starts), and that is what the player is told.
    if (!SettleFolderOf(path)) {
        const int32_t language = PlayerLanguage();
        const CStringUTF8 reason = LastFileErrorText(language);
        TellNotWritten(path,
                       MakeFormattedString(BrokenFileFormat(BrokenFile::kProgressNotKept, language),
                                           ShownSavePath(doc_, path).c_str(), reason.c_str()));
        return kUnread;
    }
    if (!ReadWholeFile(path, bytes)) {
        // Only a file that is not there starts afresh: one that is there but
        // cannot be read (another process holds it, a disk error) keeps what
        // it holds.
        if (!IsMissing()) {
            ReportUnread(path);
            return kUnread;
        }
        out = ZeroedLike(shape);
        return kMissing;
    }
    if (!ParseFlagObject(bytes, out)) {
        ReportBroken(path);
        return kBroken;
    }
    doc_.brokenFiles.erase(path.Str());
    return kRead;
}

void IFuncFlag::LoadRange(RANGE_ARRAY array, uint32_t slot, int32_t first, int32_t count) {
    if (count < 0) return ReportError(MakeFormattedString("数が負の値です (%d)", count));
    FLAG_OBJECT file;
    if (!LoadFlagFile(slot, &file)) return;
    // Copies elements first to first + count - 1 from the file into the live store; for example,
    // first 10 with count 3 copies 10, 11 and 12. An index past either array stops the copy with
    // an error, and elements copied before it stay copied. A count of 0 still reads the file.
    WithArrays(array, store_, file, [&](auto& live, auto& stored) {
        for (int64_t i = 0; i < count; ++i) {
            const int64_t at = static_cast<int64_t>(first) + i;
            if (at < 0 || at >= static_cast<int64_t>(Length(live)) ||
                at >= static_cast<int64_t>(Length(stored)))
                return ReportError(kReadPast);
            live[at] = stored[at];
        }
    });
}

bool IFuncFlag::SaveRange(RANGE_ARRAY array, uint32_t slot, int32_t first, int32_t count) {
    if (count < 0) {
        ReportError(MakeFormattedString("数が負の値です (%d)", count));
        return false;
    }
    FLAG_OBJECT file;
    if (!Updatable(ReadForUpdate(slot, store_, file))) return false;
    bool inside = true;
    // An index past the live array stops the loop and sets inside to false, so the file is not
    // written. An index past the file's array grows that array instead.
    WithArrays(array, store_, file, [&](auto& live, auto& stored) {
        for (int64_t i = 0; i < count; ++i) {
            const int64_t at = static_cast<int64_t>(first) + i;
            if (at < 0 || at >= static_cast<int64_t>(Length(live))) {
                inside = false;
                return ReportError(kReadPast);
            }
            // A file written by an older game may hold a shorter array.
            if (at >= static_cast<int64_t>(Length(stored))) stored.resize(at + 1);
            stored[at] = live[at];
        }
    });
    return inside && SaveFlagFile(slot, &file) != 0;
}

int IFuncFlag::ApplyLoaded(uint32_t slot, const FLAG_OBJECT* source) {
    const FLAG_OBJECT& src = source ? *source : store_;
    FLAG_OBJECT file;
    if (!Updatable(ReadForUpdate(slot, src, file))) return 0;
    // Each byte flag takes the larger of its file value and its source value. A file with more
    // byte flags than the source is refused and not written. The other arrays are written back as
    // the file held them.
    for (size_t i = 0; i < file.byteFlags.size(); ++i) {
        if (i >= src.byteFlags.size()) {
            ReportError(kWritePast);
            return 0;
        }
        file.byteFlags[i] = std::max(file.byteFlags[i], src.byteFlags[i]);
    }
    return SaveFlagFile(slot, &file);
}

int CFuncFlag::ApplyLoaded(uint32_t slot, const FLAG_OBJECT* source) {
    const FLAG_OBJECT& src = source ? *source : store_;
    FLAG_OBJECT file;
    if (!Updatable(ReadForUpdate(slot, src, file))) return 0;
    // The file's array is grown to the source's length before the merge, so no source flag is
    // dropped.
    if (file.byteFlags.size() < src.byteFlags.size()) file.byteFlags.resize(src.byteFlags.size());
    for (size_t i = 0; i < src.byteFlags.size(); ++i)
        file.byteFlags[i] = std::max(file.byteFlags[i], src.byteFlags[i]);
    // After the max merge, flags 2033 to 2035 and 2060 to 2070 take the source's value whenever it
    // is nonzero, even when it is lower. Example: file 5 and source 3 give 5 from the merge, then
    // 3. A source of 0 keeps the file's value.
    auto carry = [&](size_t i) {
        if (i < src.byteFlags.size() && src.byteFlags[i] != 0) file.byteFlags[i] = src.byteFlags[i];
    };
    for (size_t i = 2033; i <= 2035; ++i) carry(i);
    for (size_t i = 2060; i <= 2070; ++i) carry(i);
    return SaveFlagFile(slot, &file);
}

bool IFuncFlag::ResizeStore(int32_t bytes, int32_t words, int32_t buffer, int32_t values) {
    if (bytes < 0 || words < 0 || buffer < 0 || values < 0) {
        ReportError(MakeFormattedString("フラグ配列の大きさが負の値です (%d, %d, %d, %d)", bytes,
                                        words, buffer, values));
        return false;
    }
    if (bytes > kMaxFlagArrayLength || words > kMaxFlagArrayLength ||
        buffer > kMaxFlagArrayLength || values > kMaxFlagValues) {
        ReportError(
            MakeFormattedString("フラグ配列の大きさ (%d, %d, %d, %d) が上限 "
                                "(%d, %d, %d, %d) を超えています",
                                bytes, words, buffer, values, kMaxFlagArrayLength,
                                kMaxFlagArrayLength, kMaxFlagArrayLength, kMaxFlagValues));
        return false;
    }
    // The four arrays are resized in turn, and an allocation failure or a length error is reported
    // instead of being thrown on.
    try {
        store_.byteFlags.resize(bytes);
        store_.wordFlags.resize(words);
        store_.flagBuffer.resize(buffer);
        store_.values.resize(values);
    } catch (const std::bad_alloc&) {
        ReportError("Failed to create the Flag Object");
        return false;
    } catch (const std::length_error&) {
        ReportError("Failed to create the Flag Object");
        return false;
    }
    return true;
}

void IFuncFlag::ClearStore() {
    std::fill(store_.byteFlags.begin(), store_.byteFlags.end(), 0);
    std::fill(store_.wordFlags.begin(), store_.wordFlags.end(), 0);
    std::fill(store_.flagBuffer.begin(), store_.flagBuffer.end(), 0);
    // Sizes are kept. Each value is reset to the integer 0, its type included.
    for (SCRIPT_VALUE& v : store_.values) {
        v.type = kValueInteger;
        v.integer = 0;
    }
}

void IFuncFlag::Execute(CScript&) {
    const int32_t sub = PopInt();
    switch (sub) {
        case 0: {
            // Declarators are initialized in order, so the byte count is popped first and the
            // values count last.
            const int32_t bytes = PopInt(), words = PopInt(), buffer = PopInt(), values = PopInt();
            ResizeStore(bytes, words, buffer, values);
            break;
        }
        case 1: {
            LoadFlagFile(static_cast<uint32_t>(PopInt()), nullptr);
            // store_.name is read after the load, so the script opened is the one named by the
            // store as it stands then. The throw leaves Execute without returning to the caller.
            doc_.StartScript(doc_.OpenScriptArchive(store_.name));
            throw kDocRestore;
        }
        case 2:
            SaveFlagFile(static_cast<uint32_t>(PopInt()), nullptr);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10: {
            const uint32_t slot = static_cast<uint32_t>(PopInt());
            const int32_t first = PopInt(), count = PopInt();
            // Subs 3 and 7 give array 0 and subs 6 and 10 give array 3; subs 3 to 6 load and 7 to
            // 10 save.
            const auto array = static_cast<RANGE_ARRAY>((sub - 3) % 4);
            if (sub <= 6)
                LoadRange(array, slot, first, count);
            else
                SaveRange(array, slot, first, count);
            break;
        }
        case 11:
            ApplyLoaded(static_cast<uint32_t>(PopInt()), nullptr);
            break;
        case 12:
            ReloadFlagFile(static_cast<uint32_t>(PopInt()), nullptr);
            break;
        case 13:
            ClearStore();
            break;
        case 14: {
            const int32_t first = PopInt(), end = PopInt(), value = PopInt();
            // Fills byte flags first to end - 1 with the value cut to 8 bits. Example: 2000, 2018,
            // 1 sets 18 flags, and a value of 257 stores 1. An empty or reversed range does
            // nothing.
            if (first >= end) break;
            if (first < 0 ||
                static_cast<int64_t>(end) > static_cast<int64_t>(store_.byteFlags.size())) {
                ReportError(kWritePast);
                break;
            }
            std::fill(store_.byteFlags.begin() + first, store_.byteFlags.begin() + end,
                      static_cast<uint8_t>(value));
            break;
        }
        default:
            break;
    }
}
