/*
 * Implements the parts of the backlog screen that any layout shares. It finds and counts log
 * entries. RunModal saves the variable store, language table and record bit, and Close puts them
 * back. Open sets up backlog mode, and the class also handles hover tracking, cancel, Backspace
 * and the wheel. It plays collected voices and draws a speaker's name with a plain font.
 * SetPartState and Redraw draw nothing here; CBacklogScreen overrides them.
 */
#include "screens/backlog.h"

#include <algorithm>

#include "app/document.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "core/config.h"
#include "render/font_dib.h"
#include "render/sprite_layer.h"
#include "script/lib/draw_text.h"
#include "script/lib/func_sound.h"
#include "script/lib/func_string.h"
#include "script/script_manager.h"

namespace {

// The text-style values a redraw changes, put back in this order on leaving.
constexpr uint32_t kRestoredValues[] = {
    kSysLineStartX, kSysLineStartY, kSysRightLimit,  kSysBottomLimit, kSysCellWidth,
    kSysLineHeight, kSysGlyphWidth, kSysGlyphHeight, kSysPenX,        kSysPenY,
    kSysTextColor,  kSysEdgeColor,  kSysTextLayer,
};
constexpr int32_t kNameFontSize = 40;
constexpr int32_t kNameStyle = 3;

}  // namespace

IBackLog::IBackLog() {
    screenNumber = kScreenBacklog;
}

IBackLog::~IBackLog() = default;

LOG_ENTRY* IBackLog::Entry(int32_t index) {
    // Counted among the recorded entries, as CountLogEntries counts them:
    // until the ring has turned round the interpreter leaves its first
    // entry empty, and the screen would show that empty entry and leave out
    // the newest page.
    if (index < 0) return nullptr;
    for (const std::unique_ptr<LOG_ENTRY>& entry : scriptManager_->log.entries) {
        if (!entry || entry->replay.empty()) continue;
        // The post-decrement means index counts down over recorded entries only, so index 0 is the
        // first non-empty slot.
        if (index-- == 0) return entry.get();
    }
    return nullptr;
}

int32_t IBackLog::CountLogEntries() {
    return scriptManager_->log.CountUsed();
}

void IBackLog::ClearWheel() {
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetWheel(0);
}

void IBackLog::SetSys(uint32_t index, int32_t value) {
    SetSystemInt(*variables_, index, value);
}

int32_t IBackLog::Sys(uint32_t index) const {
    return SystemInt(*variables_, index);
}

void IBackLog::StopBacklogVoice() {
    if (document_->sound.voice.empty()) return;
    CFuncVoice(*document_).Stop(0);
}

SCRIPT_VALUE& IBackLog::RunModal(SCRIPT_VALUE& out, int32_t start) {
    startSnapshot = *variables_;
    // Is 1 only when the store reaches kSysFlags and the record bit is set. A shorter store counts
    // as the bit being off, so Close leaves the bit cleared.
    savedDisplayFlag = variables_->systemValues.size() > kSysFlags &&
                               (variables_->SystemFlags() & kSysFlagRecord) != 0
                           ? 1
                           : 0;
    scroll = start;
    if (screenManager_->GetLanguage() != nullptr) savedTableName = scriptManager_->languageTable;
    // Cleared before Run, so replaying pages while the screen is up records nothing.
    ClearSystemFlag(kSysFlagRecord);
    return ISelect::Run(out);
}

void IBackLog::Close() {
    ISelect::Close();
    // Channel 0's pending voice and the names collected by the last redraw are dropped before the
    // game goes on.
    if (!document_->sound.voice.empty() && document_->sound.voice[0])
        document_->sound.voice[0]->ClearPending();
    scriptManager_->collectedVoices.clear();
    for (uint32_t index : kRestoredValues) {
        // An index is restored only where both the snapshot and the current store have it, so a
        // store of another size is never read or written past its end.
        if (index < startSnapshot.systemValues.size() && index < variables_->systemValues.size())
            variables_->systemValues[index] = startSnapshot.systemValues[index];
    }
    // The table the game had comes back (read again only when redrawing
    // changed it); a game that never chose one has none to read.
    ISystemLanguage* language = screenManager_->GetLanguage();
    if (language != nullptr) {
        scriptManager_->languageTable = savedTableName;
        if (!savedTableName.IsEmpty()) language->SelectTable(savedTableName);
    }
    if (savedDisplayFlag == 1) SetSystemFlag(kSysFlagRecord);
    FadeOut(nullptr);
    ClearSystemFlag(kSysFlagBacklogMode);
    if (resuming) {
        resuming = false;
        if (IScreenMessageWindow* window = screenManager_->GetMessageWindow())
            window->RefreshWindow();
    }
}

void IBackLog::Open() {
    SetSystemFlag(kSysFlagBacklogMode);
    running = 1;
    hovered = -1;
    keepView = 0;
    SetSys(kSysTextLayer, kTextLayer);
    ClearWheel();
    // Waits for Backspace to be released, so a Backspace still held when the screen opens does not
    // reach OnBacklogKey and close the screen at once.
    WaitInputRelease(kKeyBackspace);
    if (CSpriteLayer* layer = FindObject(kTextLayer)) {
        CLockGuard render(RenderLock);
        layer->FillRect(0, 0, kDesignWidth, kDesignHeight, 0, 1);
    }
    entryCount = CountLogEntries();
    // For example, 25 recorded entries with 4 visible give a maxScroll of 21, and a start of 30 is
    // then clamped to 21. Fewer entries than visible blocks give a maxScroll of 0.
    maxScroll = std::max(0, entryCount - GetVisibleCount());
    scroll = std::clamp(scroll, 0, maxScroll);
}

void IBackLog::Update() {
    const int32_t h = HitTest();
    if (h == hovered) return;
    if (hovered != -1) SetPartState(hovered, 0, 1);
    hovered = h;
    if (h != -1) SetPartState(h, 1, 1);
}

void IBackLog::OnBacklogKey() {
    OnCancel();
    WaitInputRelease(kKeyBackspace);
}

void IBackLog::OnCancel() {
    running = 0;
    result = SCRIPT_VALUE(-1);
    ClearWheel();
    // Each cancel input is waited out before returning, so one press is not seen again after the
    // screen ends.
    for (uint32_t code : cancelCodes) WaitInputRelease(code);
}

void IBackLog::OnWheel(int32_t wheel) {
    if (wheel == 0) return;
    // A negative wheel value moves towards newer entries; at scroll 0 it closes the screen
    // instead.
    if (wheel < 0 && scroll == 0) {
        OnCancel();
        return;
    }
    // The sum is taken in 64 bits so a large wheel count cannot overflow before the clamp. For
    // example, scroll 3 with maxScroll 5 and wheel +4 gives 5.
    const int32_t next = static_cast<int32_t>(std::clamp<int64_t>(
        static_cast<int64_t>(scroll) + wheel, 0, static_cast<int64_t>(maxScroll)));
    if (next != scroll) {
        scroll = next;
        Redraw(0, 1);
    }
    ClearWheel();
}

bool IBackLog::PlayListVoice(int32_t index) {
    const std::vector<CStringUTF8>& voices = scriptManager_->collectedVoices;
    if (index < 0 || static_cast<size_t>(index) >= voices.size()) return false;
    const CStringUTF8 name = GetPlayableVoiceName(voices[static_cast<size_t>(index)]);
    // An empty playable name or an absent voice channel plays nothing but still returns true, so
    // PlayVoiceList goes on to the next name.
    if (!name.IsEmpty() && !document_->sound.voice.empty()) CFuncVoice(*document_).Play(name, 0, 1);
    return true;
}

void IBackLog::SetPartState(int32_t, int32_t, int32_t) {}

void IBackLog::Redraw(int32_t, int32_t) {}

void IBackLog::DrawEntryText(int32_t index, int32_t) {
    LOG_ENTRY* entry = Entry(index);
    if (entry == nullptr || (entry->name.IsEmpty() && entry->nameMessageId == -1)) return;
    DrawPlainText(entry->name);
}

void IBackLog::DrawPlainText(const CStringUTF8& text) {
    tagDRAW_TEXT_PARAM record = MakeTextRecord(*variables_, text);
    record.x = Sys(kSysPenX);
    record.y = Sys(kSysPenY);
    record.halfCellWidth = Sys(kSysCellWidth) / 2;
    record.cellHeight = Sys(kSysLineHeight);
    record.style = kNameStyle;
    record.lineBreakRule = 0;
    // Nothing is drawn when the record's layer does not exist or when the font for the document's
    // language cannot be made.
    CSpriteLayer* target = FindObject(record.layer);
    if (target == nullptr) return;
    CFontDIB font;
    if (!font.Create(GetFontFaceName(document_->language))) return;
    font.SetFont(kNameFontSize, kNameFontSize);
    int32_t lineStart = 0;
    CFuncString strings({&font, &font, &font}, 0, lineStart, false);
    CLockGuard render(RenderLock);
    strings.DrawText(record, target, &font);
}
