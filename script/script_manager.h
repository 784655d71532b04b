// The interpreter: the value stack, script-defined functions, choice lists,
// the log buffer's current entry and the library table. ExecuteStep runs
// exactly one instruction of a script; what lies beyond the machine it asks
// of its host.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/string.h"
#include "script/flag.h"
#include "script/log_buffer.h"
#include "script/opcodes.h"
#include "script/script.h"
#include "script/script_host.h"
#include "script/value.h"

struct SCRIPT_FUNCTION {
    int32_t count = 0;
    uint32_t position = 0;  // a cursor value in the defining script
    std::shared_ptr<CScript> script;
};

// One entry of a choice list: the label code that follows the choice
// instruction (run as an attached script) and the value the choice gives.
struct CHOICE_ENTRY {
    std::shared_ptr<CScript> script;
    uint32_t offset = 0;
    int32_t value = 0;

    const uint8_t* Label() const { return script->Code() + offset; }
    size_t LabelSize() const { return script->CodeSize() - offset; }
};

// A library of the library-call instruction: pops its sub-command and arguments, pushes one value.
using ScriptLibrary = std::function<void(CScript& script)>;
constexpr uint32_t kLibraryCount = 30;  // ids 1 to 29

class CScriptManager {
public:
    explicit CScriptManager(IScriptHost& host);
    CScriptManager(const CScriptManager&) = delete;
    CScriptManager& operator=(const CScriptManager&) = delete;

    void ExecuteStep(CScript& script);

    void Push(const SCRIPT_VALUE& v) { stack_.push_back(v); }
    void PushInt(int32_t i) { stack_.emplace_back(i); }
    // Removes the top; on an empty stack reports it and gives integer 0.
    SCRIPT_VALUE PopValue();
    std::vector<SCRIPT_VALUE>& Stack() { return stack_; }

    uint8_t ReadScriptByte(CScript& script) {
        constexpr uint32_t kMask = kSysFlagRecord | kSysFlagRecordCode;
        if ((Flags() & kMask) == kMask && !AtEnd(script)) RecordReplayByte(script.ReadByte(0));
        return script.ReadByte(1);
    }
    uint8_t ReadTextByte(CScript& script) {
        constexpr uint32_t kMask = kSysFlagRecord | kSysFlagEntryOpen;
        if ((Flags() & kMask) == kMask && !AtEnd(script)) RecordReplayByte(script.ReadByte(0));
        return script.ReadByte(1);
    }

    void DefineScriptFunction(int32_t id, int32_t count, CScript& script);
    void CallScriptFunction(CScript& script);
    void CallLibrary(CScript& script);
    void OutputText(CScript& script);
    void ShowText(const CStringUTF8& text);
    void ExecuteEscape(CScript& script);

    void RegisterLibrary(uint32_t id, ScriptLibrary library);
    void RecordReplayByte(uint8_t b);

    std::map<int32_t, SCRIPT_FUNCTION> functions;
    int32_t currentChoiceGroup = 0;
    std::map<int32_t, std::vector<CHOICE_ENTRY>> choices;
    CLogBuffer log;
    // The voice names that the voice library collects while a backlog entry
    // is replayed.
    std::vector<CStringUTF8> collectedVoices;
    // The read-text record: message n is bit 0x80 >> (n & 7) of byte n >> 3.
    std::vector<uint8_t> readText;
    // What the record's file held when the run began, once the library has
    // read it (before the run's first write): every write keeps its pages.
    std::vector<uint8_t> readTextAtStart;
    bool readTextAtStartKnown = false;
    int32_t lineStart = 0;  // the line-breaking rule's line-start word
    // The text-run word: the backlog sets it to 0 before and after it
    // replays an entry's text.
    int32_t textRun = 0;
    // The wait word: the message window clears it when a page ends.
    int32_t waitWord = 0;
    // The base name of the current language table (the extended library's
    // function 6 sets it; the backlog reads it and writes it back).
    CStringUTF8 languageTable;
    std::mt19937 random;

private:
    static bool AtEnd(const CScript& s) { return s.GetPosition() >= s.CodeSize(); }
    uint32_t Flags() const { return store_.SystemFlags(); }
    uint32_t ReadOperand(CScript& script);
    void Report(const CStringUTF8& message);
    // Reports the message and ends the program as after a fatal error: the
    // script cannot go on.
    [[noreturn]] void Fatal(const CStringUTF8& message);
    void Jump(CScript& script, uint32_t target);
    void BinaryOp(uint8_t op);
    void ReadVariable(uint8_t kind);
    void StoreVariable(uint8_t kind);
    SCRIPT_VALUE* SystemValue(uint32_t index);

    IScriptHost& host_;
    FLAG_OBJECT& store_;
    std::vector<SCRIPT_VALUE> stack_;
    std::array<ScriptLibrary, kLibraryCount> libraries_;
};
