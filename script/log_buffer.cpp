#include "script/log_buffer.h"

#include <new>
#include <stdexcept>

#include "script/script_document.h"

bool CLogBuffer::Advance(CScriptDocument& doc) {
    if (entries.empty()) return false;
    if (cursor < 0) cursor = -1;
    if (static_cast<size_t>(++cursor) >= entries.size()) {
        entries.erase(entries.begin());
        try {
            entries.push_back(std::make_unique<LOG_ENTRY>());
        } catch (const std::bad_alloc&) {
            throw CExecException("Failed to create the Log Buffer");
        }
        cursor = static_cast<int32_t>(entries.size()) - 1;
    }
    FLAG_OBJECT& store = doc.variables;
    const bool open = store.SystemFlags() & kSysFlagEntryOpen;
    store.ClearSystemFlagBits(kSysFlagEntryOpen);
    store.SetSystemFlagBits(kSysFlagSavingState);
    LOG_ENTRY& entry = *entries[cursor];
    entry.table.Assign(doc.scriptState);
    entry.snapshot = store;
    doc.SaveScriptState(entry.table);
    store.ClearSystemFlagBits(kSysFlagSavingState);
    if (open) store.SetSystemFlagBits(kSysFlagEntryOpen);
    return true;
}

void CLogBuffer::Append(size_t n) {
    try {
        entries.reserve(entries.size() + n);
        for (size_t i = 0; i < n; ++i) entries.push_back(std::make_unique<LOG_ENTRY>());
    } catch (const std::bad_alloc&) {
        throw CExecException("Failed to create the log Buffer");
    } catch (const std::length_error&) {
        throw CExecException("Failed to create the log Buffer");
    }
}
