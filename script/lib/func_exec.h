// Library 29, the extended library: the bridge from scripts to the system
// side. One object lives as long as the interpreter. Built so far: function
// 6, the language-table texts (the base name is the interpreter's), 14, the
// auto save, and -1, a blank thumbnail; every other function reports that it
// is not available and takes nothing from the stack.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "script/lib/func.h"

struct LOG_ENTRY;

class CFuncExec : public IFunc {
public:
    explicit CFuncExec(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;

    // General value 54: while set, the next auto save is skipped (and the
    // value cleared).
    static constexpr size_t kValueSkipAutoSave = 54;

private:
    void LanguageText();
    // -1 (slot, width, height): width x height x 4 zero bytes as the slot's
    // thumbnail file.
    void BlankThumbnail();
    // 14: the document's auto save, unless general value 54 skips it.
    void AutoSave();
    // The last entry with recorded bytes (the entries are filled in order);
    // null when none has any.
    LOG_ENTRY* LatestRecordedEntry();
};
