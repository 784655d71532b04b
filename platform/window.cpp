#include "platform/window.h"
#include "platform/window_events.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/cursor.h"
#include "platform/input_inject.h"
#include "platform/input_map.h"
#include "platform/sync.h"
#include "platform/system.h"

namespace plat {
namespace {

// Height of the menu strip drawn at the top of a window with a menu.
constexpr int32_t kMenuStripHeight = 20;

struct Window {
    WindowId id = 0;
    std::string className;
    WndProc proc = nullptr;
    uint32_t classStyle = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    WindowId owner = 0;
    std::string title;
    SDL_Window* sdl = nullptr;
    uint32_t sdlId = 0;
    Rect rect;  // the window's own area in screen coordinates, menu strip included
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool needsPaint = false;
    bool destroying = false;
    bool touch = false;
    MenuId menu = 0;
    MenuId sysMenu = 0;
    intptr_t userData = 0;
    SdlEventObserver observer;

    int32_t StripHeight() const { return menu != 0 ? kMenuStripHeight : 0; }
    int32_t ClientWidth() const { return rect.Width(); }
    int32_t ClientHeight() const { return std::max(0, rect.Height() - StripHeight()); }
};

struct State {
    bool started = false;
    std::thread::id mainThread;
    std::string driver;

    std::map<WindowId, std::unique_ptr<Window>> windows;
    WindowId nextWindow = 0x100;
    std::map<std::string, WindowClass> classes;
    uint16_t nextAtom = 0xC000;

    WindowId active = 0;
    WindowId focus = 0;
    WindowId capture = 0;
    uint32_t buttons = 0;  // SDL button mask as our events reported it

    int cursorCount = 0;
    uint32_t cursorId = IDC_ARROW;
    std::map<uint32_t, SDL_Cursor*> cursors;

    std::map<LParam, std::vector<TouchInput>> touches;
    LParam nextTouch = 1;

    struct sigaction oldTerm {};
    bool termInstalled = false;
};

State g;

// Shared with other threads: the queue, the live window ids, quit, key states.
std::mutex g_queueMutex;
std::deque<Msg> g_queue;
std::set<WindowId> g_live;
bool g_quitPosted = false;
int g_quitCode = 0;
std::atomic<uint8_t> g_keyState[256];
std::atomic<uint8_t> g_asyncKeyState[256];
std::atomic<int32_t> g_cursorX{0};
std::atomic<int32_t> g_cursorY{0};
std::atomic<bool> g_termSignal{false};
// The SDL event that wakes the main thread (0 while windowing is stopped);
// other threads read it.
std::atomic<uint32_t> g_wakeEvent{0};

void OnTerm(int) {
    g_termSignal.store(true);
}

bool OnMainThread() {
    return g.started && std::this_thread::get_id() == g.mainThread;
}

Window* Find(WindowId id) {
    auto it = g.windows.find(id);
    return it == g.windows.end() ? nullptr : it->second.get();
}

Window* FindBySdl(uint32_t sdlId) {
    for (auto& [id, w] : g.windows) {
        if (w->sdl != nullptr && w->sdlId == sdlId) return w.get();
    }
    return nullptr;
}

// The top-level window (the window itself or its outermost owner).
WindowId TopLevel(WindowId id) {
    Window* w = Find(id);
    while (w != nullptr && w->owner != 0) {
        Window* o = Find(w->owner);
        if (o == nullptr) break;
        w = o;
    }
    return w != nullptr ? w->id : 0;
}

Point CursorNow() {
    return Point{g_cursorX.load(), g_cursorY.load()};
}

void SetCursorTracked(int32_t x, int32_t y) {
    g_cursorX.store(x);
    g_cursorY.store(y);
}

void Enqueue(const Msg& msg) {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    // Mouse moves are coalesced: a move that follows a move of the same
    // window replaces it, so a slow consumer sees only the newest position.
    if (msg.message == WM_MOUSEMOVE && !g_queue.empty() && g_queue.back().message == WM_MOUSEMOVE &&
        g_queue.back().window == msg.window) {
        g_queue.back() = msg;
        return;
    }
    g_queue.push_back(msg);
}

void Post(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    Msg m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = TimeGetTime();
    m.pt = CursorNow();
    Enqueue(m);
}

// Sends to the window's procedure; never holds a Window pointer across the call.
LResult Send(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    Window* w = Find(window);
    if (w == nullptr || w->proc == nullptr) return 0;
    WndProc proc = w->proc;
    return proc(window, message, wParam, lParam);
}

LParam ClientSizeLParam(const Window& w) {
    return MakeLParam(w.ClientWidth(), w.ClientHeight());
}
LParam ClientOriginLParam(const Window& w) {
    return MakeLParam(w.rect.left, w.rect.top + w.StripHeight());
}

void SendSize(WindowId id) {
    Window* w = Find(id);
    if (w == nullptr) return;
    uint32_t kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    LParam size = w->minimized ? 0 : ClientSizeLParam(*w);
    w->needsPaint = true;
    Send(id, WM_SIZE, kind, size);
}

void SendMove(WindowId id) {
    Window* w = Find(id);
    if (w == nullptr) return;
    Send(id, WM_MOVE, 0, ClientOriginLParam(*w));
}

void ChangeFocus(WindowId to) {
    WindowId old = g.focus;
    if (old == to) return;
    g.focus = to;
    if (old != 0 && Find(old) != nullptr) Send(old, WM_KILLFOCUS, to, 0);
    if (to != 0 && Find(to) != nullptr) Send(to, WM_SETFOCUS, old, 0);
}

void Activate(WindowId id) {
    id = TopLevel(id);
    if (id == 0 || g.active == id) return;
    WindowId old = g.active;
    if (old != 0) {
        Window* o = Find(old);
        Send(old, WM_ACTIVATE, MakeWParam(WA_INACTIVE, o != nullptr && o->minimized), id);
    } else {
        Send(id, WM_ACTIVATEAPP, 1, 0);
    }
    g.active = id;
    Window* w = Find(id);
    if (w == nullptr) return;
    Send(id, WM_ACTIVATE, MakeWParam(WA_ACTIVE, w->minimized), old);
    if (g.active == id) ChangeFocus(id);
}

// The application loses activation (another program's window or none).
void DeactivateApp() {
    WindowId old = g.active;
    if (old == 0) return;
    Window* o = Find(old);
    Send(old, WM_ACTIVATE, MakeWParam(WA_INACTIVE, o != nullptr && o->minimized), 0);
    Send(old, WM_ACTIVATEAPP, 0, 0);
    if (g.active == old) g.active = 0;
    ChangeFocus(0);
}

void ReadSdlPlacement(Window& w) {
    if (w.sdl == nullptr) return;
    int x = 0, y = 0, cx = 0, cy = 0;
    SDL_GetWindowPosition(w.sdl, &x, &y);
    SDL_GetWindowSize(w.sdl, &cx, &cy);
    w.rect = Rect{x, y, x + cx, y + cy};
}

void ApplyFrameStyle(Window& w) {
    if (w.sdl == nullptr) return;
    SDL_SetWindowBordered(w.sdl, (w.style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w.sdl, (w.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

MenuId BuildSystemMenu() {
    static const MenuTemplateItem kItems[] = {
        {0, 0, SC_RESTORE, "Restore"},   {0, 0, SC_MOVE, "Move"},         {0, 0, SC_SIZE, "Size"},
        {0, 0, SC_MINIMIZE, "Minimize"}, {0, 0, SC_MAXIMIZE, "Maximize"}, {0, MF_SEPARATOR, 0, ""},
        {0, 0, SC_CLOSE, "Close"},
    };
    return CreateMenuFromTemplate(kItems, sizeof kItems / sizeof kItems[0]);
}

// --- SDL event translation ---------------------------------------------------

bool KeyDown(uint8_t vk) {
    return (g_asyncKeyState[vk].load() & 0x80) != 0;
}

void SetAsync(uint8_t vk, bool down) {
    uint8_t v = g_asyncKeyState[vk].load();
    g_asyncKeyState[vk].store(down ? static_cast<uint8_t>(v | 0x80)
                                   : static_cast<uint8_t>(v & ~0x80));
}

void UpdateSharedModifier(uint8_t shared, uint8_t left, uint8_t right) {
    SetAsync(shared, KeyDown(left) || KeyDown(right));
}

WindowId KeyTarget(uint32_t sdlWindow) {
    if (g.focus != 0 && Find(g.focus) != nullptr) return g.focus;
    if (g.active != 0 && Find(g.active) != nullptr) return g.active;
    Window* w = FindBySdl(sdlWindow);
    return w != nullptr ? w->id : 0;
}

void TranslateKey(const SDL_KeyboardEvent& e) {
    bool up = e.type == SDL_KEYUP;
    KeyCode key = KeyFromScancode(e.keysym.scancode, (e.keysym.mod & KMOD_NUM) != 0);
    if (key.vk == 0) return;
    bool wasDown = KeyDown(key.sidedVk) || e.repeat != 0;
    SetAsync(key.sidedVk, !up);
    if (key.vk != key.sidedVk) SetAsync(key.vk, !up);
    UpdateSharedModifier(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    UpdateSharedModifier(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    UpdateSharedModifier(VK_MENU, VK_LMENU, VK_RMENU);
    bool alt = KeyDown(VK_MENU);
    bool ctrl = KeyDown(VK_CONTROL);
    uint32_t message = KeyMessage(key.vk, up, alt || (key.vk == VK_MENU && up), ctrl);
    bool sys = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    WindowId target = KeyTarget(e.windowID);
    if (target == 0) return;
    Post(target, message, key.vk, KeyMessageLParam(key, up, wasDown, sys && alt, 1));
}

void TranslateText(const SDL_TextInputEvent& e) {
    // Alt+key is a system key; its character is not typed.
    if (KeyDown(VK_MENU) && !KeyDown(VK_CONTROL)) return;
    WindowId target = KeyTarget(e.windowID);
    if (target == 0) return;
    for (char16_t unit : Utf8ToUtf16(e.text)) Post(target, WM_CHAR, unit, 1);
}

uint32_t MouseKeys() {
    return MouseKeyFlags(g.buttons, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL));
}

// Posts a mouse message for a point in the SDL window's area.
void PostMouse(Window& source, uint32_t clientMessage, uint32_t xbutton, int32_t x, int32_t y) {
    int32_t sx = source.rect.left + x;
    int32_t sy = source.rect.top + y;
    SetCursorTracked(sx, sy);
    WindowId captured = g.capture != 0 && Find(g.capture) != nullptr ? g.capture : 0;
    WindowId targetId = captured != 0 ? captured : source.id;
    Window* target = Find(targetId);
    if (target == nullptr) return;
    int32_t cx = sx - target->rect.left;
    int32_t cy = sy - target->rect.top - target->StripHeight();
    if (captured == 0 && cy < 0) {
        // Over the menu strip: a non-client message in screen coordinates.
        uint32_t nc = NonClientMouseMessage(clientMessage);
        if (nc != 0) Post(targetId, nc, HTMENU, MakeLParam(sx, sy));
        return;
    }
    Post(targetId, clientMessage, MakeWParam(MouseKeys(), xbutton), MakeLParam(cx, cy));
}

void TranslateMouseMotion(const SDL_MouseMotionEvent& e) {
    Window* w = FindBySdl(e.windowID);
    if (w == nullptr) return;
    PostMouse(*w, WM_MOUSEMOVE, 0, e.x, e.y);
}

void TranslateMouseButton(const SDL_MouseButtonEvent& e) {
    Window* w = FindBySdl(e.windowID);
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (down)
        g.buttons |= SDL_BUTTON(e.button);
    else
        g.buttons &= ~SDL_BUTTON(e.button);
    if (w == nullptr) return;
    Window* target = g.capture != 0 && Find(g.capture) != nullptr ? Find(g.capture) : w;
    bool dbl = down && (target->classStyle & CS_DBLCLKS) != 0 && e.clicks >= 2 && e.clicks % 2 == 0;
    ButtonMessage bm = MouseButtonMessage(e.button, down, dbl);
    if (bm.message == 0) return;
    PostMouse(*w, bm.message, bm.xbutton, e.x, e.y);
}

void TranslateWheel(const SDL_MouseWheelEvent& e) {
    Window* w = FindBySdl(e.windowID);
    WindowId target =
        g.focus != 0 && Find(g.focus) != nullptr ? g.focus : (w != nullptr ? w->id : 0);
    if (target == 0) return;
    float sign = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    Point pt = CursorNow();
    int32_t dy = static_cast<int32_t>(std::lround(e.preciseY * sign * kWheelDelta));
    int32_t dx = static_cast<int32_t>(std::lround(e.preciseX * sign * kWheelDelta));
    if (dy == 0 && e.y != 0) dy = e.y * static_cast<int32_t>(sign) * kWheelDelta;
    if (dx == 0 && e.x != 0) dx = e.x * static_cast<int32_t>(sign) * kWheelDelta;
    if (dy != 0) Post(target, WM_MOUSEWHEEL, WheelWParam(MouseKeys(), dy), MakeLParam(pt.x, pt.y));
    if (dx != 0) Post(target, WM_MOUSEHWHEEL, WheelWParam(MouseKeys(), dx), MakeLParam(pt.x, pt.y));
}

void TranslateFinger(const SDL_TouchFingerEvent& e) {
    Window* w = FindBySdl(e.windowID);
    if (w == nullptr || !w->touch) return;
    TouchInput in;
    in.x = static_cast<int32_t>(std::lround((w->rect.left + e.x * w->rect.Width()) * 100.0f));
    in.y = static_cast<int32_t>(std::lround((w->rect.top + e.y * w->rect.Height()) * 100.0f));
    in.id = static_cast<uint32_t>(e.fingerId);
    in.flags = e.type == SDL_FINGERDOWN ? TOUCHEVENTF_DOWN
               : e.type == SDL_FINGERUP ? TOUCHEVENTF_UP
                                        : TOUCHEVENTF_MOVE;
    in.time = TimeGetTime();
    // Handles that nobody closes must not pile up.
    while (g.touches.size() >= 256) g.touches.erase(g.touches.begin());
    LParam handle = g.nextTouch++;
    g.touches[handle] = std::vector<TouchInput>{in};
    Post(w->id, WM_TOUCH, MakeWParam(1, 0), handle);
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
    Window* w = FindBySdl(e.windowID);
    if (w == nullptr) return;
    WindowId id = w->id;
    switch (e.event) {
        case SDL_WINDOWEVENT_SHOWN:
            if (!w->visible) {
                w->visible = true;
                w->needsPaint = true;
                Send(id, WM_SHOWWINDOW, 1, 0);
            }
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            if (w->visible) {
                w->visible = false;
                Send(id, WM_SHOWWINDOW, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            w->needsPaint = true;
            break;
        case SDL_WINDOWEVENT_MOVED:
            // Our own moves were reported when they were made; only a change
            // that differs from what the window knows is news.
            if (w->rect.left != e.data1 || w->rect.top != e.data2) {
                int32_t cx = w->rect.Width(), cy = w->rect.Height();
                w->rect = Rect{e.data1, e.data2, e.data1 + cx, e.data2 + cy};
                SendMove(id);
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (w->rect.Width() != e.data1 || w->rect.Height() != e.data2) {
                w->rect.right = w->rect.left + e.data1;
                w->rect.bottom = w->rect.top + e.data2;
                if (!w->minimized) SendSize(id);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!w->minimized) {
                w->minimized = true;
                SendSize(id);
            }
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (!w->maximized || w->minimized) {
                w->maximized = true;
                w->minimized = false;
                SendSize(id);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (w->minimized || w->maximized) {
                w->minimized = false;
                w->maximized = false;
                SendSize(id);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Activate(id);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (g.active == id) DeactivateApp();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // The close box is the system menu's close command.
            Post(id, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        default:
            break;
    }
}

// The window an input event belongs to (0 for other events).
uint32_t InputEventWindow(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return e.key.windowID;
        case SDL_TEXTINPUT:
            return e.text.windowID;
        case SDL_MOUSEMOTION:
            return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return e.button.windowID;
        case SDL_MOUSEWHEEL:
            return e.wheel.windowID;
        default:
            return 0;
    }
}

void Translate(const SDL_Event& e) {
    if (uint32_t sdlId = InputEventWindow(e)) {
        Window* w = FindBySdl(sdlId);
        if (w != nullptr && w->observer) {
            SdlEventObserver observer = w->observer;  // it may replace itself
            if (observer(e)) return;
        }
    }
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(e.key);
            break;
        case SDL_TEXTINPUT:
            TranslateText(e.text);
            break;
        case SDL_MOUSEMOTION:
            TranslateMouseMotion(e.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            TranslateMouseButton(e.button);
            break;
        case SDL_MOUSEWHEEL:
            TranslateWheel(e.wheel);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            TranslateFinger(e.tfinger);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(e.window);
            break;
        default:
            break;  // SDL_QUIT is ignored: each window reports its own close box
    }
}

// SIGTERM ends the program cleanly whatever it is doing: the main window is
// closed (not asked to close, which a confirmation or a busy script could
// hold up), and its procedure's end leads the application out.
void CheckTermSignal() {
    if (!g_termSignal.exchange(false)) return;
    for (auto& [id, w] : g.windows) {
        if (w->owner == 0 && !w->destroying) {
            Post(id, WM_CLOSE, 0, 0);
            return;
        }
    }
    PostQuitMessage(0);
}

void PumpSdl() {
    if (!OnMainThread()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) Translate(e);
    CheckTermSignal();
}

// GetKeyState follows the key messages as they leave the queue.
void TrackKeyState(const Msg& m) {
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (!down && !up) return;
    uint8_t vk = static_cast<uint8_t>(m.wParam);
    uint32_t bits = static_cast<uint32_t>(m.lParam);
    uint8_t scan = static_cast<uint8_t>((bits >> 16) & 0xFF);
    bool ext = (bits >> 24) & 1;
    uint8_t sided = vk;
    if (vk == VK_SHIFT) sided = scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    if (vk == VK_CONTROL) sided = ext ? VK_RCONTROL : VK_LCONTROL;
    if (vk == VK_MENU) sided = ext ? VK_RMENU : VK_LMENU;
    auto set = [&](uint8_t k) {
        uint8_t v = g_keyState[k].load();
        if (down) {
            if ((v & 0x80) == 0) v ^= 0x01;  // toggle on each press
            v |= 0x80;
        } else {
            v &= static_cast<uint8_t>(~0x80);
        }
        g_keyState[k].store(v);
    };
    set(sided);
    if (sided != vk) {
        uint8_t other = sided == VK_LSHIFT     ? VK_RSHIFT
                        : sided == VK_RSHIFT   ? VK_LSHIFT
                        : sided == VK_LCONTROL ? VK_RCONTROL
                        : sided == VK_RCONTROL ? VK_LCONTROL
                        : sided == VK_LMENU    ? VK_RMENU
                                               : VK_LMENU;
        if (down || (g_keyState[other].load() & 0x80) == 0) set(vk);
    }
}

void DropMessagesOf(WindowId id) {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_live.erase(id);
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        it = it->window == id ? g_queue.erase(it) : it + 1;
    }
}

// --- Message boxes ---------------------------------------------------------

bool DisplayUsable() {
    std::string driver;
    if (g.started) {
        driver = g.driver;
    } else {
        const char* env = std::getenv("SDL_VIDEODRIVER");
        driver = env != nullptr ? env : "";
        const char* x = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        if ((x == nullptr || *x == '\0') && (wl == nullptr || *wl == '\0')) return false;
    }
    return driver != "offscreen" && driver != "dummy" && driver != "evdev";
}

int AnswerByDefault(const std::string& caption, const std::string& text, uint32_t type) {
    int answer = DefaultMessageBoxAnswer(type);
    std::fprintf(stderr, "[message box] %s: %s (answered %d)\n", caption.c_str(), text.c_str(),
                 answer);
    return answer;
}

int SdlMessageBox(const std::string& caption, const std::string& text, uint32_t type) {
    if (!DisplayUsable()) return AnswerByDefault(caption, text, type);
    std::vector<SDL_MessageBoxButtonData> buttons;
    auto add = [&](int id, const char* label) {
        buttons.push_back(SDL_MessageBoxButtonData{0, id, label});
    };
    uint32_t kind = type & 0xF;
    bool hasCancel = false;
    if (kind == kMbOkCancel) {
        add(kIdOk, "OK");
        add(kIdCancel, "Cancel");
        hasCancel = true;
    } else if (kind == kMbYesNo) {
        add(kIdYes, "Yes");
        add(kIdNo, "No");
    } else if (kind == 3) {  // yes / no / cancel
        add(kIdYes, "Yes");
        add(kIdNo, "No");
        add(kIdCancel, "Cancel");
        hasCancel = true;
    } else {
        add(kIdOk, "OK");
    }
    int def = DefaultMessageBoxAnswer(type);
    if (kind == 3) def = (type & kMbDefButton2) ? kIdNo : kIdYes;
    for (auto& b : buttons) {
        if (b.buttonid == def) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.buttonid == kIdCancel || (!hasCancel && kind == kMbOk))
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    uint32_t icon = type & 0xF0;
    uint32_t flags = icon == kMbIconError     ? SDL_MESSAGEBOX_ERROR
                     : icon == kMbIconWarning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData data{};
    data.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    Window* owner = Find(g.active);
    data.window = owner != nullptr ? owner->sdl : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return AnswerByDefault(caption, text, type);
    if (pressed < 0) return hasCancel ? kIdCancel : def;  // closed without a button
    return pressed;
}

SDL_SystemCursor SystemCursorOf(uint32_t id) {
    switch (id) {
        case IDC_IBEAM:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case IDC_WAIT:
            return SDL_SYSTEM_CURSOR_WAIT;
        case IDC_CROSS:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case IDC_SIZENWSE:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
        case IDC_SIZENESW:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case IDC_SIZEWE:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case IDC_SIZENS:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case IDC_SIZEALL:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        case IDC_NO:
            return SDL_SYSTEM_CURSOR_NO;
        case IDC_HAND:
            return SDL_SYSTEM_CURSOR_HAND;
        default:
            return SDL_SYSTEM_CURSOR_ARROW;
    }
}

bool PushSdl(SDL_Event& e) {
    return g.started && OnMainThread() && SDL_PushEvent(&e) == 1;
}

}  // namespace

// --- Start-up ----------------------------------------------------------------

bool WindowingStartup() {
    if (g.started) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "windowing: %s\n", SDL_GetError());
        return false;
    }
    g.started = true;
    g.mainThread = std::this_thread::get_id();
    g_wakeEvent.store(SDL_RegisterEvents(1));
    const char* driver = SDL_GetCurrentVideoDriver();
    g.driver = driver != nullptr ? driver : "";
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SetCursorTracked(x, y);
    SetMessageBoxHandler(SdlMessageBox);
    struct sigaction sa {};
    sa.sa_handler = OnTerm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    g.termInstalled = sigaction(SIGTERM, &sa, &g.oldTerm) == 0;
    return true;
}

void WindowingShutdown() {
    if (!g.started) return;
    std::vector<WindowId> tops;
    for (auto& [id, w] : g.windows) {
        if (w->owner == 0) tops.push_back(id);
    }
    for (WindowId id : tops) DestroyWindow(id);
    while (!g.windows.empty()) DestroyWindow(g.windows.begin()->first);
    SetMessageBoxHandler(nullptr);
    for (auto& [id, c] : g.cursors) SDL_FreeCursor(c);
    if (g.termInstalled) sigaction(SIGTERM, &g.oldTerm, nullptr);
    g_wakeEvent.store(0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_queue.clear();
        g_live.clear();
        g_quitPosted = false;
    }
    for (auto& k : g_keyState) k.store(0);
    for (auto& k : g_asyncKeyState) k.store(0);
    g_termSignal.store(false);
    g = State();
}

bool IsWindowingStarted() {
    return g.started;
}
std::string VideoDriverName() {
    return g.driver;
}

void* NativeWindow(WindowId window) {
    Window* w = Find(window);
    return w != nullptr ? w->sdl : nullptr;
}

// --- Classes and windows -------------------------------------------------------

uint16_t RegisterWindowClass(const WindowClass& cls) {
    if (cls.name.empty() || cls.proc == nullptr || g.classes.count(cls.name) != 0) return 0;
    g.classes[cls.name] = cls;
    return g.nextAtom++;
}

bool UnregisterWindowClass(const std::string& name) {
    for (auto& [id, w] : g.windows) {
        if (w->className == name) return false;  // still in use
    }
    return g.classes.erase(name) != 0;
}

WindowId CreateWindowEx(uint32_t exStyle, const std::string& className, const std::string& title,
                        uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                        WindowId owner, MenuId menu, void* createParams) {
    if (!OnMainThread()) return 0;
    auto cls = g.classes.find(className);
    if (cls == g.classes.end()) return 0;
    if (owner != 0 && Find(owner) == nullptr) return 0;
    auto w = std::make_unique<Window>();
    w->className = className;
    w->proc = cls->second.proc;
    w->classStyle = cls->second.style;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->owner = owner;
    w->title = title;
    w->menu = menu;
    int32_t cx = width == kUseDefault || width <= 0 ? 640 : width;
    int32_t cy = height == kUseDefault || height <= 0 ? 480 : height;
    if (owner == 0) {
        int sx = x == kUseDefault ? SDL_WINDOWPOS_CENTERED : x;
        int sy = y == kUseDefault ? SDL_WINDOWPOS_CENTERED : y;
        uint32_t flags = SDL_WINDOW_HIDDEN;
        if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
        if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        w->sdl = SDL_CreateWindow(title.c_str(), sx, sy, cx, cy, flags);
        if (w->sdl == nullptr) {
            std::fprintf(stderr, "windowing: %s\n", SDL_GetError());
            return 0;
        }
        w->sdlId = SDL_GetWindowID(w->sdl);
        ReadSdlPlacement(*w);
    } else {
        int32_t px = x == kUseDefault ? 0 : x;
        int32_t py = y == kUseDefault ? 0 : y;
        w->rect = Rect{px, py, px + cx, py + cy};
    }
    WindowId id = g.nextWindow++;
    w->id = id;
    g.windows[id] = std::move(w);
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_live.insert(id);
    }
    CreateStruct cs;
    cs.createParams = createParams;
    cs.parent = owner;
    cs.menu = menu;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.style = style;
    cs.exStyle = exStyle;
    cs.title = title;
    cs.className = className;
    LParam lp = reinterpret_cast<LParam>(&cs);
    if (Send(id, WM_NCCREATE, 0, lp) == 0 || Send(id, WM_CREATE, 0, lp) == -1) {
        DestroyWindow(id);
        return 0;
    }
    if (Find(id) == nullptr) return 0;
    SendSize(id);
    SendMove(id);
    if (style & WS_VISIBLE) ShowWindow(id, SW_SHOW);
    return Find(id) != nullptr ? id : 0;
}

bool DestroyWindow(WindowId id) {
    Window* w = Find(id);
    if (w == nullptr || w->destroying || !OnMainThread()) return false;
    w->destroying = true;
    std::vector<WindowId> owned;
    for (auto& [oid, o] : g.windows) {
        if (o->owner == id) owned.push_back(oid);
    }
    for (WindowId oid : owned) DestroyWindow(oid);
    if (g.capture == id) ReleaseCapture();
    if (g.active == id) DeactivateApp();
    if (g.focus == id) ChangeFocus(0);
    if ((w = Find(id)) != nullptr && w->visible) {
        w->visible = false;
        if (w->sdl != nullptr) SDL_HideWindow(w->sdl);
    }
    Send(id, WM_DESTROY, 0, 0);
    Send(id, WM_NCDESTROY, 0, 0);
    DropMessagesOf(id);
    w = Find(id);
    if (w == nullptr) return true;
    if (w->sdl != nullptr) SDL_DestroyWindow(w->sdl);
    if (w->menu != 0) DestroyMenu(w->menu);
    if (w->sysMenu != 0) DestroyMenu(w->sysMenu);
    g.windows.erase(id);
    return true;
}

bool IsWindow(WindowId window) {
    return Find(window) != nullptr;
}

void SetSdlEventObserver(WindowId window, SdlEventObserver observer) {
    Window* w = Find(window);
    if (w != nullptr) w->observer = std::move(observer);
}

LResult DefWindowProc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_NCCREATE:
            return 1;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    Send(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(window, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(window, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(window, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_PAINT:
            ValidateRect(window);
            return 0;
        case WM_TOUCH:
            CloseTouchInputHandle(lParam);
            return 0;
        default:
            return 0;
    }
}

// --- The queue -----------------------------------------------------------------

LResult SendMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    if (!OnMainThread()) {
        PostMessage(window, message, wParam, lParam);
        return 0;
    }
    return Send(window, message, wParam, lParam);
}

bool PostMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        if (window != 0 && g_live.count(window) == 0) return false;
    }
    Post(window, message, wParam, lParam);
    if (!OnMainThread()) WakeMainThread();
    return true;
}

void PostQuitMessage(int exitCode) {
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_quitPosted = true;
        g_quitCode = exitCode;
    }
    if (!OnMainThread()) WakeMainThread();
}

void WakeMainThread() {
    const uint32_t type = g_wakeEvent.load();
    if (type == 0) return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

void WaitForMessages(uint32_t ms) {
    if (!OnMainThread()) {
        Sleep(ms);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        if (!g_queue.empty() || g_quitPosted) return;
    }
    for (auto& [id, w] : g.windows)
        if (w->needsPaint && w->visible && !w->minimized && !w->destroying) return;
    if (g_termSignal.load()) return;
    // Blocks on the display connection; SDL's own events and the wake event
    // pushed by other threads end it. A signal cannot wake it, so the wait
    // is cut into pieces of at most 100 ms: SIGTERM is seen within that.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(ms, 100)));
}

bool PeekMessage(Msg& msg, uint32_t removeFlags) {
    PumpSdl();
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        if (!g_queue.empty()) {
            msg = g_queue.front();
            if (removeFlags & PM_REMOVE) {
                g_queue.pop_front();
                TrackKeyState(msg);
            }
            return true;
        }
        if (g_quitPosted) {
            msg = Msg{};
            msg.message = WM_QUIT;
            msg.wParam = static_cast<WParam>(g_quitCode);
            msg.time = TimeGetTime();
            msg.pt = CursorNow();
            if (removeFlags & PM_REMOVE) g_quitPosted = false;
            return true;
        }
    }
    if (!OnMainThread()) return false;
    for (auto& [id, w] : g.windows) {
        if (w->needsPaint && w->visible && !w->minimized && !w->destroying) {
            msg = Msg{};
            msg.window = id;
            msg.message = WM_PAINT;
            msg.time = TimeGetTime();
            msg.pt = CursorNow();
            return true;
        }
    }
    return false;
}

bool GetMessage(Msg& msg) {
    for (;;) {
        if (PeekMessage(msg, PM_REMOVE)) return msg.message != WM_QUIT;
        if (OnMainThread())
            SDL_WaitEventTimeout(nullptr, 100);  // the time-out lets SIGTERM be seen
        else
            Sleep(10);
    }
}

bool TranslateMessage(const Msg& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    switch (msg.wParam) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
            Post(msg.window, WM_CHAR, msg.wParam, msg.lParam);
            return true;
        default:
            return false;
    }
}

LResult DispatchMessage(const Msg& msg) {
    if (msg.window == 0) return 0;
    return Send(msg.window, msg.message, msg.wParam, msg.lParam);
}

bool TranslateAccelerator(WindowId window, const std::vector<Accel>& table, const Msg& msg) {
    KeyModifiers mods;
    mods.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    mods.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool sys = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR;
    mods.alt = sys ? ((static_cast<uint32_t>(msg.lParam) >> 29) & 1) != 0
                   : (GetKeyState(VK_MENU) & 0x8000) != 0;
    int cmd = MatchAccelerator(table, msg.message, msg.wParam, mods);
    if (cmd < 0 || Find(window) == nullptr) return false;
    Send(window, WM_COMMAND, MakeWParam(static_cast<uint32_t>(cmd), 1), 0);
    return true;
}

// --- Window state ----------------------------------------------------------------

bool ShowWindow(WindowId id, int command) {
    Window* w = Find(id);
    if (w == nullptr) return false;
    bool wasVisible = w->visible;
    if (command == SW_HIDE) {
        if (!wasVisible) return false;
        Send(id, WM_SHOWWINDOW, 0, 0);
        if ((w = Find(id)) == nullptr) return true;
        w->visible = false;
        if (w->sdl != nullptr) SDL_HideWindow(w->sdl);
        if (g.capture == id) ReleaseCapture();
        if (g.active == id) DeactivateApp();
        return true;
    }
    if (!wasVisible) {
        Send(id, WM_SHOWWINDOW, 1, 0);
        if ((w = Find(id)) == nullptr) return false;
        w->visible = true;
        w->needsPaint = true;
        if (w->sdl != nullptr) SDL_ShowWindow(w->sdl);
    }
    bool activate = w->sdl != nullptr;
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            if (w->sdl != nullptr) SDL_MinimizeWindow(w->sdl);
            if (!w->minimized) {
                w->minimized = true;
                SendSize(id);
            }
            if (command == SW_MINIMIZE && g.active == id) DeactivateApp();
            return wasVisible;
        case SW_MAXIMIZE: {
            if (w->sdl != nullptr) SDL_MaximizeWindow(w->sdl);
            bool resized = false;
            // A window without a caption covers its whole display when
            // maximised (window managers, and a display without one, would
            // leave it as it is).
            SDL_Rect bounds{};
            if (w->sdl != nullptr && (w->style & WS_CAPTION) != WS_CAPTION &&
                SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w->sdl)), &bounds) ==
                    0) {
                Rect cover{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
                if (cover.left != w->rect.left || cover.top != w->rect.top ||
                    cover.right != w->rect.right || cover.bottom != w->rect.bottom) {
                    SDL_SetWindowPosition(w->sdl, bounds.x, bounds.y);
                    SDL_SetWindowSize(w->sdl, bounds.w, bounds.h);
                    w->rect = cover;
                    resized = true;
                }
            }
            if (!w->maximized || w->minimized || resized) {
                w->maximized = true;
                w->minimized = false;
                if (resized) SendMove(id);
                SendSize(id);
            }
            break;
        }
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (w->minimized || w->maximized) {
                if (w->sdl != nullptr) SDL_RestoreWindow(w->sdl);
                w->minimized = false;
                w->maximized = false;
                SendSize(id);
            }
            break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            activate = false;
            break;
        default:
            break;
    }
    if (activate && Find(id) != nullptr) Activate(id);
    return wasVisible;
}

bool SetWindowPos(WindowId id, WindowId insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t flags) {
    Window* w = Find(id);
    if (w == nullptr) return false;
    if (!(flags & SWP_NOZORDER) && w->sdl != nullptr) {
        if (insertAfter == HWND_TOPMOST) SDL_SetWindowAlwaysOnTop(w->sdl, SDL_TRUE);
        if (insertAfter == HWND_NOTOPMOST) SDL_SetWindowAlwaysOnTop(w->sdl, SDL_FALSE);
        if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    if (flags & SWP_FRAMECHANGED) ApplyFrameStyle(*w);
    bool moved = !(flags & SWP_NOMOVE) && (w->rect.left != x || w->rect.top != y);
    bool sized = !(flags & SWP_NOSIZE) && (w->rect.Width() != cx || w->rect.Height() != cy);
    if (moved || sized) {
        int32_t nx = moved ? x : w->rect.left;
        int32_t ny = moved ? y : w->rect.top;
        int32_t ncx = sized ? std::max(cx, 0) : w->rect.Width();
        int32_t ncy = sized ? std::max(cy, 0) : w->rect.Height();
        if (w->sdl != nullptr) {
            if (sized) SDL_SetWindowSize(w->sdl, std::max(ncx, 1), std::max(ncy, 1));
            if (moved) SDL_SetWindowPosition(w->sdl, nx, ny);
        }
        w->rect = Rect{nx, ny, nx + ncx, ny + ncy};
        if (moved) SendMove(id);
        if (sized) SendSize(id);
    }
    if (Find(id) == nullptr) return false;
    if (flags & SWP_SHOWWINDOW) ShowWindow(id, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(id, SW_HIDE);
    return true;
}

bool MoveWindow(WindowId window, int32_t x, int32_t y, int32_t width, int32_t height,
                bool repaint) {
    bool ok = SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_NOZORDER);
    if (ok && repaint) InvalidateRect(window);
    return ok;
}

bool IsWindowVisible(WindowId window) {
    Window* w = Find(window);
    return w != nullptr && w->visible;
}

bool IsIconic(WindowId window) {
    Window* w = Find(window);
    return w != nullptr && w->minimized;
}

bool IsZoomed(WindowId window) {
    Window* w = Find(window);
    return w != nullptr && w->maximized;
}

bool SetWindowText(WindowId window, const std::string& title) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    w->title = title;
    if (w->sdl != nullptr) SDL_SetWindowTitle(w->sdl, title.c_str());
    return true;
}

std::string GetWindowText(WindowId window) {
    Window* w = Find(window);
    return w != nullptr ? w->title : std::string();
}

intptr_t GetWindowLongPtr(WindowId window, int index) {
    Window* w = Find(window);
    if (w == nullptr) return 0;
    switch (index) {
        case GWL_STYLE:
            return static_cast<intptr_t>(w->style | (w->visible ? uint32_t{WS_VISIBLE} : 0u) |
                                         (w->minimized ? uint32_t{WS_MINIMIZE} : 0u) |
                                         (w->maximized ? uint32_t{WS_MAXIMIZE} : 0u));
        case GWL_EXSTYLE:
            return static_cast<intptr_t>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            return 0;
    }
}

intptr_t SetWindowLongPtr(WindowId window, int index, intptr_t value) {
    Window* w = Find(window);
    if (w == nullptr) return 0;
    intptr_t old = GetWindowLongPtr(window, index);
    switch (index) {
        case GWL_STYLE:
            w->style = static_cast<uint32_t>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
            ApplyFrameStyle(*w);
            break;
        case GWL_EXSTYLE:
            w->exStyle = static_cast<uint32_t>(value);
            break;
        case GWLP_USERDATA:
            w->userData = value;
            break;
        default:
            return 0;
    }
    return old;
}

std::vector<WindowId> GetOwnedWindows(WindowId owner) {
    std::vector<WindowId> out;
    for (auto& [id, w] : g.windows) {
        if (w->owner == owner && owner != 0 && !w->destroying) out.push_back(id);
    }
    return out;
}

WindowId GetParent(WindowId window) {
    Window* w = Find(window);
    return w != nullptr ? w->owner : 0;
}

bool GetWindowRect(WindowId window, Rect& rect) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    rect = w->rect;
    return true;
}

bool GetClientRect(WindowId window, Rect& rect) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    rect = Rect{0, 0, w->ClientWidth(), w->ClientHeight()};
    return true;
}

bool ClientToScreen(WindowId window, Point& pt) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    pt.x += w->rect.left;
    pt.y += w->rect.top + w->StripHeight();
    return true;
}

bool ScreenToClient(WindowId window, Point& pt) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    pt.x -= w->rect.left;
    pt.y -= w->rect.top + w->StripHeight();
    return true;
}

bool AdjustWindowRect(Rect& rect, uint32_t /*style*/, bool hasMenu) {
    if (hasMenu) rect.top -= kMenuStripHeight;
    return true;
}

int32_t GetSystemMetrics(int index) {
    switch (index) {
        case SM_CYMENU:
            return kMenuStripHeight;
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            if (!g.started) return 0;
            SDL_Rect bounds{};
            int display = 0;
            Window* w = Find(g.active);
            if (w != nullptr && w->sdl != nullptr)
                display = std::max(0, SDL_GetWindowDisplayIndex(w->sdl));
            if (SDL_GetDisplayBounds(display, &bounds) != 0) return 0;
            return index == SM_CXSCREEN ? bounds.w : bounds.h;
        }
        default:
            return 0;
    }
}

bool InvalidateRect(WindowId window) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    w->needsPaint = true;
    return true;
}

bool ValidateRect(WindowId window) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    w->needsPaint = false;
    return true;
}

bool UpdateWindow(WindowId window) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    if (w->needsPaint && w->visible) Send(window, WM_PAINT, 0, 0);
    return true;
}

bool BeginPaint(WindowId window, PaintStruct& ps) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    w->needsPaint = false;
    ps.paint = Rect{0, 0, w->ClientWidth(), w->ClientHeight()};
    ps.erase = false;
    return true;
}

void EndPaint(WindowId, const PaintStruct&) {}

bool SetForegroundWindow(WindowId window) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    if (w->sdl != nullptr) SDL_RaiseWindow(w->sdl);
    Activate(window);
    return true;
}

WindowId GetForegroundWindow() {
    return g.active;
}
WindowId GetActiveWindow() {
    return g.active;
}
WindowId GetFocus() {
    return g.focus;
}

WindowId SetFocus(WindowId window) {
    WindowId old = g.focus;
    if (window != 0 && Find(window) == nullptr) return 0;
    if (window != 0 && TopLevel(window) != g.active) Activate(window);
    ChangeFocus(window);
    return old;
}

WindowId SetCapture(WindowId window) {
    WindowId old = g.capture;
    if (Find(window) == nullptr) return old;
    g.capture = window;
    if (g.started) SDL_CaptureMouse(SDL_TRUE);
    if (old != 0 && old != window) Send(old, WM_CAPTURECHANGED, 0, static_cast<LParam>(window));
    return old;
}

bool ReleaseCapture() {
    WindowId old = g.capture;
    if (old == 0) return true;
    g.capture = 0;
    if (g.started) SDL_CaptureMouse(SDL_FALSE);
    Send(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

WindowId GetCapture() {
    return g.capture;
}

MenuId GetMenu(WindowId window) {
    Window* w = Find(window);
    return w != nullptr ? w->menu : 0;
}

bool SetMenu(WindowId window, MenuId menu) {
    Window* w = Find(window);
    if (w == nullptr || (menu != 0 && !IsMenu(menu))) return false;
    bool stripChanged = (w->menu != 0) != (menu != 0);
    w->menu = menu;
    if (stripChanged) SendSize(window);
    return true;
}

MenuId GetSystemMenu(WindowId window, bool revert) {
    Window* w = Find(window);
    if (w == nullptr) return 0;
    if (revert && w->sysMenu != 0) {
        DestroyMenu(w->sysMenu);
        w->sysMenu = 0;
    }
    if (w->sysMenu == 0) w->sysMenu = BuildSystemMenu();
    return w->sysMenu;
}

bool RegisterTouchWindow(WindowId window, uint32_t) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    w->touch = true;
    return true;
}

bool GetTouchInputInfo(LParam handle, uint32_t count, TouchInput* inputs) {
    auto it = g.touches.find(handle);
    if (it == g.touches.end() || inputs == nullptr) return false;
    size_t n = std::min<size_t>(count, it->second.size());
    for (size_t i = 0; i < n; ++i) inputs[i] = it->second[i];
    return true;
}

bool CloseTouchInputHandle(LParam handle) {
    return g.touches.erase(handle) != 0;
}

bool GetScreenSaverActive() {
    return g.started && SDL_IsScreenSaverEnabled() == SDL_TRUE;
}

void SetScreenSaverActive(bool active) {
    if (!g.started) return;
    if (active)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

int16_t GetKeyState(uint32_t vk) {
    if (vk > 0xFF) return 0;
    uint8_t v = g_keyState[vk].load();
    return static_cast<int16_t>(((v & 0x80) ? 0xFF80 : 0) | (v & 0x01));
}

int16_t GetAsyncKeyState(uint32_t vk) {
    if (vk > 0xFF) return 0;
    return static_cast<int16_t>((g_asyncKeyState[vk].load() & 0x80) ? 0x8000 : 0);
}

// --- Cursor ------------------------------------------------------------------

bool GetScreenCursorPos(Point& pt) {
    // Over our own windows their mouse events keep the position. X11's
    // global query is for a cursor elsewhere only: SDL caches it between
    // XInput2 motion events, which not every X server sends.
    if (OnMainThread() && g.driver == "x11" && SDL_GetMouseFocus() == nullptr) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SetCursorTracked(x, y);
    }
    pt = CursorNow();
    return true;
}

bool SetScreenCursorPos(int32_t x, int32_t y) {
    SetCursorTracked(x, y);
    if (!OnMainThread()) return false;
    if (SDL_WarpMouseGlobal(x, y) == 0) return true;
    // Drivers without a global warp: move inside the window under the point
    // (or the active one), which also reports the move.
    Window* target = nullptr;
    for (auto& [id, w] : g.windows) {
        if (w->sdl != nullptr && w->visible && x >= w->rect.left && x < w->rect.right &&
            y >= w->rect.top && y < w->rect.bottom) {
            target = w.get();
        }
    }
    if (target == nullptr) target = Find(g.active);
    if (target == nullptr || target->sdl == nullptr) return true;
    SDL_WarpMouseInWindow(target->sdl, x - target->rect.left, y - target->rect.top);
    return true;
}

int ShowCursor(bool show) {
    g.cursorCount += show ? 1 : -1;
    if (g.started) SDL_ShowCursor(g.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g.cursorCount;
}

uint32_t SetCursor(uint32_t cursorId) {
    uint32_t old = g.cursorId;
    g.cursorId = cursorId;
    if (!g.started) return old;
    SDL_SystemCursor kind = SystemCursorOf(cursorId);
    auto it = g.cursors.find(static_cast<uint32_t>(kind));
    SDL_Cursor* c = nullptr;
    if (it != g.cursors.end()) {
        c = it->second;
    } else {
        c = SDL_CreateSystemCursor(kind);
        if (c != nullptr) g.cursors[static_cast<uint32_t>(kind)] = c;
    }
    if (c != nullptr) SDL_SetCursor(c);
    return old;
}

// --- Synthetic input -------------------------------------------------------------

bool InjectScancode(int scancode, bool down, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.mod = KMOD_NUM;
    Window* w = Find(g.focus != 0 ? g.focus : g.active);
    e.key.windowID = w != nullptr ? w->sdlId : 0;
    return PushSdl(e);
}

bool InjectKey(uint8_t sidedVk, bool down, bool repeat) {
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
        if (KeyFromScancode(sc, true).sidedVk == sidedVk) return InjectScancode(sc, down, repeat);
    }
    return false;
}

bool InjectText(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    if (utf8.size() >= sizeof e.text.text) return false;
    std::copy(utf8.begin(), utf8.end(), e.text.text);
    Window* w = Find(g.focus != 0 ? g.focus : g.active);
    e.text.windowID = w != nullptr ? w->sdlId : 0;
    return PushSdl(e);
}

bool InjectMouseMove(WindowId window, int32_t x, int32_t y) {
    Window* w = Find(window);
    if (w == nullptr || w->sdl == nullptr) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = w->sdlId;
    e.motion.x = x;
    e.motion.y = y;
    return PushSdl(e);
}

bool InjectMouseButton(WindowId window, int button, bool down, int32_t x, int32_t y, int clicks) {
    Window* w = Find(window);
    if (w == nullptr || w->sdl == nullptr) return false;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = w->sdlId;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = static_cast<Uint8>(clicks);
    e.button.x = x;
    e.button.y = y;
    return PushSdl(e);
}

bool InjectMouseWheel(WindowId window, int32_t steps) {
    Window* w = Find(window);
    if (w == nullptr || w->sdl == nullptr) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = w->sdlId;
    e.wheel.y = steps;
    e.wheel.preciseY = static_cast<float>(steps);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return PushSdl(e);
}

namespace {
bool InjectWindowEvent(WindowId window, uint8_t event, int32_t a, int32_t b) {
    Window* w = Find(window);
    if (w == nullptr || w->sdl == nullptr) return false;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = w->sdlId;
    e.window.event = event;
    e.window.data1 = a;
    e.window.data2 = b;
    return PushSdl(e);
}
}  // namespace

bool InjectCloseBox(WindowId window) {
    return InjectWindowEvent(window, SDL_WINDOWEVENT_CLOSE, 0, 0);
}
bool InjectWindowMoved(WindowId window, int32_t x, int32_t y) {
    return InjectWindowEvent(window, SDL_WINDOWEVENT_MOVED, x, y);
}
bool InjectWindowResized(WindowId window, int32_t width, int32_t height) {
    return InjectWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, width, height);
}
bool InjectFocus(WindowId window, bool gained) {
    return InjectWindowEvent(
        window, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST, 0, 0);
}

bool InjectTouch(WindowId window, uint32_t kind, float x, float y) {
    Window* w = Find(window);
    if (w == nullptr || w->sdl == nullptr) return false;
    SDL_Event e{};
    e.type = kind == TOUCHEVENTF_DOWN ? SDL_FINGERDOWN
             : kind == TOUCHEVENTF_UP ? SDL_FINGERUP
                                      : SDL_FINGERMOTION;
    e.tfinger.windowID = w->sdlId;
    e.tfinger.fingerId = 1;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return PushSdl(e);
}

}  // namespace plat
