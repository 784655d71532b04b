/*
 * Writes a script-state table's running-script records from the running list, taking the last
 * script's checkpoint number from the variable store.
 */
#include "script/saved_state.h"

#include <algorithm>

void SaveRunningScripts(VALUE_TABLE& table, const std::vector<std::shared_ptr<CScript>>& running,
                        const FLAG_OBJECT& store) {
    // Old records go first, so none outlives a shorter list.
    table.RemoveGroup(kRunningScriptGroup);
    // The index is the key's 16-bit part, hence the cap.
    const size_t count = std::min<size_t>(running.size(), 0x10000);
    for (size_t i = 0; i < count; ++i) {
        const CScript& s = *running[i];
        const bool last = i + 1 == running.size();
        const int32_t position =
            last ? SystemInt(store, kSysCheckpoint) : static_cast<int32_t>(s.GetPosition());
        VALUE_TABLE_ENTRY entry;
        entry.key = MakeValueKey(static_cast<uint16_t>(i), kRunningScriptGroup);
        entry.values = {SCRIPT_VALUE::Text(s.Name()), SCRIPT_VALUE(position),
                        SCRIPT_VALUE(last ? 1 : 0)};
        table.Set(entry);
    }
}
