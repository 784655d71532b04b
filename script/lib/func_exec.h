// Library 29, the extended library: the bridge from scripts to the system
// side. One object lives as long as the interpreter. Built so far: function
// 6, the language-table texts (the base name is the interpreter's), and
// function 17, the title screen; every other function reports that it is
// not available and takes nothing from the stack.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "script/lib/func.h"

struct LOG_ENTRY;

class CFuncExec : public IFunc {
public:
    explicit CFuncExec(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;

private:
    void LanguageText();
    // The title screen in the start mode popped; its result is pushed (1,
    // "start", when there is no title screen to run).
    void RunTitle();
    // The last entry with recorded bytes (the entries are filled in order);
    // null when none has any.
    LOG_ENTRY* LatestRecordedEntry();
};
