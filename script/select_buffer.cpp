/*
 * Keeps the choice history as a list of records, each made at a choice checkpoint from the
 * variable store, a copy of the value table and the running scripts. Add looks back from the
 * cursor for a record with the same variables and links to it instead of copying them; Data then
 * follows the chain. After each Add the cursor points at the newest record, and Clear empties the
 * list.
 */
#include "script/select_buffer.h"

#include <algorithm>
#include <new>

#include "script/saved_state.h"

namespace {

// Equal variables, system value 54 (the choice checkpoint) excepted.
bool SameVariables(const SELECT_RECORD& r, const FLAG_OBJECT& store) {
    // Sizes and the flag vectors are compared first; the value-by-value loops run only when these
    // match.
    if (!(r.name == store.name) || r.byteFlags != store.byteFlags ||
        r.wordFlags != store.wordFlags || r.values.size() != store.values.size() ||
        r.systemValues.size() != store.systemValues.size())
        return false;
    for (size_t i = 0; i < r.values.size(); ++i)
        if (!(r.values[i] == store.values[i])) return false;
    for (size_t i = 0; i < r.systemValues.size(); ++i)
        if (i != kSysChoiceCheckpoint && !(r.systemValues[i] == store.systemValues[i]))
            return false;
    return true;
}

}  // namespace

void CSelectBuffer::Add(const FLAG_OBJECT& store, const VALUE_TABLE& table,
                        const std::vector<std::shared_ptr<CScript>>& running) {
    try {
        auto record = std::make_unique<SELECT_RECORD>();
        // The search starts at the cursor, or at the last record when the cursor is past it; with
        // cursor -1 or no records, nothing is searched. Example: three records and cursor 1 search
        // records 1, then 0.
        const int32_t last = std::min<int32_t>(cursor_, static_cast<int32_t>(records_.size()) - 1);
        for (int32_t i = last; i >= 0; --i) {
            if (SameVariables(records_[i]->Data(), store)) {
                record->link = records_[i].get();
                break;
            }
        }
        if (!record->link) {
            record->name = store.name;
            record->byteFlags = store.byteFlags;
            record->wordFlags = store.wordFlags;
            record->systemValues = store.systemValues;
            record->values = store.values;
        }
        record->table.Assign(table);
        // The choice checkpoint is left out of matching, so each record keeps its own copy even
        // when linked.
        if (store.systemValues.size() > kSysChoiceCheckpoint)
            record->choiceCheckpoint = store.systemValues[kSysChoiceCheckpoint];
        SaveRunningScripts(record->table, running, store);
        records_.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        throw CExecException("Failed to create the Select Buffer");
    }
    cursor_ = static_cast<int32_t>(records_.size()) - 1;
}

void CSelectBuffer::Clear() {
    records_.clear();
    cursor_ = -1;
}
