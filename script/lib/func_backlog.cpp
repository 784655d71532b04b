#include "script/lib/func_backlog.h"

#include "script/lib/script_document.h"
#include "script/system_values.h"

void CFuncBackLog::RecordMessage(CScriptDocument& doc) {
    doc.OpenMessageEntry();
}

void CFuncBackLog::EndMessage(CScriptDocument& doc) {
    doc.Manager().log.CloseEntry(doc.variables);
}

void CFuncBackLog::Execute(CScript&) {
    CLogBuffer& log = manager_.log;
    const auto used = [&log] { return log.CountUsed(); };
    const auto inside = [&log](int32_t i) {
        return i >= 0 && static_cast<size_t>(i) < log.entries.size();
    };
    switch (PopInt()) {
        case 0: {
            const int32_t n = PopInt();
            if (n < 0) return ReportError(MakeFormattedString("履歴の数が負の値です (%d)", n));
            if (static_cast<size_t>(n) > CLogBuffer::kMaxEntries - log.entries.size())
                return ReportError(
                    MakeFormattedString("履歴は %zu 件を超えられません", CLogBuffer::kMaxEntries));
            try {
                log.Append(static_cast<size_t>(n));
            } catch (const CExecException& e) {
                ReportError(e);
            }
            break;
        }
        case 1:
            // A fresh log of the same size: the next message opens an entry
            // of its own, with its own state to resume, not the emptied one
            // a message left open.
            log.Forget();
            store_.ClearSystemFlagBits(kSysFlagEntryOpen);
            break;
        case 2:
            RecordMessage(doc_);
            break;
        case 3:
            EndMessage(doc_);
            break;
        case 4:
            PushInt(used());
            break;
        case 5: {
            // 1 when entry i holds a message: what a script may learn about
            // an entry without being handed its location in memory.
            const int32_t i = PopInt();
            if (i < 0) {
                ReportError(MakeFormattedString("%d番の履歴は存在しません", i));
                return PushInt(0);
            }
            PushInt(i < used() && inside(i) && !log.entries[i]->replay.empty() ? 1 : 0);
            break;
        }
        case 6: {
            const int32_t i = PopInt();
            PushInt(inside(i) && log.entries[i]->hasVoice ? 1 : 0);
            break;
        }
        case 7: {
            const int32_t i = PopInt();
            PushText(inside(i) ? log.entries[i]->name : CStringUTF8());
            break;
        }
        default:
            break;
    }
}
