/*
 * Carries out library 27's commands on two script-state tables of the document: live_, which the
 * keyed commands read and change, and checkpoint_, which a save writes. Keyed commands copy values
 * between a table entry and the store's general values, each key built from a high and a low
 * 16-bit half. Reading a slot clears the live table, parses the file into it and then copies it to
 * the checkpoint, so both hold the loaded state; sub-command 11 makes the same copy without a
 * file.
 */
#include "script/lib/func_save.h"

#include "core/broken_file_text.h"
#include "core/file.h"
#include "core/folder_change.h"
#include "script/lib/save_path.h"
#include "script/lib/script_document.h"

namespace {

// Each half is cut to 16 bits before the key is built, so 65537 and 1 give the same half.
uint32_t Key(int32_t high, int32_t low) {
    return MakeValueKey(static_cast<uint16_t>(low), static_cast<uint16_t>(high));
}

}  // namespace

CFuncSave::CFuncSave(CScriptDocument& doc)
    : IFunc(doc), live_(&doc.scriptState), checkpoint_(&doc.checkpointTable) {}

void CFuncSave::WriteSaveData(uint32_t slot) {
    WriteSaveDataTo(BuildSaveDataPath(doc_, slot));
}

bool CFuncSave::WriteSaveDataTo(const CStringUTF8& path) {
    if (checkpoint_->SaveFile(path)) return true;
    // Told in the flag library's words, whose files it is written with.
    ReportNotWritten(path, "%s が作成出来ません。");
    return false;
}

void CFuncSave::ReadSaveData(uint32_t slot) {
    const CStringUTF8 path = BuildSaveDataPath(doc_, slot);
    // Cleared first, so a missing file leaves the table empty rather than holding the previous
    // state.
    live_->Clear();
    std::string bytes;
    if (ReadSettledFile(path, bytes) && !live_->Parse(bytes))
        ReportError(MakeFormattedString("%s is not a save data file", path.c_str()));
    // Copied even when the read or parse failed, so the checkpoint always matches the live table
    // after a read.
    checkpoint_->Assign(*live_);
}

void CFuncSave::RecordScriptPosition() {
    doc_.SaveScriptState(*checkpoint_);
}

bool CFuncSave::ValuesInside(int32_t first, int64_t count) {
    // A count of 0 or less touches nothing and passes unchecked. The sum is made in int64, so
    // first = INT32_MAX with count 1 gives 2^31 and fails instead of wrapping.
    if (count <= 0) return true;
    if (first >= 0 && first + count <= static_cast<int64_t>(store_.values.size())) return true;
    ReportError(MakeFormattedString("汎用変数 %d から %lld は範囲外です", first,
                                    static_cast<long long>(first + count - 1)));
    return false;
}

void CFuncSave::FetchEntry(int32_t first, int32_t high, int32_t low) {
    const VALUE_TABLE_ENTRY* e = live_->Find(Key(high, low));
    if (!e) return PushInt(0);
    // All or nothing: 3 values at first 98 with 100 general values gives 101 > 100, so nothing is
    // copied and 0 is pushed.
    if (!ValuesInside(first, static_cast<int64_t>(e->values.size()))) return PushInt(0);
    for (size_t k = 0; k < e->values.size(); ++k) store_.values[first + k] = e->values[k];
    PushInt(1);
}

void CFuncSave::ListGroup(int32_t first, int32_t group) {
    std::vector<uint16_t> lows;
    // Takes the low halves of keys whose upper 16 bits equal the group's low 16 bits, in Entries
    // order; a group of -1 matches 0xFFFF.
    for (const VALUE_TABLE_ENTRY& e : live_->Entries())
        if ((e.key >> 16) == (static_cast<uint32_t>(group) & 0xFFFF))
            lows.push_back(static_cast<uint16_t>(e.key));
    // If the list does not fit from first, no value is written and 0 is pushed; otherwise the
    // count found is pushed, 0 when none match.
    if (!ValuesInside(first, static_cast<int64_t>(lows.size()))) return PushInt(0);
    for (size_t j = 0; j < lows.size(); ++j) {
        SCRIPT_VALUE& v = store_.values[first + j];
        v.type = kValueInteger;
        v.integer = lows[j];
    }
    PushInt(static_cast<int32_t>(lows.size()));
}

void CFuncSave::StoreEntry(int32_t first, int32_t count, int32_t high, int32_t low) {
    VALUE_TABLE_ENTRY entry;
    entry.key = Key(high, low);
    // A count of 0 or less stores the key with no values; a range outside the store stores nothing
    // at all.
    if (count > 0) {
        if (!ValuesInside(first, count)) return;
        entry.values.assign(store_.values.begin() + first, store_.values.begin() + first + count);
    }
    live_->Set(entry);
}

void CFuncSave::RemoveEntry(int32_t high, int32_t low) {
    live_->Remove(Key(high, low));
}

void CFuncSave::Execute(CScript&) {
    // Arguments are popped in the order their names are listed. Each declarator's initializer is
    // sequenced before the next, so case 2 pops first, then high, then low.
    switch (PopInt()) {
        case 0:
            // A negative slot becomes a large unsigned number here.
            WriteSaveData(static_cast<uint32_t>(PopInt()));
            break;
        case 1:
            ReadSaveData(static_cast<uint32_t>(PopInt()));
            break;
        case 2: {
            const int32_t first = PopInt(), high = PopInt(), low = PopInt();
            FetchEntry(first, high, low);
            break;
        }
        case 3: {
            const int32_t first = PopInt(), group = PopInt();
            ListGroup(first, group);
            break;
        }
        case 4: {
            const int32_t first = PopInt(), count = PopInt(), high = PopInt(), low = PopInt();
            StoreEntry(first, count, high, low);
            break;
        }
        case 5: {
            const int32_t high = PopInt(), low = PopInt();
            RemoveEntry(high, low);
            break;
        }
        case 6:
            live_->RemoveGroup(static_cast<uint16_t>(PopInt()));
            break;
        case 7:
            live_->Clear();
            break;
        case 8:
            // Sub-command 8 records the script position into the checkpoint table; 9 restores it
            // from the live table.
            RecordScriptPosition();
            break;
        case 9:
            doc_.RestoreScriptState(*live_);
            break;
        case 10:
            doc_.JumpToCheckpoint();
            break;
        case 11:
            checkpoint_->Assign(*live_);
            break;
        default:
            break;
    }
}
