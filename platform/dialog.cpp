#include "platform/dialog.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/sync.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace plat {
namespace {

constexpr const char* kDialogClass = "#32770";

struct ControlState {
    DialogControl control;
    bool checked = false;
    int32_t position = 0;
    int32_t minimum = 0, maximum = 100;
    std::vector<std::string> tabs;
    int32_t selection = -1;
};

// Where a modal dialog was last placed against its owner: the owner's client
// area it was centred in, where that area stood on the screen, and whether
// the dialog has been moved off that centre since.
struct Placement {
    Rect client;
    Point origin;
    bool moved = false;
};

struct DialogState {
    DialogTemplate tpl;
    DlgProc proc = nullptr;
    std::vector<ControlState> controls;
    bool modal = false;
    bool ended = false;
    intptr_t result = 0;
    uint64_t order = 0;
    Placement placed;  // a modal dialog's with an owner
};

struct Timer {
    uint32_t interval = 0;
    uint32_t due = 0;
};

std::map<WindowId, std::unique_ptr<DialogState>> g_dialogs;
std::unique_ptr<DialogState> g_creating;  // the dialog whose window is being made
std::map<std::pair<WindowId, uintptr_t>, Timer> g_timers;
std::vector<WindowId> g_modalStack;
std::function<void(WindowId)> g_passHook;
uint64_t g_order = 0;
// The control that has the keyboard (the last one the player pressed).
WindowId g_focusDialog = 0;
uint32_t g_focusId = 0;

DialogState* FindDialog(WindowId window) {
    auto it = g_dialogs.find(window);
    return it != g_dialogs.end() ? it->second.get() : nullptr;
}

ControlState* FindControl(WindowId dialog, uint32_t id) {
    DialogState* d = FindDialog(dialog);
    if (d == nullptr) return nullptr;
    for (ControlState& c : d->controls) {
        if (c.control.id == id) return &c;
    }
    return nullptr;
}

// The dialog's look changed: its top-level window is drawn again.
void Touch(WindowId dialog) {
    WindowId top = dialog;
    for (WindowId owner = GetParent(top); owner != 0; owner = GetParent(top)) top = owner;
    InvalidateRect(top);
}

LResult DialogWndProc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_NCCREATE && g_creating) g_dialogs[window] = std::move(g_creating);
    DialogState* d = FindDialog(window);
    if (d == nullptr) return DefWindowProc(window, message, wParam, lParam);
    DlgProc proc = d->proc;
    if (message == WM_NCDESTROY) {
        if (g_focusDialog == window) g_focusDialog = 0;
        for (auto it = g_timers.begin(); it != g_timers.end();) {
            it = it->first.first == window ? g_timers.erase(it) : std::next(it);
        }
        if (proc != nullptr) proc(window, message, wParam, lParam);
        g_dialogs.erase(window);
        return 0;
    }
    if (message == WM_NCCREATE) return 1;
    if (proc != nullptr && proc(window, message, wParam, lParam) != 0) return 0;
    switch (message) {
        case WM_CLOSE:
            // The dialog's default: closing cancels.
            SendMessage(window, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                SendMessage(window, WM_CLOSE, 0, 0);
                return 0;
            }
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

WindowId MakeDialog(const DialogTemplate& tpl, WindowId owner, int32_t x, int32_t y, DlgProc proc,
                    bool modal) {
    // Registered again after every windowing restart; a taken name is fine.
    WindowClass cls;
    cls.name = kDialogClass;
    cls.proc = DialogWndProc;
    RegisterWindowClass(cls);
    auto state = std::make_unique<DialogState>();
    state->tpl = tpl;
    state->proc = proc;
    state->modal = modal;
    state->order = ++g_order;
    for (const DialogControl& c : tpl.controls) {
        ControlState cs;
        cs.control = c;
        state->controls.push_back(cs);
    }
    g_creating = std::move(state);
    WindowId id = CreateWindowEx(0, kDialogClass, tpl.title, WS_POPUP | WS_CAPTION | WS_SYSMENU, x,
                                 y, tpl.width, tpl.height, owner, 0, nullptr);
    g_creating.reset();
    if (id == 0 || FindDialog(id) == nullptr) return 0;
    return id;
}

void FireTimers() {
    const uint32_t now = TimeGetTime();
    for (auto& [key, timer] : g_timers) {
        if (static_cast<int32_t>(now - timer.due) >= 0) {
            timer.due = now + timer.interval;
            PostMessage(key.first, WM_TIMER, key.second, 0);
        }
    }
}

// The keys of a trackbar that has the keyboard in the modal dialog (or a
// shown page of it), as a trackbar takes them: the left and up arrows move
// it one step towards its minimum, the right and down arrows one towards its
// maximum, Page Up and Page Down a fifth of its range, Home and End to its
// ends. A move that changes the position sends WM_HSCROLL with its code.
// True when the key (down or up) was the trackbar's.
bool TrackbarKey(WindowId dialog, const Msg& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) return false;
    ControlState* c = FindControl(g_focusDialog, g_focusId);
    if (c == nullptr || c->control.kind != DialogControlKind::Trackbar ||
        (g_focusDialog != dialog && GetParent(g_focusDialog) != dialog) ||
        !IsWindowVisible(g_focusDialog))
        return false;
    const int32_t page = std::max(1, (c->maximum - c->minimum) / 5);
    int32_t to = c->position;
    uint32_t code = 0;
    switch (msg.wParam) {
        case VK_LEFT:
        case VK_UP:
            to -= 1, code = TB_LINEUP;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            to += 1, code = TB_LINEDOWN;
            break;
        case VK_PRIOR:
            to -= page, code = TB_PAGEUP;
            break;
        case VK_NEXT:
            to += page, code = TB_PAGEDOWN;
            break;
        case VK_HOME:
            to = c->minimum, code = TB_TOP;
            break;
        case VK_END:
            to = c->maximum, code = TB_BOTTOM;
            break;
        default:
            return false;
    }
    to = std::clamp(to, c->minimum, c->maximum);
    if (msg.message == WM_KEYDOWN && to != c->position) {
        c->position = to;
        Touch(g_focusDialog);
        SendMessage(g_focusDialog, WM_HSCROLL, MakeWParam(code, 0), static_cast<LParam>(g_focusId));
    }
    return true;
}

// The keys every dialog answers: Enter presses its default button (OK when
// it has none), Escape cancels; a trackbar that has the keyboard takes its
// own. True when the message was such a key.
bool DialogKey(WindowId dialog, const Msg& msg) {
    if (TrackbarKey(dialog, msg)) return true;
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE))
        return false;
    uint32_t id = IDCANCEL;
    if (msg.wParam == VK_RETURN) {
        id = IDOK;
        if (DialogState* d = FindDialog(dialog)) {
            for (const ControlState& c : d->controls) {
                if (c.control.kind == DialogControlKind::DefaultButton) {
                    id = c.control.id;
                    break;
                }
            }
        }
    }
    PostMessage(dialog, WM_COMMAND, MakeWParam(id, BN_CLICKED), 0);
    return true;
}

LResult Notify(WindowId dialog, uint32_t id, uint32_t code) {
    NmHdr header;
    header.from = dialog;
    header.idFrom = id;
    header.code = code;
    return SendMessage(dialog, WM_NOTIFY, id, reinterpret_cast<LParam>(&header));
}

// Where a dialog of width × height stands over its owner's client area:
// centred, at its top or left edge when larger.
Point CentredIn(const Rect& client, int32_t width, int32_t height) {
    return Point{std::max(0, (client.Width() - width) / 2),
                 std::max(0, (client.Height() - height) / 2)};
}

// The screen point of the owner's client area's top left corner.
Point ClientOrigin(WindowId owner) {
    Point origin{0, 0};
    ClientToScreen(owner, origin);
    return origin;
}

// Keeps a modal dialog centred over its owner's client area when the owner
// changes size (the window settings resize the very window they are shown
// over), as the owner's own window centred on the screen keeps it. Until
// then a dialog stays where it is. While a mouse button is held the dialog
// keeps its place on the screen instead, however the owner moves: a slider
// being dragged reads the pointer against the dialog, and a dialog moved
// under a pointer held still would give it a new value, which resized the
// window again and moved the dialog on, to the end of the slider. Once the
// button is let go the dialog is centred.
void KeepPlaced(WindowId dialog, WindowId owner, Placement& placed) {
    Rect client, r;
    if (!GetClientRect(owner, client) || !GetWindowRect(dialog, r)) return;
    const Point origin = ClientOrigin(owner);
    Point at{r.left, r.top};
    if (windowing::g.buttons != 0) {
        if (origin.x == placed.origin.x && origin.y == placed.origin.y) return;
        at.x += placed.origin.x - origin.x;
        at.y += placed.origin.y - origin.y;
        placed.moved = true;
    } else {
        // Moved alone, the owner carries the dialog along.
        placed.origin = origin;
        if (!placed.moved && client.Width() == placed.client.Width() &&
            client.Height() == placed.client.Height())
            return;
        placed.client = client;
        placed.moved = false;
        at = CentredIn(client, r.Width(), r.Height());
    }
    placed.origin = origin;
    SetWindowPos(dialog, 0, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Touch(dialog);
}

}  // namespace

void windowing::PlaceDialogsOver(WindowId owner) {
    const std::vector<WindowId> modal = g_modalStack;
    for (WindowId dialog : modal) {
        DialogState* d = FindDialog(dialog);
        if (d != nullptr && GetParent(dialog) == owner) KeepPlaced(dialog, owner, d->placed);
    }
}

intptr_t DialogBoxParam(const DialogTemplate& tpl, WindowId owner, DlgProc proc, LParam param) {
    // Without an owner the desktop centres the dialog's own window.
    int32_t x = owner != 0 ? 0 : kUseDefault, y = x;
    Placement placed;
    if (owner != 0 && GetClientRect(owner, placed.client)) {
        placed.origin = ClientOrigin(owner);
        const Point at = CentredIn(placed.client, tpl.width, tpl.height);
        x = at.x;
        y = at.y;
    }
    WindowId dialog = MakeDialog(tpl, owner, x, y, proc, true);
    if (dialog == 0) return -1;
    FindDialog(dialog)->placed = placed;
    g_modalStack.push_back(dialog);
    SendMessage(dialog, WM_INITDIALOG, 0, param);
    DialogState* d = FindDialog(dialog);
    if (d != nullptr && !d->ended) ShowWindow(dialog, SW_SHOW);
    Touch(dialog);
    for (;;) {
        d = FindDialog(dialog);
        if (d == nullptr || d->ended) break;
        if (owner != 0 && !IsWindow(owner)) break;
        if (TermSignalTaken()) break;
        if (owner != 0) windowing::PlaceDialogsOver(owner);
        FireTimers();
        bool any = false;
        bool quit = false;
        Msg msg;
        while (PeekMessage(msg, PM_REMOVE)) {
            any = true;
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                quit = true;
                break;
            }
            if (!DialogKey(dialog, msg)) {
                TranslateMessage(msg);
                DispatchMessage(msg);
            }
            d = FindDialog(dialog);
            if (d == nullptr || d->ended) break;
        }
        if (quit) break;
        d = FindDialog(dialog);
        if (d == nullptr || d->ended) break;
        if (g_passHook) g_passHook(dialog);
        if (!any) Sleep(1);
    }
    intptr_t result = 0;
    d = FindDialog(dialog);
    if (d != nullptr && d->ended) result = d->result;
    g_modalStack.erase(std::remove(g_modalStack.begin(), g_modalStack.end(), dialog),
                       g_modalStack.end());
    if (owner != 0) Touch(owner);
    DestroyWindow(dialog);
    return result;
}

WindowId CreateDialogParam(const DialogTemplate& tpl, WindowId parent, int32_t x, int32_t y,
                           DlgProc proc, LParam param) {
    WindowId dialog = MakeDialog(tpl, parent, x, y, proc, false);
    if (dialog == 0) return 0;
    SendMessage(dialog, WM_INITDIALOG, 0, param);
    return IsWindow(dialog) ? dialog : 0;
}

bool EndDialog(WindowId dialog, intptr_t result) {
    DialogState* d = FindDialog(dialog);
    if (d == nullptr) return false;
    d->ended = true;
    d->result = result;
    Touch(dialog);
    return true;
}

bool IsDialog(WindowId window) {
    return FindDialog(window) != nullptr;
}

const DialogTemplate* GetDialogTemplate(WindowId dialog) {
    DialogState* d = FindDialog(dialog);
    return d != nullptr ? &d->tpl : nullptr;
}

bool SetDlgItemText(WindowId dialog, uint32_t id, const std::string& text) {
    ControlState* c = FindControl(dialog, id);
    if (c == nullptr) return false;
    c->control.text = text;
    Touch(dialog);
    return true;
}

std::string GetDlgItemText(WindowId dialog, uint32_t id) {
    ControlState* c = FindControl(dialog, id);
    return c != nullptr ? c->control.text : std::string();
}

bool CheckDlgButton(WindowId dialog, uint32_t id, bool checked) {
    ControlState* c = FindControl(dialog, id);
    if (c == nullptr) return false;
    c->checked = checked;
    Touch(dialog);
    return true;
}

bool IsDlgButtonChecked(WindowId dialog, uint32_t id) {
    ControlState* c = FindControl(dialog, id);
    return c != nullptr && c->checked;
}

bool CheckRadioButton(WindowId dialog, uint32_t first, uint32_t last, uint32_t check) {
    DialogState* d = FindDialog(dialog);
    if (d == nullptr) return false;
    for (ControlState& c : d->controls) {
        if (c.control.id >= first && c.control.id <= last) c.checked = c.control.id == check;
    }
    Touch(dialog);
    return true;
}

LResult SendDlgItemMessage(WindowId dialog, uint32_t id, uint32_t message, WParam wParam,
                           LParam lParam) {
    ControlState* c = FindControl(dialog, id);
    if (c == nullptr) return 0;
    if (message != TBM_GETPOS && message != TCM_GETCURSEL && message != TCM_GETITEMCOUNT)
        Touch(dialog);
    const auto lo = static_cast<int32_t>(LoWord(static_cast<uintptr_t>(lParam)));
    const auto hi = static_cast<int32_t>(HiWord(static_cast<uintptr_t>(lParam)));
    switch (message) {
        case TBM_SETRANGE:
        case PBM_SETRANGE:
            c->minimum = lo;
            c->maximum = std::max(lo, hi);
            c->position = std::clamp(c->position, c->minimum, c->maximum);
            return 1;
        case TBM_SETPOS:
            c->position = std::clamp(static_cast<int32_t>(lParam), c->minimum, c->maximum);
            return 0;
        case PBM_SETPOS: {
            int32_t old = c->position;
            c->position = std::clamp(static_cast<int32_t>(wParam), c->minimum, c->maximum);
            return old;
        }
        case TBM_GETPOS:
            return c->position;
        case TCM_INSERTITEM: {
            const char* text = reinterpret_cast<const char*>(lParam);
            size_t at = std::min(static_cast<size_t>(wParam), c->tabs.size());
            c->tabs.insert(c->tabs.begin() + static_cast<std::ptrdiff_t>(at), text ? text : "");
            if (c->selection < 0) c->selection = 0;
            return static_cast<LResult>(at);
        }
        case TCM_GETITEMCOUNT:
            return static_cast<LResult>(c->tabs.size());
        case TCM_GETCURSEL:
            return c->selection;
        case TCM_SETCURSEL: {
            int32_t old = c->selection;
            if (wParam < c->tabs.size()) c->selection = static_cast<int32_t>(wParam);
            return old;
        }
        default:
            return 0;
    }
}

bool GetTrackbarRange(WindowId dialog, uint32_t id, int32_t* minimum, int32_t* maximum) {
    ControlState* c = FindControl(dialog, id);
    if (c == nullptr) return false;
    *minimum = c->minimum;
    *maximum = c->maximum;
    return true;
}

std::vector<std::string> GetTabItems(WindowId dialog, uint32_t id) {
    ControlState* c = FindControl(dialog, id);
    return c != nullptr ? c->tabs : std::vector<std::string>();
}

bool SetTimer(WindowId window, uintptr_t id, uint32_t ms) {
    if (!IsWindow(window)) return false;
    g_timers[{window, id}] = Timer{ms, TimeGetTime() + ms};
    return true;
}

bool KillTimer(WindowId window, uintptr_t id) {
    return g_timers.erase({window, id}) != 0;
}

bool ClickDlgItem(WindowId dialog, uint32_t id) {
    DialogState* d = FindDialog(dialog);
    ControlState* c = FindControl(dialog, id);
    if (d == nullptr || c == nullptr) return false;
    switch (c->control.kind) {
        case DialogControlKind::Radio: {
            // The group: the radios next to this one in the template.
            size_t at = static_cast<size_t>(c - d->controls.data());
            size_t first = at, last = at;
            while (first > 0 && d->controls[first - 1].control.kind == DialogControlKind::Radio)
                --first;
            while (last + 1 < d->controls.size() &&
                   d->controls[last + 1].control.kind == DialogControlKind::Radio)
                ++last;
            for (size_t i = first; i <= last; ++i) d->controls[i].checked = i == at;
            return PostMessage(dialog, WM_COMMAND, MakeWParam(id, BN_CLICKED), id);
        }
        case DialogControlKind::Button:
        case DialogControlKind::DefaultButton:
        case DialogControlKind::Link:
            return PostMessage(dialog, WM_COMMAND, MakeWParam(id, BN_CLICKED), id);
        case DialogControlKind::Trackbar:
            return MoveTrackbar(dialog, id, c->position);
        case DialogControlKind::Tab:
            return SelectTab(dialog, id, c->selection);
        default:
            return false;
    }
}

bool MoveTrackbar(WindowId dialog, uint32_t id, int32_t position) {
    ControlState* c = FindControl(dialog, id);
    if (c == nullptr || c->control.kind != DialogControlKind::Trackbar) return false;
    c->position = std::clamp(position, c->minimum, c->maximum);
    SendMessage(dialog, WM_HSCROLL, MakeWParam(TB_THUMBTRACK, static_cast<uint32_t>(c->position)),
                static_cast<LParam>(id));
    return true;
}

bool FocusDlgItem(WindowId dialog, uint32_t id) {
    if (FindControl(dialog, id) == nullptr) return false;
    g_focusDialog = dialog;
    g_focusId = id;
    return true;
}

bool SelectTab(WindowId dialog, uint32_t id, int32_t index) {
    ControlState* c = FindControl(dialog, id);
    if (c == nullptr || c->control.kind != DialogControlKind::Tab) return false;
    if (index < 0 || static_cast<size_t>(index) >= c->tabs.size()) return false;
    c->selection = index;
    Notify(dialog, id, TCN_SELCHANGE);
    return true;
}

bool CloseDialogBox(WindowId dialog) {
    if (!IsDialog(dialog)) return false;
    return PostMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

std::vector<WindowId> GetOpenDialogs() {
    std::vector<std::pair<uint64_t, WindowId>> modal, pages;
    for (auto& [id, d] : g_dialogs) (d->modal ? modal : pages).push_back({d->order, id});
    std::sort(modal.begin(), modal.end());
    std::sort(pages.begin(), pages.end());
    std::vector<WindowId> out;
    for (auto& p : modal) out.push_back(p.second);
    for (auto& p : pages) out.push_back(p.second);
    return out;
}

WindowId GetActiveModalDialog() {
    return g_modalStack.empty() ? 0 : g_modalStack.back();
}

std::function<void(WindowId)> SetDialogPassHook(std::function<void(WindowId)> hook) {
    std::swap(g_passHook, hook);
    return hook;
}

}  // namespace plat
