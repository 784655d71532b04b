// Dialog boxes inside the main window: a dialog is a window owned by another
// (drawn over the owner's picture by its menu strip, menu_strip.h), built from a template
// of controls whose state (texts, checks, trackbar and progress positions,
// tabs) the host keeps. The dialog procedure gets the usual messages:
// WM_INITDIALOG, WM_COMMAND from buttons, radios and links, WM_HSCROLL from
// trackbars, WM_NOTIFY with TCN_SELCHANGE from tab controls, WM_TIMER,
// WM_SHOWWINDOW, and WM_SYSCOMMAND SC_CLOSE from the close box.
//
// Controls have no windows of their own: where a message would carry a
// control's window handle (WM_HSCROLL's lParam, the notify header), it
// carries the control's id. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace plat {

enum : uint32_t {
    WM_NOTIFY = 0x004E,
    WM_INITDIALOG = 0x0110,
    WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114,
    WM_CTLCOLORSTATIC = 0x0138,
};
enum : int { IDOK = 1, IDCANCEL = 2 };
// Notification codes (high word of WM_COMMAND's wParam).
enum : uint32_t { BN_CLICKED = 0, STN_CLICKED = 0 };
// Trackbar scroll codes (low word of WM_HSCROLL's wParam; the position in
// the high word for the thumb codes).
enum : uint32_t {
    TB_LINEUP = 0,
    TB_LINEDOWN = 1,
    TB_PAGEUP = 2,
    TB_PAGEDOWN = 3,
    TB_THUMBPOSITION = 4,
    TB_THUMBTRACK = 5,
    TB_TOP = 6,
    TB_BOTTOM = 7,
    TB_ENDTRACK = 8
};
// Control messages.
enum : uint32_t {
    PBM_SETRANGE = 0x0401,  // lParam: low word minimum, high word maximum
    PBM_SETPOS = 0x0402,
    TBM_GETPOS = 0x0400,
    TBM_SETPOS = 0x0405,    // lParam: position
    TBM_SETRANGE = 0x0406,  // lParam: low word minimum, high word maximum
    TCM_GETITEMCOUNT = 0x1304,
    TCM_GETCURSEL = 0x130B,
    TCM_SETCURSEL = 0x130C,
    TCM_INSERTITEM = 0x133E,  // wParam: index, lParam: const char* text (UTF-8)
};
constexpr uint32_t TCN_SELCHANGE = static_cast<uint32_t>(-551);
// WM_NOTIFY's lParam points to this header.
struct NmHdr {
    WindowId from = 0;     // the dialog
    uintptr_t idFrom = 0;  // the control's id
    uint32_t code = 0;
};

enum class DialogControlKind { Text, Button, DefaultButton, Radio, Trackbar, Tab, Progress, Link };

struct DialogControl {
    uint32_t id = 0;
    DialogControlKind kind = DialogControlKind::Text;
    std::string text;  // UTF-8
    Rect rect;         // in the dialog's client pixels
};

struct DialogTemplate {
    std::string title;
    int32_t width = 0, height = 0;  // client size in pixels
    std::vector<DialogControl> controls;
    // Drawn whole in one face (a message box, whose text may be of any
    // language): the menu face when it has every character, else one
    // installed face that has them all (OneFacePixels).
    bool oneFace = false;
};

// The dialog a message box the program draws is made from: its text broken
// into lines (BreakLines) in the face it is drawn in, at most `maxWidth`
// wide with the margins, and the box sized to them; its buttons in a row at
// the bottom right, a margin below the text.
DialogTemplate MessageBoxTemplate(const std::string& caption, const std::string& text,
                                  uint32_t type, int32_t maxWidth);

using DlgProc = intptr_t (*)(WindowId dialog, uint32_t message, WParam wParam, LParam lParam);

// Makes the dialog owned by `owner`, centred over its client area (and kept
// centred when the owner changes size), sends WM_INITDIALOG (lParam =
// param), shows it and runs its modal loop (messages, timers) until
// EndDialog. While a mouse button is held the dialog keeps its place on the
// screen when the owner moves, and is centred once the button is let go.
// While it runs, Enter sends the dialog WM_COMMAND with its default
// button's id (IDOK when it has none) and Escape WM_COMMAND with IDCANCEL,
// a trackbar that has the keyboard takes its keys (FocusDlgItem); those keys
// go nowhere else.
// Returns EndDialog's result, -1 when the dialog could not be made. The loop
// also ends, with 0, when the owner is destroyed or WM_QUIT arrives (which is
// posted again for the outer loop).
intptr_t DialogBoxParam(const DialogTemplate& tpl, WindowId owner, DlgProc proc, LParam param);
// A modeless dialog (a page) inside `parent`, at (x, y) of the parent's
// client area; hidden until shown. 0 on failure.
WindowId CreateDialogParam(const DialogTemplate& tpl, WindowId parent, int32_t x, int32_t y,
                           DlgProc proc, LParam param);
// Ends a modal dialog's loop with the result (the dialog goes when the loop
// ends). False for a window that is not a dialog.
bool EndDialog(WindowId dialog, intptr_t result);
bool IsDialog(WindowId window);
// The template the dialog was made from (for drawing and scripted input);
// null for other windows.
const DialogTemplate* GetDialogTemplate(WindowId dialog);

bool SetDlgItemText(WindowId dialog, uint32_t id, const std::string& text);
std::string GetDlgItemText(WindowId dialog, uint32_t id);
bool CheckDlgButton(WindowId dialog, uint32_t id, bool checked);
bool IsDlgButtonChecked(WindowId dialog, uint32_t id);
// Checks `check` and clears the other radios of ids first..last.
bool CheckRadioButton(WindowId dialog, uint32_t first, uint32_t last, uint32_t check);
LResult SendDlgItemMessage(WindowId dialog, uint32_t id, uint32_t message, WParam wParam,
                           LParam lParam);
// The trackbar's range (for drawing).
bool GetTrackbarRange(WindowId dialog, uint32_t id, int32_t* minimum, int32_t* maximum);
// The tab texts of a tab control (for drawing).
std::vector<std::string> GetTabItems(WindowId dialog, uint32_t id);

// Timers post WM_TIMER (wParam = the timer's id) on the platform clock
// (TimeGetTime, which tests can replace) while a modal dialog loop runs.
bool SetTimer(WindowId window, uintptr_t id, uint32_t ms);
bool KillTimer(WindowId window, uintptr_t id);

// The player's acts on controls, as the drawing makes them (also for tests and
// scripted runs). Each posts what the control would send: a button or link
// WM_COMMAND; a radio is checked (its group of neighbouring radios cleared)
// and sends WM_COMMAND; a trackbar takes the position (clamped to its range)
// and sends WM_HSCROLL; a tab control takes the selection and sends
// WM_NOTIFY TCN_SELCHANGE. False when the dialog has no such control.
bool ClickDlgItem(WindowId dialog, uint32_t id);
bool MoveTrackbar(WindowId dialog, uint32_t id, int32_t position);
bool SelectTab(WindowId dialog, uint32_t id, int32_t index);
// The control the player pressed takes the keyboard. A trackbar that has it
// takes its keys while its dialog is the running modal dialog or a shown page
// of it: the arrows move it by one (left and up down, right and down up),
// Page Up and Page Down by a fifth of its range, Home and End to its ends,
// each move sending WM_HSCROLL with its code (TB_LINEUP ... TB_BOTTOM). False
// when the dialog has no such control.
bool FocusDlgItem(WindowId dialog, uint32_t id);
// The close box: WM_SYSCOMMAND SC_CLOSE.
bool CloseDialogBox(WindowId dialog);

// The dialogs that exist, modal ones first in the order they were opened;
// pages follow.
std::vector<WindowId> GetOpenDialogs();
// The innermost running modal dialog, or 0.
WindowId GetActiveModalDialog();
// Called once per pass of every modal dialog loop with the dialog (the
// program shows its window's picture from it; tests drive dialogs with it).
// Empty removes it. Returns the hook it replaces.
std::function<void(WindowId dialog)> SetDialogPassHook(std::function<void(WindowId dialog)> hook);

}  // namespace plat
