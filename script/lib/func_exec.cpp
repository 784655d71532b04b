#include "script/lib/func_exec.h"

#include <cstdint>

#include "core/config.h"
#include "script/lib/library_services.h"
#include "script/log_buffer.h"
#include "script/lib/script_document.h"

void CFuncExec::Execute(CScript&) {
    const int32_t function = PopInt();
    switch (function) {
        case 5:
            PushText(LocalizeFileName(PopText()));
            break;
        case 6:
            LanguageText();
            break;
        case 7:
            SpeakerName(PopText());
            break;
        case 10:
            MessageWindow(PopInt());
            break;
        case 23:
            Confirmation(PopInt());
            break;
        default:
            ReportError(MakeFormattedString(
                "The function %d of the extended library is not available", function));
            break;
    }
}


void CFuncExec::LanguageText() {
    const int32_t sub = PopInt();
    const uint32_t flags = store_.SystemFlags();
    switch (sub) {
        case 0: {
            const int32_t id = PopInt();
            if (flags & (kSysFlagMeasureTotal | kSysFlagMeasureLines)) return;
            if (!(flags & kSysFlagBacklogMode)) {
                if (LOG_ENTRY* entry = manager_.log.NewestRecorded())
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
            if (LOG_ENTRY* entry = manager_.log.NewestRecorded()) entry->nameMessageId = id;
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

void CFuncExec::SpeakerName(const CStringUTF8& name) {
    if (store_.SystemFlags() & (kSysFlagMeasureTotal | kSysFlagBacklogMode)) return;
    // Text values are UTF-8 already (the interpreter reads pushed texts as
    // UTF-8), so the name is kept as it came.
    if (LOG_ENTRY* entry = manager_.log.NewestRecorded()) entry->name = name;
}

void CFuncExec::MessageWindow(int32_t sub) {
    if (sub != 10 && sub != 11 && sub != 14) return;
    IScriptMessageWindow* window = doc_.MessageWindow();
    if (window == nullptr) {
        ReportError("The message window is not available");
        return;
    }
    if (sub == 10)
        window->ClearText();
    else if (sub == 11)
        window->Hide();
    else
        window->HideNow();
}

void CFuncExec::Confirmation(int32_t n) {
    // The script's dialogs are numbered from 9 on.
    const int64_t number = int64_t{n} + 9;
    if (number < 9 || number > INT32_MAX || !doc_.RunConfirmation(static_cast<int32_t>(number), 200))
        ReportError(MakeFormattedString("The confirmation dialog %d could not be made", n));
}
