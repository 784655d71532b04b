// The message window's answers to the player: clicks, keys, the wheel and
// the cancel (with the right-click action the settings choose), the window
// dragged up and down, and the system screens opened from the page.
#include <algorithm>

#include "app/input.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/hotspot.h"
#include "platform/sync.h"
#include "ui/dialog.h"
#include "ui/message_window.h"

// Drops pending clicks and any wheel movement so that input already handled here is not read again
// on the next pass; without a mouse it does nothing.
void CMesWnd::FlushMouse() {
    if (IMouse* mouse = viewObject_->mouse) {
        mouse->ClearClicks();
        mouse->SetWheel(0);
    }
}

// True while Escape, keypad 0 or the right button is down; a page completed with one of them held
// also turns skip read off.
bool CMesWnd::CancelHeld() {
    return IsInputDown(kKeyEscape) || IsInputDown(kKeyPad0) || IsInputDown(INPUT_RBUTTON);
}

void CMesWnd::HideHelp() {
    ShowButtonHelp(-1, 1);
}

// Blocks until every decide code is released, so a held key or button is not taken as a second
// advance on the next pass.
void CMesWnd::WaitDecideRelease() {
    for (uint32_t code : decideCodes) WaitInputRelease(code);
}

void CMesWnd::WaitCancelRelease() {
    for (uint32_t code : cancelCodes) WaitInputRelease(code);
}

// The setting and autoModeCopy change together; the handlers here test autoModeCopy, not the
// setting.
void CMesWnd::SetAutoMode(bool on) {
    SetConfigAutoRead(on ? 1 : 0);
    autoModeCopy = on ? 1 : 0;
}

void CMesWnd::CaptureOnce() {
    screenManager_->CaptureScreenOnce();
}

// The pointer, in design coordinates, becomes both the start and the last drag point. The top is
// reloaded from the settings so the drag starts from where the window stands.
void CMesWnd::StartDrag() {
    dragging = 1;
    int32_t x = cursorX, y = cursorY;
    PointerInDesign(x, y);
    dragX = dragStartX = x;
    dragY = dragStartY = y;
    windowTop = GetConfigMesWndPosY();
}

// The top moves by the pointer's change since the last step, summed in 64 bits and clamped; e.g.
// top 700, dragY 500 and y 600 give 800, kept at 760. Since dragY always takes y, a move back of
// 10 at once gives 750.
void CMesWnd::DragTo(int32_t y) {
    const int32_t top =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{windowTop} + y - dragY, kTopMin, kTopMax));
    const int32_t delta = top - windowTop;
    dragY = y;
    // With no change there is nothing to redraw and the hot spots stay put.
    if (delta == 0) return;
    {
        CLockGuard render(RenderLock);
        PlaceParts(top);
    }
    // The window-area and hide-button hot spots shift by the same delta, so hit tests keep
    // matching where the parts are drawn.
    for (HOTSPOT& spot : GetSharedHotSpots()) {
        if (spot.id != kWindowArea && spot.id != kButtonHide) continue;
        spot.area.top += delta;
        spot.area.bottom += delta;
    }
    windowTop = top;
    // The window follows the pointer on screen.
    DrawFrame();
}

// A drag starts only when GetConfigMesWndIsMove returns 0.
void CMesWnd::OnPointerInput() {
    if (!GetConfigMesWndIsMove()) StartDrag();
}

// The window area is reset to a plain advance, so a decide key never goes on as a press of the
// window area.
void CMesWnd::OnDecideKey() {
    if (advanceCode == kWindowArea) advanceCode = -1;
    OnDecide();
}

// The page is completed without starting the prompt. Unless the skip-keys-ignored flag is set, the
// page is then advanced as skipped.
void CMesWnd::OnSkip() {
    if (GetState() == 0) Show();
    CompletePage(0, 1);
    if (!TestSystemFlag(kSysFlagSkipKeysIgnored)) {
        advanceCode = kAdvanceSkipped;
        OnDecide();
    }
}

// Checked in order: a drag swallows the click; a page still revealing is completed; a hidden
// window is shown; fast-forward is stopped; auto mode is ended; otherwise the click advances, or
// starts a drag on the window area.
void CMesWnd::OnClick() {
    if (dragging != 0) return;
    // The click completes the reveal only when no button is under the pointer; a button press goes
    // on to the later cases.
    if (displaying != 0 && advanceCode < 0) {
        CompletePage(1, 1);
        if (CancelHeld()) SkipReadOff();
        WaitDecideRelease();
        return;
    }
    if (GetState() == 0) {
        WaitDecideRelease();
        Show();
        advanceCode = -1;
        return;
    }
    // With fast-forward on and the view's first extra input at 1, the click clears that input,
    // redraws button 6 and does not advance.
    if (IsFastForward() && viewObject_->extraInput[0] == 1) {
        viewObject_->extraInput[0] = 0;
        DrawButton(6, 0, 0);
        RefreshButtons(0);
        DrawFrame();
        latchedInput = 0;
        return;
    }
    if (autoModeCopy == 0) {
        if (advanceCode == kWindowArea)
            StartDrag();
        else
            OnDecide();
        return;
    }
    // The click only ends auto mode: followed to its release, it is not
    // taken again by the next pass, as a press of the button under it (the
    // auto button would switch the mode back on) or as an advance. The
    // release is waited for as held, not as clicked.
    SetAutoMode(false);
    DrawButton(4, 0, 1);
    latchedInput = 0;
    WaitDecideRelease();
}

// The first three cases match OnClick. After them, advanceCode chooses: a negative code ends the
// page, the hide button hides the window, and any other button runs and then waits for release.
void CMesWnd::OnDecide() {
    if (dragging != 0) return;
    if (displaying != 0) {
        CompletePage(1, 1);
        if (CancelHeld()) SkipReadOff();
        WaitDecideRelease();
        return;
    }
    if (GetState() == 0) {
        WaitDecideRelease();
        Show();
        advanceCode = -1;
        return;
    }
    // -1 is the player's own advance, which also switches a mode off; other negative codes end the
    // page and leave the modes as they are.
    if (advanceCode < 0) {
        // A player's advance also ends fast-forward or auto mode.
        if (advanceCode == -1) {
            if (IsFastForward() && viewObject_->extraInput[0] == 1) {
                viewObject_->extraInput[0] = 0;
                DrawButton(6, GetButtonState(6, 0), 1);
            } else if (autoModeCopy != 0) {
                SetAutoMode(false);
                DrawButton(4, GetButtonState(4, 0), 1);
            }
        }
        EndPage();
        return;
    }
    int32_t id = advanceCode;
    DoButton(id, 0);
    // The page is completed before hiding, so the text part is whole when the window comes back.
    if (id == kButtonHide) {
        if (GetState() != 0) {
            CompletePage(1, 1);
            HideHelp();
            Hide();
            advanceCode = kAdvanceSkipped;
        }
    } else if (id < 0) {
        EndPage();
    } else {
        WaitDecideRelease();
        advanceCode = -1;
    }
}

// The window is hidden and the screen captured once before settings screen 4 runs; the capture is
// cleared afterwards and the window shown again.
void CMesWnd::Backlog() {
    HideHelp();
    Hide();
    CaptureOnce();
    screenManager_->RunSettings(4);
    screenManager_->ClearCaptured();
    Show();
}

// Wheel down, a negative value, advances as a skip. Wheel up opens the backlog only when it has
// text. The mouse is flushed again afterwards, so movement made inside the backlog is not read by
// the window.
void CMesWnd::OnWheel(int32_t wheel) {
    FlushMouse();
    if (wheel < 0) {
        advanceCode = kAdvanceSkipped;
        OnDecide();
        return;
    }
    if (HasBacklogText()) Backlog();
    FlushMouse();
}

// On a hidden window the key only shows it. Outside fast-forward, the function waits for Backspace
// to be released.
void CMesWnd::OnBacklogKey() {
    if (GetState() != 0) {
        FlushMouse();
        if (HasBacklogText()) Backlog();
    } else {
        Show();
    }
    FlushMouse();
    if (!IsFastForward()) WaitInputRelease(kKeyBackspace);
}

// The release is waited for first, so the held key does not toggle the mode again on the next
// pass. The toggle starts from the setting, not from autoModeCopy.
void CMesWnd::OnAutoKey() {
    WaitInputRelease(INPUT_AUTO);
    SetAutoMode(!GetConfigAutoRead());
}

// Any earlier capture is cleared and the screen captured afresh before the quick save. Nothing is
// saved when the manager has no system screens.
void CMesWnd::OnQuickSaveKey() {
    PlayEffect("ses_003.wav");
    WaitInputRelease(INPUT_QUICK_SAVE);
    screenManager_->ClearCaptured();
    CaptureOnce();
    if (ISystemScreens* screens = screenManager_->GetScreens()) screens->QuickSave();
}

// Only a Create result of 1 asks the player, and a nonzero answer drops the load. Any other result
// loads without asking.
void CMesWnd::OnQuickLoadKey() {
    CDialog dialog;
    const int32_t made = dialog.Create(4, 42);
    if (made == 1) {
        SCRIPT_VALUE answer;
        if (dialog.Run(answer).integer != 0) return;
    }
    PlayEffect("ses_004.wav");
    WaitInputRelease(INPUT_QUICK_LOAD);
    screenManager_->ClearCaptured();
    CaptureOnce();
    if (ISystemScreens* screens = screenManager_->GetScreens()) screens->QuickLoad();
}

void CMesWnd::OnConfigKey() {
    WaitInputRelease(INPUT_SETTINGS);
    FlushMouse();
    screenManager_->OpenSettingsAtTopPage();
    Show();
}

// Update runs after the Focus call so the window redraws for the new pointer position.
void CMesWnd::MoveFocus(int32_t target, uint32_t key) {
    (void)target;  // the pointer has moved; the hover test follows
    Update();
    if (!IsFastForward()) WaitInputRelease(key);
}

void CMesWnd::OnUpKey() {
    if (GetState() == 0) return;
    MoveFocus(FocusHideButton(advanceCode), kKeyUp);
}

void CMesWnd::OnDownKey() {
    if (GetState() == 0) return;
    MoveFocus(FocusUp(advanceCode), kKeyDown);
}

void CMesWnd::OnLeftKey() {
    if (GetState() == 0) return;
    MoveFocus(FocusPrev(advanceCode), kKeyLeft);
}

void CMesWnd::OnRightKey() {
    if (GetState() == 0) return;
    MoveFocus(FocusNext(advanceCode), kKeyRight);
}

// In skip, auto or fast-forward, a cancel only ends a mode and returns. On a hidden window it only
// shows the window. Under forced skip it asks whether to end the scene. Otherwise it runs the
// action the settings choose.
void CMesWnd::OnCancel() {
    if (IsSkipping() || autoModeCopy != 0 || IsFastForward()) {
        // A cancel only ends skip read (the setting, even when auto mode is
        // on too) or else auto mode; skip all stays (a left click ends it).
        if (skipMode != 0) {
            SkipReadOff();
            RefreshButtons(0);
            advanceCode = -1;
        } else if (autoModeCopy != 0) {
            SetAutoMode(false);
            RefreshButtons(0);
        }
        latchedInput = 0;
        DrawFrame();
        // Let go first: a right button still down would run its usual action
        // on the next pass.
        WaitCancelRelease();
        return;
    }
    if (GetState() == 0) {
        WaitCancelRelease();
        Show();
        advanceCode = -1;
        return;
    }
    // The release is waited for before the action, so a dialog or screen the action opens does not
    // see the right button still down.
    WaitCancelRelease();
    if (IsSkipForced()) {
        SceneEndDialog();
        return;
    }
    RightClickAction();
    WaitCancelRelease();
}

// Create < 0 shows a message box and leaves the answer at 0, so the scene still ends. A result of
// 1 takes the player's answer. Any other result ends the scene without asking. Ending sets the
// result to 1 and stops the modal loop.
void CMesWnd::SceneEndDialog() {
    CDialog dialog;
    const int32_t made = dialog.Create(2, 200);
    int32_t answer = 0;
    if (made < 0) {
        ShowMessageBox(0, "シーン終了ダイアログの作成に失敗しました。\n強制的に終了します。");
    } else if (made == 1) {
        SCRIPT_VALUE value;
        answer = dialog.Run(value).integer;
    }
    if (answer != 0) return;
    result = SCRIPT_VALUE(1);
    advanceCode = -1;
    running = 0;
}

// Actions by setting: 0 hides; 1 opens settings; 2 toggles skip read; 3 toggles auto; 4 opens
// save/load screen 3 when flag byte 4008 is set; 5 opens screen 2 when the manager wants a
// capture. Otherwise 4 and 5 open settings. Values outside 0..5 do nothing and leave the help
// shown.
void CMesWnd::RightClickAction() {
    const int32_t action = GetConfigSystem();
    if (action < 0 || action > 5) return;
    HideHelp();
    const auto settings = [this] {
        FlushMouse();
        screenManager_->OpenSettingsAtTopPage();
        Show();
    };
    switch (action) {
        case 0:
            if (GetState() != 0) {
                CompletePage(1, 1);
                Hide();
                advanceCode = kAdvanceSkipped;
            }
            break;
        case 1:
            settings();
            break;
        case 2:
            // Turning skip read on also advances at once, so skipping starts from this page.
            if (skipMode == 0) {
                SetConfigOneMes(1);
                skipMode = 1;
                RefreshButtons(0);
                advanceCode = kAdvanceSkipped;
                OnDecide();
            } else {
                SkipReadOff();
                RefreshButtons(0);
                DrawFrame();
            }
            break;
        case 3:
            SetAutoMode(!GetConfigAutoRead());
            RefreshButtons(0);
            DrawFrame();
            break;
        case 4:
            if (GetFlagByte(4008) != 0) {
                screenManager_->ClearCaptured();
                screenManager_->RunSaveLoad(3);
                Show();
            } else {
                settings();
            }
            break;
        case 5: {
            const uint32_t* status = screenManager_->GetStatus();
            if (status != nullptr && (*status & CScreenManager::kStatusCaptureWanted) != 0) {
                screenManager_->RunSaveLoad(2);
                Show();
            } else {
                settings();
            }
            break;
        }
        default:
            break;
    }
}
