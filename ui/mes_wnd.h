// IMesWnd: the base of the screens that wait for the player while a page of
// story text is shown (the button bar, the message window, the choice
// window). It adds to ISelect a modal run that carries the number of the
// message shown, its own main loop with the fast-forward and skip paths, the
// test whether a message may be skipped, and the voice of the page.
//
// Main loop, each pass: Update; OnSkip while Ctrl is held, OnShiftHeld while
// Shift is; then exactly one handler, the first whose input is down:
//   Return / keypad Enter OnDecideKey, left click OnClick, Esc / keypad 0
//   OnCancelKey, right click OnRightClick, Delete OnDeleteKey, the
//   fast-forward input (while advancing is enabled: advance code -2 and
//   OnDecide), Backspace OnBacklogKey, Space, Tab, Home, End, Page Up, Page
//   Down, the arrows, the middle button, the wheel, a touch drag.
// With nothing down: in skip mode, when the message may be skipped, the page
// ends (advance code -2) once the clock reaches the next-skip time; before
// that, and otherwise, the pass waits idle for the window system for at most
// IdleWait milliseconds, and never past the next-skip time (not while a
// movie plays). A cancel (Escape, Delete, keypad 0, the right button held or
// clicked) is never lost while skip mode passes pages a pass each: present
// when the page is due it goes to OnCancel instead, and one that comes in
// the pump after the page was passed goes to OnCancel before the clicks are
// cleared, so that the next page is not passed.
//
// The page's voice is the file reserved on voice channel 0 (the document's
// first voice channel, through the voice library); without voice channels a
// page has no voice. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/string.h"
#include "ui/select.h"

class IWaveManager;

class IMesWnd : public ISelect {
public:
    // The advance code of a page ended without a click.
    static constexpr int32_t kAdvanceSkipped = -2;

    IMesWnd() = default;

    int32_t GetState() override { return state; }
    void Close() override = 0;
    void MainLoop() override;

    virtual int32_t LoadParts() = 0;
    virtual void UnloadParts() = 0;
    virtual void ApplyWindowColor() = 0;
    virtual void RefreshWindow() = 0;
    virtual void SetPartState(int32_t value) = 0;
    // Runs the window for message number `message` in a mode: backlog
    // recording is off while it runs. A document code closes the window and
    // is thrown on (recording then stays off).
    virtual SCRIPT_VALUE& RunModal(SCRIPT_VALUE& out, int32_t runMode, int32_t message);
    virtual void OutputPage() {}
    virtual bool IsSkipForced() { return false; }
    // True when skipping is forced or the message is marked read.
    virtual bool CanSkip(int32_t message);
    // The page-voice flag from the reserved voice; plays it unless Ctrl or
    // the fast-forward input is down.
    virtual void UpdateVoiceFlag();
    virtual void StopVoice();
    virtual bool ReplayVoice();
    virtual bool IsVoicePlaying() { return pageVoiceFlag != 0; }

    // Over the backlog's log buffer: the item list of the index-th entry
    // that has one (null past them), and the page text of that entry.
    const std::vector<uint8_t>* GetLogEntryItems(int32_t index);
    CStringUTF8 GetLogEntryName(int32_t index);

    int32_t advanceCode = 0;
    int32_t mode = 0;
    int32_t state = 0;
    uint32_t nextSkipTime = 0;  // engine clock
    uint32_t timingWord = 0;
    CStringUTF8 pageVoiceName;
    uint8_t pageVoiceFlag = 0;
    int32_t advanceEnable = 1;

    // The family's process-wide values: the skip mode and the number of the
    // message shown (-1 none).
    static uint8_t skipMode;
    static int32_t currentMessage;

protected:
    // The page voice name from the channel's reserved voice; true when
    // voices are on and that name is playable.
    bool PageVoiceCheck(int32_t channel = 0);
    // The document's voice channel, or null when it has none of that number.
    IWaveManager* VoiceChannel(int32_t channel = 0);

private:
    // The first active input's handler; false when none was active.
    bool RunMessageInput();
    // A cancel held now or pressed in the last pump pass, a right click let
    // go since the page opened, or a cancel key tapped since the last page
    // ended and not taken yet, however the latched-input flag reads the
    // input.
    bool CancelArrived();
};
