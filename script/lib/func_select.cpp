/*
 * Carries out library 1's choice commands and library 21's script changes on the document and its
 * manager. Choice sub-command 0 empties a choice list and makes it current, and 2 runs the choice
 * screen and pushes the chosen integer. Sub-command 8 returns to the checkpoint, then jumps to the
 * entry named by a system value. Library 21 opens a script from an archive and starts it, enters
 * it, or keeps it resident and enters it.
 */
#include "script/lib/func_select.h"

#include "script/lib/script_document.h"

void CFuncSelect::Execute(CScript&) {
    switch (PopInt()) {
        case 0: {
            const int32_t list = PopInt();
            manager_.choices[list].clear();
            manager_.currentChoiceGroup = list;
            break;
        }
        case 1:
            doc_.selectBuffer.Clear();
            break;
        case 2: {
            SCRIPT_VALUE result;
            if (!doc_.RunChoiceScreen(result)) {
                ReportError("The choice window is not available");
                // Without a choice window, the integer of a default-built value is pushed, so the
                // script still gets one value.
                result = SCRIPT_VALUE();
            }
            PushInt(result.integer);
            break;
        }
        case 6:
        case 7:
            // Sub-commands 6 and 7 drop one argument and do nothing else.
            Pop();
            break;
        case 8: {
            doc_.JumpToCheckpoint();
            const int32_t n = SystemInt(kSysChoiceCheckpoint);
            if (!doc_.currentScript || !doc_.currentScript->JumpToEntryB(static_cast<uint32_t>(n)))
                ReportError(
                    MakeFormattedString("選択肢のチェックポイント %d がスクリプトにありません", n));
            break;
        }
        default:
            break;
    }
}

void CFuncScript::Execute(CScript&) {
    const int32_t sub = PopInt();
    if (sub < 0 || sub > 2) return;
    std::shared_ptr<CScript> script = doc_.OpenScriptArchive(PopText());
    switch (sub) {
        case 0:
            doc_.StartScript(std::move(script));
            // Starting or entering clears the manager's stack; a kept script (2) leaves it as it
            // is.
            manager_.Stack().clear();
            break;
        case 1:
            doc_.EnterScript(std::move(script));
            manager_.Stack().clear();
            break;
        case 2:
            script->SetKept();
            doc_.residentScripts.push_back(script);
            doc_.EnterScript(std::move(script));
            break;
    }
}
