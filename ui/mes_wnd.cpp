#include "ui/mes_wnd.h"

#include <algorithm>

#include "app/document.h"
#include "app/input.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/effect_wait.h"
#include "platform/sync.h"
#include "script/document_code.h"
#include "script/lib/func_onemes.h"
#include "script/lib/func_sound.h"
#include "script/script_manager.h"

uint8_t IMesWnd::skipMode = 0;
int32_t IMesWnd::currentMessage = -1;

SCRIPT_VALUE& IMesWnd::RunModal(SCRIPT_VALUE& out, int32_t runMode, int32_t message) {
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetWheel(0);
    currentMessage = message;
    mode = runMode;
    result.type = kValueInteger;
    result.integer = 0;
    ClearSystemFlag(kSysFlagRecord);
    try {
        MainLoop();
        SetSystemFlag(kSysFlagRecord);
        Close();
    } catch (tagDOCUMENT_CODE) {
        Close();
        throw;
    }
    out = result;
    return out;
}

void IMesWnd::MainLoop() {
    Open();
    if (latchedInput == 1) latchedPasses = 1;
    bool passedBySkip = false;
    if (PumpFrame() != 0) {
        do {
            Update();
            if (running == 0) break;
            if (IsInputDown(INPUT_CTRL)) OnSkip();
            if (IsInputDown(INPUT_SHIFT)) OnShiftHeld();
            if (running == 0) break;
            if (!RunMessageInput()) {
                if (advanceEnable != 0 && skipMode != 0 && CanSkip(currentMessage)) {
                    const int32_t due = static_cast<int32_t>(nextSkipTime - plat::TimeGetTime());
                    if (due <= 0) {
                        // The first pass of a page reads the mouse from its
                        // clicks only: a right button held down is a cancel
                        // too.
                        if (CancelArrived()) {
                            OnCancel();
                        } else {
                            advanceCode = kAdvanceSkipped;
                            OnDecide();
                            passedBySkip = running == 0;
                        }
                    } else if (!TestSystemFlag(kSysFlagNoIdleSleep)) {
                        // Waits on the clock for the page's time, as idle
                        // passes do, instead of keeping a core busy.
                        WaitApplicationMessages(std::min(IdleWait(), static_cast<uint32_t>(due)));
                    }
                } else if (!TestSystemFlag(kSysFlagNoIdleSleep)) {
                    // Input, a posted message or a composed frame ends the
                    // wait at once; what is due by the clock bounds it.
                    WaitApplicationMessages(IdleWait());
                }
            }
            // A flag raised during the loop lasts for exactly one more pass.
            if (latchedInput != 0) {
                if (latchedPasses == 0) {
                    latchedPasses = 1;
                } else if (--latchedPasses == 0) {
                    latchedInput = 0;
                }
            }
        } while (PumpFrame() != 0);
    }
    // A cancel that came in the pump after the skip passed the page would
    // be cleared here and at the next page's opening: it ends the mode now.
    if (passedBySkip && CancelArrived()) OnCancel();
    if (!GetConfigSceneSkip()) plat::Sleep(1);
    if (viewObject_->mouse != nullptr) viewObject_->mouse->ClearClicks();
    if (viewObject_->keyboard != nullptr) viewObject_->keyboard->ClearPresses();
}

bool IMesWnd::CancelArrived() {
    // Held now, or clicked or pressed and let go since (a key tapped while
    // the page opened is taken as a right click is).
    return viewObject_->IsInputCode(INPUT_CANCEL, 0) != 0 ||
           viewObject_->IsInputCode(INPUT_CANCEL, 1) != 0 ||
           viewObject_->IsInputCode(kKeyPad0, 1) != 0;
}

bool IMesWnd::RunMessageInput() {
    struct Entry {
        uint32_t code, alternative;
        void (ISelect::*handler)();
    };
    static const Entry kBefore[] = {
        {kKeyReturn, kKeyPadEnter, &ISelect::OnDecideKey},
        {INPUT_LBUTTON, 0, &ISelect::OnClick},
        {kKeyEscape, kKeyPad0, &ISelect::OnCancelKey},
        {INPUT_RBUTTON, 0, &ISelect::OnRightClick},
        {kKeyDelete, 0, &ISelect::OnDeleteKey},
    };
    static const Entry kAfter[] = {
        {kKeyBackspace, 0, &ISelect::OnBacklogKey}, {kKeySpace, 0, &ISelect::OnSpaceKey},
        {kKeyTab, 0, &ISelect::OnTabKey},           {kKeyHome, 0, &ISelect::OnHomeKey},
        {kKeyEnd, 0, &ISelect::OnEndKey},           {kKeyPageUp, 0, &ISelect::OnPageUpKey},
        {kKeyPageDown, 0, &ISelect::OnPageDownKey}, {kKeyUp, 0, &ISelect::OnUpKey},
        {kKeyDown, 0, &ISelect::OnDownKey},         {kKeyLeft, 0, &ISelect::OnLeftKey},
        {kKeyRight, 0, &ISelect::OnRightKey},       {INPUT_MBUTTON, 0, &ISelect::OnMiddleClick},
    };
    auto run = [this](const Entry& e) {
        if (!IsInputDown(e.code) && (e.alternative == 0 || !IsInputDown(e.alternative)))
            return false;
        (this->*e.handler)();
        return true;
    };
    for (const Entry& e : kBefore)
        if (run(e)) return true;
    // The fast-forward input ends the page only while advancing is enabled;
    // otherwise the tests go on.
    if (advanceEnable != 0 && IsInputDown(INPUT_EXTRA_WORD)) {
        advanceCode = kAdvanceSkipped;
        OnDecide();
        return true;
    }
    for (const Entry& e : kAfter)
        if (run(e)) return true;
    const int32_t wheel = viewObject_->mouse != nullptr ? viewObject_->mouse->GetWheel() : 0;
    if (wheel != 0) {
        OnWheel(wheel);
        return true;
    }
    if (IsInputDown(INPUT_TOUCH_DRAG)) {
        OnPointerInput();
        return true;
    }
    return false;
}

bool IMesWnd::CanSkip(int32_t message) {
    if (IsSkipForced()) return true;
    return CFuncOneMes(*document_).IsRead(message) == 1;
}

IWaveManager* IMesWnd::VoiceChannel(int32_t channel) {
    std::vector<std::unique_ptr<IWaveManager>>& voices = document_->sound.voice;
    if (channel < 0 || static_cast<size_t>(channel) >= voices.size()) return nullptr;
    return voices[static_cast<size_t>(channel)].get();
}

bool IMesWnd::PageVoiceCheck(int32_t number) {
    IWaveManager* channel = VoiceChannel(number);
    if (channel == nullptr || !channel->HasPending()) return false;
    pageVoiceName = channel->GetPendingName();
    if (!GetConfigVoiceEnable()) return false;
    return !GetPlayableVoiceName(pageVoiceName).IsEmpty();
}

void IMesWnd::UpdateVoiceFlag() {
    pageVoiceFlag = PageVoiceCheck() ? 1 : 0;
    if (IsInputDown(INPUT_CTRL) || IsInputDown(INPUT_EXTRA_WORD)) return;
    if (pageVoiceFlag != 0) CFuncVoice(*document_).PlayPending(0);
}

void IMesWnd::StopVoice() {
    IWaveManager* channel = VoiceChannel();
    if (channel == nullptr) return;
    if (GetConfigVoiceCickEnd()) {
        // Muted first, stopped, and forgotten by the voice library.
        CFuncVoice(*document_).Stop(0);
    } else {
        // The playing voice goes on; only the reservation goes.
        channel->ClearPending();
    }
}

bool IMesWnd::ReplayVoice() {
    IWaveManager* channel = VoiceChannel();
    return channel != nullptr && channel->IsPlaying();
}

const std::vector<uint8_t>* IMesWnd::GetLogEntryItems(int32_t index) {
    std::vector<std::unique_ptr<LOG_ENTRY>>& entries = scriptManager_->log.entries;
    int32_t count = 0;
    for (const auto& entry : entries)
        if (entry && !entry->replay.empty()) ++count;
    if (index < 0 || index >= count || static_cast<size_t>(index) >= entries.size() ||
        !entries[index])
        return nullptr;
    return &entries[index]->replay;
}

CStringUTF8 IMesWnd::GetLogEntryName(int32_t index) {
    std::vector<std::unique_ptr<LOG_ENTRY>>& entries = scriptManager_->log.entries;
    int32_t count = 0;
    for (const auto& entry : entries)
        if (entry && !entry->replay.empty()) ++count;
    if (index < 0 || index >= count || static_cast<size_t>(index) >= entries.size() ||
        !entries[index])
        return CStringUTF8();
    return entries[index]->text;
}
