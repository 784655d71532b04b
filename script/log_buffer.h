// The backlog's log buffer: one entry per message shown, holding the bytes
// that replay it, the text as displayed and copies of the script state and
// of the variable store taken when the message began.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "script/flag.h"
#include "script/script.h"
#include "script/value_table.h"

// One backlog entry. The record's fields in order, with the names both the
// script engine and the screens use: the replay bytes (the page's recorded
// text); the text; the second text, the speaker's name; the third text; a
// word (shown); the fourth text, the base name of the language table the
// page's language text came from; two signed words, the name's language id
// and the page's language-message id (-1 none); a word that holds the voice
// and resume flags; the script-state copy; the variable-store snapshot.
struct LOG_ENTRY {
    // Empty while the entry is free. Once recorded it is kept ending in a
    // zero byte, so that the bytes run as a script end with the end code.
    std::vector<uint8_t> replay;
    CStringUTF8 text;       // the displayed text, a line feed per new line
    CStringUTF8 name;       // the speaker's name
    CStringUTF8 extraText;  // kept for the backlog screen
    uint32_t shown = 0;
    CStringUTF8 languageTable;
    int32_t nameMessageId = -1;  // -1: the name is plain text
    int32_t messageId = -1;      // the page's language message, -1 none
    uint8_t hasVoice = 0;
    uint8_t resume = 0;
    CStringUTF8 voiceFile;  // the voice the page reserved (the voice library)
    VALUE_TABLE table;
    FLAG_OBJECT snapshot;

    // Replaces the terminating zero by the byte and appends a new zero.
    void RecordByte(uint8_t b) {
        if (!replay.empty() && replay.back() == 0) replay.pop_back();
        replay.push_back(b);
        replay.push_back(0);
    }
    // The backlog screen's accessors.
    const VALUE_TABLE& Table() const { return table; }
    const FLAG_OBJECT& Snapshot() const { return snapshot; }
};

class CLogBuffer {
public:
    // The most entries a script may make: each keeps a copy of the variable
    // store, and a backlog holds a few hundred messages.
    static constexpr size_t kMaxEntries = 10000;

    std::vector<std::unique_ptr<LOG_ENTRY>> entries;
    int32_t cursor = 0;

    // The entry at the cursor; null when the cursor names none (an empty log).
    LOG_ENTRY* Current() {
        if (cursor < 0 || static_cast<size_t>(cursor) >= entries.size()) return nullptr;
        return entries[cursor].get();
    }
    // The newest entry with recorded bytes (entries are kept oldest first,
    // and those past the cursor are empty); null when none has any.
    LOG_ENTRY* NewestRecorded() {
        for (size_t i = entries.size(); i-- > 0;)
            if (entries[i] && !entries[i]->replay.empty()) return entries[i].get();
        return nullptr;
    }
    // Moves to the next entry, dropping the oldest when the cursor passes the
    // end, and fills it with copies of the script state (with the running
    // scripts' records) and of the variable store. False when the buffer has
    // no entries.
    bool Advance(FLAG_OBJECT& store, const VALUE_TABLE& state,
                 const std::vector<std::shared_ptr<CScript>>& running);
    // While backlog recording is on and the current message has no entry
    // yet: advances to a new entry and marks it open in the system flags.
    // False when an entry was due but the buffer has none.
    bool OpenEntry(FLAG_OBJECT& store, const VALUE_TABLE& state,
                   const std::vector<std::shared_ptr<CScript>>& running);
    // While recording is on: ends the open entry's replay bytes with two zero
    // bytes and marks the entry closed.
    void CloseEntry(FLAG_OBJECT& store);
    // The entries that hold a message (a non-empty replay); the others are
    // free.
    int32_t CountUsed() const;
    // Appends n empty entries; throws "Failed to create the log Buffer" when
    // one cannot be made.
    void Append(size_t n);
    // Forgets every message, as a fresh log of the same number of entries: a
    // loaded game, and a script that empties the log, start a backlog of
    // their own.
    void Forget();
};
