// Library 29, the extended library: the bridge from scripts to the system
// side. One object lives as long as the interpreter. Built so far: 5 a file
// name localised for the player's language, 6 the language-table texts (the
// base name is the interpreter's), 7 the speaker's name of the latest
// recorded backlog entry, 10 the message window's text cleared (10), the
// window hidden (11) or hidden at once (14), 23 the script's confirmation
// dialog n (dialog n + 9); every other function reports that it is not
// available and takes nothing from the stack.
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
    void SpeakerName(const CStringUTF8& name);
    void MessageWindow(int32_t sub);
    void Confirmation(int32_t n);
};
