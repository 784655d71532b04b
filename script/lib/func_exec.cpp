#include "script/lib/func_exec.h"

#include <vector>

#include "core/file.h"
#include "script/lib/library_services.h"
#include "script/lib/save_path.h"
#include "script/log_buffer.h"
#include "script/lib/script_document.h"

void CFuncExec::Execute(CScript&) {
    const int32_t function = PopInt();
    switch (function) {
        case -1:
            BlankThumbnail();
            break;
        case 6:
            LanguageText();
            break;
        case 14:
            AutoSave();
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

void CFuncExec::BlankThumbnail() {
    const int32_t slot = PopInt();
    const int32_t width = PopInt();
    const int32_t height = PopInt();
    // A size that is negative or larger than a screen picture is refused
    // rather than written.
    constexpr int64_t kLargest = int64_t{1} << 28;
    const int64_t bytes = int64_t{width} * height * 4;
    if (slot < 0 || width < 0 || height < 0 || bytes > kLargest) {
        ReportError(MakeFormattedString("A blank thumbnail of slot %d, %d x %d, cannot be written",
                                        slot, width, height));
        return;
    }
    const std::vector<uint8_t> zeros(static_cast<size_t>(bytes), 0);
    const CStringUTF8 path = BuildThumbnailPath(doc_, static_cast<uint32_t>(slot));
    if (!WriteFileAtomically(path, zeros.data(), static_cast<uint32_t>(zeros.size())))
        ReportError(MakeFormattedString("The thumbnail %s cannot be written", path.c_str()));
}

void CFuncExec::AutoSave() {
    // General value 54 set: this one auto save is skipped.
    if (store_.values.size() > kValueSkipAutoSave &&
        store_.values[kValueSkipAutoSave].integer != 0) {
        store_.values[kValueSkipAutoSave] = SCRIPT_VALUE(0);
        return;
    }
    if (store_.values.size() > kValueSkipAutoSave)
        store_.values[kValueSkipAutoSave] = SCRIPT_VALUE(1);
    doc_.AutoSave();
    if (store_.values.size() > kValueSkipAutoSave)
        store_.values[kValueSkipAutoSave] = SCRIPT_VALUE(0);
}
