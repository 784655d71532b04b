#include "script/lib/func_exec.h"

#include "script/document_code.h"
#include "script/lib/func_sound.h"
#include "script/lib/library_services.h"
#include "script/log_buffer.h"
#include "script/lib/script_document.h"
#include "script/system_values.h"

namespace {

constexpr const char* kBgmTable[CFuncExec::kBgmTracks] = {
    "ayac_op.wav", "kowai.wav",   "jazz_op.wav", "akane.wav",  "kaede.wav",  "hina.wav",
    "think.wav",   "tsumugi.wav", "semi_2.wav",  "junmon.wav", "ext_02.wav", "ext_01.wav",
    "semi_1.wav",  "lie.wav",     "end_3.wav",   "ido2.wav",   "h.wav",      "op_short.wav",
};

void SetByteFlag(FLAG_OBJECT& store, uint32_t index) {
    if (index < store.byteFlags.size()) store.byteFlags[index] = 1;
}

}  // namespace

const char* CFuncExec::BgmTrackName(int32_t track) {
    return track >= 0 && track < kBgmTracks ? kBgmTable[track] : "";
}

void CFuncExec::PlayBgm(CScriptDocument& doc, const CStringUTF8& fileName) {
    CStringUTF8 name = fileName;
    name.MakeLower();
    FLAG_OBJECT& store = doc.variables;
    const bool hasWord = kWordFlagCurrentTrack < store.wordFlags.size();
    const uint16_t before = hasWord ? store.wordFlags[kWordFlagCurrentTrack] : 0;
    for (int32_t n = 0; n < kBgmTracks; ++n) {
        if (name != kBgmTable[n]) continue;
        if (hasWord) store.wordFlags[kWordFlagCurrentTrack] = static_cast<uint16_t>(n + 1);
        SetByteFlag(store, kFlagMusicHeard + static_cast<uint32_t>(n));
        break;
    }
    SetByteFlag(store, kFlagMusicRequested);
    if (hasWord && store.wordFlags[kWordFlagCurrentTrack] != before) {
        CFuncMusic music(doc);
        music.Play(name, 0, 1);
    }
}

void CFuncExec::Execute(CScript&) {
    const int32_t function = PopInt();
    switch (function) {
        case 6:
            LanguageText();
            break;
        case 21:
            PlayBgm(doc_, PopText());
            break;
        case 22:
            ExtraModes();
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

void CFuncExec::ExtraModes() {
    const int32_t sub = PopInt();
    const int32_t mode = sub == 2 ? PopInt() : 0;
    if (sub < 0 || sub > 3) return;
    IScriptExtraModes* modes = doc_.ExtraModes();
    if (modes == nullptr) {
        ReportError("The extra modes are not available");
        return;
    }
    try {
        switch (sub) {
            case 0:
                modes->CreateModeLayers();
                break;
            case 1:
                modes->ReleaseModeLayers();
                break;
            case 2: {
                SCRIPT_VALUE result;
                if (modes->RunMode(mode, result)) manager_.Push(result);
                break;
            }
            default:
                modes->FadeOut();
                break;
        }
    } catch (tagDOCUMENT_CODE) {
        modes->ReleaseModeLayers();
        throw;
    }
}
