// The window layer's start-up and shutdown, window classes, the windows
// themselves and the default window procedure; the state and helpers its
// other parts share.
#include "platform/window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/font.h"
#include "platform/input_map.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "platform/window_internal.h"

namespace plat {

namespace windowing {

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
std::atomic<bool> g_termTaken{false};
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
    PlaceDialogsOver(id);
    Send(id, WM_SIZE, kind, size);
}

void SendMove(WindowId id) {
    Window* w = Find(id);
    if (w == nullptr) return;
    PlaceDialogsOver(id);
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

namespace {

// A window manager draws frames: some window was seen with a title bar.
bool g_framesSeen = false;

int FrameTop(SDL_Window* window) {
    int top = 0;
    if (SDL_GetWindowBordersSize(window, &top, nullptr, nullptr, nullptr) != 0) return 0;
    if (top > 0) g_framesSeen = true;
    return top;
}

}  // namespace

void ApplyFrameStyle(Window& w) {
    if (w.sdl == nullptr) return;
    const bool bordered = (w.style & WS_CAPTION) == WS_CAPTION;
    const bool was = FrameTop(w.sdl) > 0;
    SDL_SetWindowBordered(w.sdl, bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w.sdl, (w.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    // A window manager adds or takes off the frame in its own time; until
    // it has, SDL places the window by the old frame's size (a window put
    // back lands a title bar lower, a full-screen one a title bar too
    // high). Wait a little for the frame to change. The events taken meanwhile stay in
    // SDL's queue.
    if (!g_framesSeen || was == bordered || !w.visible) return;
    const uint32_t until = SDL_GetTicks() + 250;
    while ((FrameTop(w.sdl) > 0) != bordered && static_cast<int32_t>(until - SDL_GetTicks()) > 0) {
        SDL_Delay(5);
        SDL_PumpEvents();
    }
}

MenuId BuildSystemMenu() {
    static const MenuTemplateItem kItems[] = {
        {0, 0, SC_RESTORE, "Restore"},   {0, 0, SC_MOVE, "Move"},         {0, 0, SC_SIZE, "Size"},
        {0, 0, SC_MINIMIZE, "Minimize"}, {0, 0, SC_MAXIMIZE, "Maximize"}, {0, MF_SEPARATOR, 0, ""},
        {0, 0, SC_CLOSE, "Close"},
    };
    return CreateMenuFromTemplate(kItems, sizeof kItems / sizeof kItems[0]);
}

}  // namespace windowing

using namespace windowing;

void NameNoSessionBusToStart() {
    // SDL asks the session's message bus for the input method and the
    // screen saver. With none named, the bus library would start one for
    // the display ("autolaunch"): it forks this process, threads and all,
    // and waits for the child's answer without a bound, so a child stuck
    // before its exec (on a lock another thread held at the fork) hangs the
    // start-up for good. A bus the session names, or the user's own bus
    // socket, is used as ever; otherwise the program goes without one.
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named != nullptr && *named != '\0') return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && PathExists(std::string(runtime) + "/bus")) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// --- Start-up ----------------------------------------------------------------

bool WindowingStartup() {
    if (g.started) return true;
    // Before any thread of ours reads the environment.
    NameNoSessionBusToStart();
    // fontconfig's set-up needs no window: it goes on while SDL connects to
    // the display and reads the keyboard's tables.
    PrepareFontsInBackground();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Compositions longer than an edit event holds come whole.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "windowing: %s\n", SDL_GetError());
        return false;
    }
    // Text entry stays off until a screen asks for it (text_input.h).
    SDL_StopTextInput();
    g.started = true;
    g.mainThread = std::this_thread::get_id();
    g_wakeEvent.store(SDL_RegisterEvents(1));
    const char* driver = SDL_GetCurrentVideoDriver();
    g.driver = driver != nullptr ? driver : "";
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SetCursorTracked(x, y);
    SetMessageBoxHandler(DrawnMessageBox);
    struct sigaction sa {};
    sa.sa_handler = OnTerm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    g.termInstalled = sigaction(SIGTERM, &sa, &g.oldTerm) == 0;
    WatchDisplayConnection();
    return true;
}

void WindowingShutdown() {
    FinishFontPreparation();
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
    // Not before: SDL's end still talks to the display.
    StopWatchingDisplayConnection();
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_queue.clear();
        g_live.clear();
        g_quitPosted = false;
    }
    for (auto& k : g_keyState) k.store(0);
    for (auto& k : g_asyncKeyState) k.store(0);
    g_termSignal.store(false);
    g_termTaken.store(false);
    g = State();
}

bool TermSignalTaken() {
    return windowing::g_termTaken.load();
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

}  // namespace plat
