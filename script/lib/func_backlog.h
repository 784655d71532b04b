// Library 22: creates the backlog's log entries, opens and closes the entry
// of each message and answers what the entries hold. A log grows to at most
// CLogBuffer::kMaxEntries entries; a request past that, or one that finds no
// memory, is reported and the script goes on.
#pragma once
#include "script/lib/func.h"

class CFuncBackLog : public IFunc {
public:
    explicit CFuncBackLog(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;

    // Opens the entry of the message that begins (also run by the
    // interpreter before each text step) while backlog recording is on.
    static void RecordMessage(CScriptDocument& doc);
    // Closes the current message's entry with two zero bytes.
    static void EndMessage(CScriptDocument& doc);
};
