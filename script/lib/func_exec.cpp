#include "script/lib/func_exec.h"

#include "script/lib/library_services.h"
#include "script/log_buffer.h"
#include "script/lib/script_document.h"

void CFuncExec::Execute(CScript&) {
    const int32_t function = PopInt();
    switch (function) {
        case 6:
            LanguageText();
            break;
        case 17:
            RunTitle();
            break;
        default:
            ReportError(MakeFormattedString(
                "The function %d of the extended library is not available", function));
            break;
    }
}

LOG_ENTRY* CFuncExec::LatestRecordedEntry() {
    size_t used = 0;
    for (const auto& entry : manager_.log.entries) used += entry && !entry->replay.empty();
    if (used == 0 || used > manager_.log.entries.size()) return nullptr;
    return manager_.log.entries[used - 1].get();
}

void CFuncExec::LanguageText() {
    const int32_t sub = PopInt();
    const uint32_t flags = store_.SystemFlags();
    switch (sub) {
        case 0: {
            const int32_t id = PopInt();
            if (flags & (kSysFlagMeasureTotal | kSysFlagMeasureLines)) return;
            if (!(flags & kSysFlagBacklogMode)) {
                if (LOG_ENTRY* entry = LatestRecordedEntry())
                    entry->languageTable = manager_.languageTable;
            }
            IScriptLanguageText* text = doc_.LanguageText();
            if (text == nullptr) {
                ReportError("The language table is not available");
                return;
            }
            text->SelectTable(manager_.languageTable);
            text->LayoutMessage(id);
            break;
        }
        case 1: {
            const int32_t id = PopInt();
            if (flags & (kSysFlagMeasureTotal | kSysFlagBacklogMode)) return;
            if (LOG_ENTRY* entry = LatestRecordedEntry()) entry->nameMessageId = id;
            break;
        }
        case 2: {
            manager_.languageTable = PopText();
            IScriptLanguageText* text = doc_.LanguageText();
            if (text == nullptr) {
                ReportError("The language table is not available");
                return;
            }
            text->SelectTable(manager_.languageTable);
            break;
        }
        default:
            break;
    }
}

void CFuncExec::RunTitle() {
    const int32_t mode = PopInt();
    SCRIPT_VALUE result;
    if (!doc_.RunTitleScreen(mode, result)) result = SCRIPT_VALUE(1);
    manager_.Push(result);
}
