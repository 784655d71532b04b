/*
 * Keeps the read-text record (one bit per message number, in a byte vector owned by the document's
 * manager) and moves it to and from its file in the save folder. Execute's sub-commands reach it:
 * 0 sizes the record, 1 clears it, 2 loads, 3 saves, 4 marks a message and 5 tests one. Load and
 * save share the manager's start copy. The first look at the file (NoteStart) records what the
 * file held, and each save ORs that copy into the run's record, so the file's earlier pages stay
 * in every write.
 */
#include "script/lib/func_onemes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/broken_file_text.h"
#include "core/file.h"
#include "script/lib/save_path.h"
#include "script/lib/script_document.h"

namespace {
// Reported by load and save while the record has no bytes, before sub-command 0 sized it or after
// it was sized to 0.
const char kNoBuffer[] = "既読バッファが作成されていません";
}

// bits_ points into the document's manager, so the record outlives this object and lives where the
// manager keeps it.
CFuncOneMes::CFuncOneMes(CScriptDocument& doc) : IFunc(doc), bits_(&doc.Manager().readText) {}

void CFuncOneMes::NoteStart(const std::string& bytes) {
    // The first call of a run wins. A later load, or a clear, does not replace the start copy, so
    // the pages the file held at the start are not lost.
    if (manager_.readTextAtStartKnown) return;
    manager_.readTextAtStart.assign(bytes.begin(), bytes.end());
    manager_.readTextAtStartKnown = true;
}

void CFuncOneMes::LoadReadText() {
    if (bits_->empty()) return ReportError(kNoBuffer);
    const CStringUTF8 path = BuildReadTextPath(doc_);
    std::string bytes;
    // A file that exists but cannot be read is reported, and the start stays unknown so a later
    // save reads it again rather than write over it. A missing file counts as an empty start.
    if (!ReadWholeFile(path, bytes)) {
        if (!IsMissing()) return ReportUnread(path);
        NoteStart(std::string());
        return ReportNotThere(path);
    }
    // A whole read takes the path out of the broken-file set, so a later failure on it is named
    // again.
    doc_.brokenFiles.erase(path.Str());
    NoteStart(bytes);
    // At most the record's size is copied. A shorter file fills only the front, and later bytes
    // keep their bits. A longer file is cut to the record, while the start copy keeps its full
    // length.
    std::memcpy(bits_->data(), bytes.data(), std::min(bytes.size(), bits_->size()));
}

void CFuncOneMes::SaveReadText() {
    if (bits_->empty()) return ReportError(kNoBuffer);
    const CStringUTF8 path = BuildReadTextPath(doc_);
    // On a save with no load before it, the file is read now so its pages get merged; an existing
    // file that cannot be read stops the save.
    if (!manager_.readTextAtStartKnown) {
        std::string bytes;
        if (ReadWholeFile(path, bytes))
            doc_.brokenFiles.erase(path.Str());
        else if (!IsMissing())
            return ReportUnread(path);
        NoteStart(bytes);
    }
    // A file longer than this run's record (a script that sized it for fewer
    // messages) keeps its tail: the write is the longer of the two.
    std::vector<uint8_t> record = *bits_;
    const std::vector<uint8_t>& start = manager_.readTextAtStart;
    // For example, a 4-byte record and a 6-byte start grow the record to 6 bytes, the two new
    // bytes being 0, before the OR.
    if (record.size() < start.size()) record.resize(start.size(), 0);
    for (size_t i = 0; i < start.size(); ++i) record[i] |= start[i];
    if (!WriteFileAtomically(path, record.data(), static_cast<uint32_t>(record.size())))
        return ReportNotWritten(path, "%s が作成出来ません");
    Written(path);
}

void CFuncOneMes::MarkRead(int32_t n) {
    if (n < 0) return;
    // The byte is n / 8 and the bit counts from the high end: n = 10 gives byte 1 and mask 0x80 >>
    // 2 = 0x20.
    const size_t at = static_cast<size_t>(n) >> 3;
    if (at < bits_->size()) {
        (*bits_)[at] |= static_cast<uint8_t>(0x80 >> (n & 7));
        return;
    }
    // A number past the record sets no bit. It is told in a plain message with the script's name
    // and line, not as an error.
    const CScript* s = doc_.currentScript.get();
    doc_.ShowPlainMessage(MakeFormattedString(
        "既読バッファを超えて登録しようとしています。 n = %u adv = %s  line = %d",
        static_cast<uint32_t>(n), s ? s->Name().c_str() : "", s ? s->line : 0));
}

int32_t CFuncOneMes::IsRead(int32_t n) {
    // Negative numbers count as read; numbers past the record count as unread (0).
    if (n < 0) return 1;
    const size_t at = static_cast<size_t>(n) >> 3;
    if (at < bits_->size()) return ((*bits_)[at] & (0x80 >> (n & 7))) ? 1 : 0;
    const CScript* s = doc_.currentScript.get();
    doc_.ShowPlainMessage(MakeFormattedString(
        "既読バッファを超えてチェックしようとしています。 n = %u  adv = %s line = %d",
        static_cast<uint32_t>(n), s ? s->Name().c_str() : "", s ? s->line : 0));
    return 0;
}

void CFuncOneMes::Execute(CScript&) {
    switch (PopInt()) {
        case 0: {
            const int32_t n = PopInt();
            if (n < 0) return ReportError(MakeFormattedString("メッセージ数が負の値です (%d)", n));
            if (n > kMaxMessages)
                return ReportError(MakeFormattedString("メッセージ数 %d が上限の %d を超えています",
                                                       n, kMaxMessages));
            try {
                // Rounds up to whole bytes: n = 9 gives 2 bytes. The int64 keeps n + 7 from
                // overflowing; bytes kept keep their bits and added bytes are 0.
                bits_->resize(static_cast<size_t>((static_cast<int64_t>(n) + 7) / 8));
            } catch (const std::bad_alloc&) {
                // On allocation failure the vector's resize leaves the record as it was.
                ReportError("Failed to create the read-text record");
            }
            break;
        }
        case 1:
            std::fill(bits_->begin(), bits_->end(), 0);
            break;
        case 2:
            LoadReadText();
            break;
        case 3:
            SaveReadText();
            break;
        case 4:
            MarkRead(PopInt());
            break;
        case 5:
            PushInt(IsRead(PopInt()));
            break;
        // Unknown sub-commands pop nothing more.
        default:
            break;
    }
}
