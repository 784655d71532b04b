/*
 * Keeps the backlog's entries. At a message's start OpenEntry calls Advance, which steps the
 * cursor to the next entry and copies the script state, the running scripts and the variable store
 * into it; OpenEntry then marks the entry open in the system flags, and CloseEntry later ends its
 * replay bytes. CountUsed, Append and Forget count, grow and clear the log.
 */
#include "script/log_buffer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "script/saved_state.h"

bool CLogBuffer::Advance(FLAG_OBJECT& store, const VALUE_TABLE& state,
                         const std::vector<std::shared_ptr<CScript>>& running) {
    if (entries.empty()) return false;
    // A negative cursor restarts from -1, so the increment below lands on entry 0.
    if (cursor < 0) cursor = -1;
    // Past the end the oldest entry is dropped and a fresh one appended, so the count stays the
    // same: with 3 entries and the cursor at 2, the cursor becomes 3, entry 0 goes, and the cursor
    // returns to 2, the new entry.
    if (static_cast<size_t>(++cursor) >= entries.size()) {
        entries.erase(entries.begin());
        try {
            entries.push_back(std::make_unique<LOG_ENTRY>());
        } catch (const std::bad_alloc&) {
            throw CExecException("Failed to create the Log Buffer");
        }
        cursor = static_cast<int32_t>(entries.size()) - 1;
    }
    // The open bit is cleared and the saving bit set while the copies are taken, so the snapshot
    // holds them that way; the open bit is put back afterwards.
    const bool open = store.SystemFlags() & kSysFlagEntryOpen;
    store.ClearSystemFlagBits(kSysFlagEntryOpen);
    store.SetSystemFlagBits(kSysFlagSavingState);
    LOG_ENTRY& entry = *entries[cursor];
    entry.table.Assign(state);
    entry.snapshot = store;
    SaveRunningScripts(entry.table, running, store);
    // The entry now holds the state its message began in: the backlog may
    // resume the game from it.
    entry.resume = 1;
    store.ClearSystemFlagBits(kSysFlagSavingState);
    if (open) store.SetSystemFlagBits(kSysFlagEntryOpen);
    return true;
}

bool CLogBuffer::OpenEntry(FLAG_OBJECT& store, const VALUE_TABLE& state,
                           const std::vector<std::shared_ptr<CScript>>& running) {
    // A store whose system values do not reach the flags word has nothing to record into, and this
    // counts as success.
    if (store.systemValues.size() <= kSysFlags) return true;
    const uint32_t flags = store.SystemFlags();
    if (!(flags & kSysFlagRecord) || (flags & kSysFlagEntryOpen)) return true;
    if (!Advance(store, state, running)) return false;
    store.SetSystemFlagBits(kSysFlagEntryOpen);
    return true;
}

void CLogBuffer::CloseEntry(FLAG_OBJECT& store) {
    const uint32_t flags = store.SystemFlags();
    if (!(flags & kSysFlagRecord)) return;
    if (flags & kSysFlagEntryOpen) {
        // An empty log has no entry at the cursor: nothing to close.
        if (LOG_ENTRY* entry = Current()) {
            // The trailing zero gives way to two zeros; an empty replay gets the two zeros as
            // well, which makes the entry count as used.
            if (!entry->replay.empty()) entry->replay.pop_back();
            entry->replay.push_back(0);
            entry->replay.push_back(0);
        }
    }
    store.ClearSystemFlagBits(kSysFlagEntryOpen);
}

int32_t CLogBuffer::CountUsed() const {
    return static_cast<int32_t>(
        std::count_if(entries.begin(), entries.end(),
                      [](const std::unique_ptr<LOG_ENTRY>& e) { return !e->replay.empty(); }));
}

void CLogBuffer::Append(size_t n) {
    try {
        // Reserving too many entries throws length_error, which is turned into the same error as a
        // failed allocation.
        entries.reserve(entries.size() + n);
        for (size_t i = 0; i < n; ++i) entries.push_back(std::make_unique<LOG_ENTRY>());
    } catch (const std::bad_alloc&) {
        throw CExecException("Failed to create the log Buffer");
    } catch (const std::length_error&) {
        throw CExecException("Failed to create the log Buffer");
    }
}

void CLogBuffer::Forget() {
    // Each entry afresh, so that the copies of the store the messages kept go
    // with them.
    for (std::unique_ptr<LOG_ENTRY>& entry : entries)
        if (entry) *entry = LOG_ENTRY();
    // The entries stay, so the cursor goes back to the first of them.
    cursor = 0;
}
