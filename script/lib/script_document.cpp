/*
 * Runs the document's scripts. It opens them from one archive that is made on first use and then
 * shared, and it tracks the current script, a list of running scripts and a return stack of caller
 * positions. Steps run either one per frame or nested until a script ends. Steps signal ends,
 * returns and restores by throwing document codes, which become 0 (stop) or 1 (go on). Text
 * drawing builds a drawer per call over the manager's line-start word.
 */
#include "script/lib/script_document.h"

#include <algorithm>
#include <new>

#include "script/document_code.h"
#include "script/lib/func_string.h"
#include "script/saved_state.h"
#include "script/script_archive.h"

CScriptDocument::CScriptDocument() : manager_(std::make_unique<CScriptManager>(*this)) {}

void CScriptDocument::OpenMessageEntry() {
    if (!manager_->log.OpenEntry(variables, scriptState, runningScripts))
        ReportScriptError("履歴バッファが作成されていません");
}

void CScriptDocument::TakeCheckpoint(bool choice) {
    checkpointTable.Assign(scriptState);
    if (choice) selectBuffer.Add(variables, scriptState, runningScripts);
}

CScriptDocument::~CScriptDocument() = default;

std::unique_ptr<IScriptArchive> CScriptDocument::CreateScriptArchive() {
    return std::make_unique<CScriptArchive>(scriptArchiveList, scriptArchiveCompressed);
}

// Prefixes the current script's name and line, as in "main(12)\n". Without a current script the
// message comes back unchanged.
CStringUTF8 CScriptDocument::ShowScriptError(const CStringUTF8& message) const {
    if (!currentScript) return message;
    return MakeFormattedString("%s(%u)\n%s", currentScript->Name().c_str(),
                               static_cast<uint32_t>(currentScript->line), message.c_str());
}

void CScriptDocument::ReportScriptError(const CStringUTF8& message) {
    ShowMessageBox(0, ShowScriptError(message));
}

void CScriptDocument::ShowPlainMessage(const CStringUTF8& text) {
    ShowMessageBox(0, text);
}

// Every failure leaves as a thrown CString. Archive and load errors carry ShowScriptError's
// prefix, which names the current script's position, not that of the script being opened.
std::shared_ptr<CScript> CScriptDocument::OpenScriptArchive(const CStringUTF8& name) {
    std::shared_ptr<CScript> script;
    try {
        script = std::make_shared<CScript>();
    } catch (const std::bad_alloc&) {
        throw CString("Failed to create the Script Object");
    }
    if (!SharedScriptArchive()) {
        std::unique_ptr<IScriptArchive> archive = CreateScriptArchive();
        if (!archive) throw CString("Failed to create the Script Archive");
        SetSharedScriptArchive(std::move(archive));
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = SharedScriptArchive()->ReadEntry(name);
    } catch (const CStringUTF8& error) {
        throw CString(ShowScriptError(CStringUTF8(error)));
    }
    CStringUTF8 error;
    if (!script->Load(name, std::move(bytes), &error)) throw CString(ShowScriptError(error));
    return script;
}

// Empties the return stack and drops every running script that is not kept, so the list then holds
// the kept scripts and the new one.
void CScriptDocument::StartScript(std::shared_ptr<CScript> script) {
    returnStack.clear();
    std::erase_if(runningScripts, [](const std::shared_ptr<CScript>& s) { return !s->IsKept(); });
    currentScript = script;
    runningScripts.push_back(std::move(script));
}

// The caller's position is saved first so PopScriptState can seek back to it. A kept script is not
// appended, which matches PopScriptState: it pops the list only for a script that is not kept.
void CScriptDocument::EnterScript(std::shared_ptr<CScript> script) {
    if (currentScript) returnStack.push_back({currentScript->GetPosition(), currentScript});
    currentScript = script;
    script->Seek(0);
    if (!script->IsKept()) runningScripts.push_back(std::move(script));
}

bool CScriptDocument::PopScriptState() {
    // A kept script stays current when the return stack is empty; the false return then tells the
    // caller that nothing resumes.
    if (currentScript && !currentScript->IsKept()) {
        // Released here; callers still on the return stack or in the
        // function map keep the object alive.
        currentScript.reset();
        if (!runningScripts.empty()) runningScripts.pop_back();
    }
    if (returnStack.empty()) return false;
    RETURN_POINT back = std::move(returnStack.back());
    returnStack.pop_back();
    back.script->Seek(back.cursor);
    currentScript = std::move(back.script);
    return true;
}

void CScriptDocument::RunScriptToEnd(CScript& script) {
    // Keeps the script alive while its own steps run. The script must already be owned by a
    // shared_ptr, as AttachScript's is.
    std::shared_ptr<CScript> keep = script.shared_from_this();
    // Each nested run sits on the machine stack; a script that nests without
    // end (ruby escapes inside ruby text) is refused before it can overflow it.
    if (nestedRuns_ >= kMaxNestedRuns) {
        ReportScriptError("スクリプトの入れ子が深すぎます");
        return;
    }
    ++nestedRuns_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{nestedRuns_};
    // No yield between instructions (see CWinApp::RunOnce): the waits
    // inside them give the processor up.
    while (PumpMessages()) {
        try {
            DispatchSystemRequests();
            manager_->ExecuteStep(script);
        } catch (tagDOCUMENT_CODE code) {
            // Only the end of this script ends the nested run. Other codes go up to the caller's
            // handler, and a false PumpMessages also ends the run.
            if (code == kDocEndScript) return;
            throw;
        }
    }
}

void CScriptDocument::AttachScript(const uint8_t* code, size_t size) {
    auto script = std::make_shared<CScript>();
    script->LoadCode("Attach Script", code, size);
    RunScriptToEnd(*script);
}

void CScriptDocument::SaveScriptState(VALUE_TABLE& table) {
    SaveRunningScripts(table, runningScripts, variables);
}

void CScriptDocument::RestoreScriptState(const VALUE_TABLE& source) {
    const VALUE_TABLE table = source;  // the scripts opened below may change the source
    // Entry i holds the i-th script from the bottom as a name, a position and a flag. The walk
    // stops at the first missing number, or at a record with fewer than three values.
    for (uint32_t i = 0; i < 0x10000; ++i) {
        const VALUE_TABLE_ENTRY* e = table.Find(MakeValueKey(i, kRunningScriptGroup));
        if (!e) break;
        if (e->values.size() < 3) {
            ReportScriptError("保存された実行中スクリプトの記録が不完全です");
            break;
        }
        std::shared_ptr<CScript> script = OpenScriptArchive(e->values[0].text);
        // The first script starts afresh and each later one is entered over it. Each script is
        // seeked before the next EnterScript, so its return point keeps the restored position.
        if (i == 0)
            StartScript(script);
        else
            EnterScript(script);
        // With flag 0 the position is a code offset. With any other flag the script stays at its
        // start, and JumpToCheckpoint reads the value as an entry number.
        if (e->values[2].integer == 0 && !script->Seek(static_cast<uint32_t>(e->values[1].integer)))
            ReportScriptError("保存されたスクリプトの位置がコードの外にあります");
    }
}

void CScriptDocument::JumpToCheckpoint() {
    for (uint32_t i = 0; i < 0x10000; ++i) {
        const VALUE_TABLE_ENTRY* e = scriptState.Find(MakeValueKey(i, kRunningScriptGroup));
        if (!e) break;
        if (e->values.size() < 3 || e->values[2].integer == 0 || !currentScript) continue;
        const uint32_t n = static_cast<uint32_t>(e->values[1].integer);
        if (!currentScript->JumpToEntryA(n))
            ReportScriptError(
                MakeFormattedString("チェックポイント %u がスクリプトにありません", n));
    }
}

// 0 stops the program and 1 goes on. A return drops its local frame and then ends the script as
// kDocEndScript does: 1 when a caller resumes, 0 when the return stack was empty.
int CScriptDocument::HandleDocumentCode(uint32_t code) {
    switch (code) {
        case kDocEndProgram:
            return 0;
        case kDocReturn:
            if (localFrames.empty())
                ReportScriptError("ファンクションの外で戻り命令が実行されました");
            else
                localFrames.pop_back();
            [[fallthrough]];
        case kDocEndScript:
            return PopScriptState() ? 1 : 0;
        case kDocRestore:
            RestoreScriptState(scriptState);
            return 1;
        default:
            return 1;
    }
}

// Runs one step per call. The local copy keeps the stepping script alive even if the step changes
// currentScript. With no current script the result is 0.
int CScriptDocument::ScriptFrame() {
    try {
        DispatchSystemRequests();
        std::shared_ptr<CScript> script = currentScript;  // kept for the whole step
        if (!script) return 0;
        manager_->ExecuteStep(*script);
        return 1;
    } catch (tagDOCUMENT_CODE code) {
        return HandleDocumentCode(code);
    }
}

// The line-start word lives in the manager, so a hanging mark's state carries from one text to the
// next. Ruby text uses font 4; other text uses the selected font.
void CScriptDocument::DrawScriptText(tagDRAW_TEXT_PARAM& record, bool rubyFont) {
    CFuncString drawer({TextFont(0), TextFont(1), TextFont(2)}, FontSelector(), Manager().lineStart,
                       IsSceneSkip());
    drawer.DrawText(record, TextLayer(record.layer), rubyFont ? TextFont(4) : nullptr);
}

CFontDIB* CScriptDocument::CurrentTextFont() {
    return CFuncString({TextFont(0), TextFont(1), TextFont(2)}, FontSelector(), Manager().lineStart,
                       IsSceneSkip())
        .CurrentFont();
}

void CScriptDocument::DrawTextAtPen(const CStringUTF8& text, bool ruby) {
    const FLAG_OBJECT& s = variables;
    tagDRAW_TEXT_PARAM r = MakeTextRecord(s, text);
    const int32_t penX = SystemInt(s, kSysPenX), penY = SystemInt(s, kSysPenY);
    const int32_t lineHeight = SystemInt(s, kSysLineHeight);
    // The glyph sits at the bottom of the line: a line height of 30 over a glyph height of 24
    // gives 6, which is added to y for drawing and taken off afterwards.
    const int32_t baseline = WrapInt(int64_t{lineHeight} - SystemInt(s, kSysGlyphHeight));
    const int32_t direction =
        s.values.size() > kValueDirection ? s.values[kValueDirection].integer : 0;
    // Horizontal text is centred in its cell; the offset comes off again
    // when the pen is written back (and only where it was added).
    const int32_t centre =
        direction == 0
            ? WrapInt((int64_t{SystemInt(s, kSysCellWidth)} - SystemInt(s, kSysGlyphWidth)) / 2)
            : 0;
    if (ruby) {
        r.x = penX;
        r.y = penY;
        r.halfCellWidth = SystemInt(s, kSysRubyCellWidth) / 2;
        r.cellHeight = SystemInt(s, kSysRubyCellHeight);
        if (r.style & 2) r.style = (r.style & ~2) | 8;
    } else {
        // Direction 1 starts at the pen, and any other nonzero direction starts at x 0. Example:
        // cell 24 and glyph 20 give a centre of 2, so a pen at 100 draws from 102, and a drawer
        // that stops at 150 leaves the pen at 148.
        r.x = direction == 0 ? WrapInt(int64_t{penX} + centre) : direction == 1 ? penX : 0;
        r.y = WrapInt(int64_t{penY} + baseline);
        r.halfCellWidth = SystemInt(s, kSysCellWidth) / 2;
        r.cellHeight = lineHeight;
    }
    DrawScriptText(r, ruby);
    SetSystemInt(variables, kSysPenX, ruby ? r.x : WrapInt(int64_t{r.x} - centre));
    SetSystemInt(variables, kSysPenY, ruby ? r.y : WrapInt(int64_t{r.y} - baseline));
}
