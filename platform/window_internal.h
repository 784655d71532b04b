// The window layer's own state and the helpers its parts share: the
// windows, the main-thread state, the message queue that other threads post
// into, and the key and cursor records. Only the window layer's files
// include it.
#pragma once
#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/cursor.h"
#include "platform/window.h"
#include "platform/window_events.h"

namespace plat::windowing {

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
    uint32_t buttons = 0;  // SDL button mask of the buttons held (NoteMouseButton)

    int cursorCount = 0;
    uint32_t cursorId = IDC_ARROW;
    std::map<uint32_t, SDL_Cursor*> cursors;

    std::map<LParam, std::vector<TouchInput>> touches;
    LParam nextTouch = 1;

    struct sigaction oldTerm {};
    bool termInstalled = false;
};

extern State g;

// Shared with other threads: the queue, the live window ids, quit, key states.
extern std::mutex g_queueMutex;
extern std::deque<Msg> g_queue;
extern std::set<WindowId> g_live;
extern bool g_quitPosted;
extern int g_quitCode;
extern std::atomic<uint8_t> g_keyState[256];
extern std::atomic<uint8_t> g_asyncKeyState[256];
extern std::atomic<int32_t> g_cursorX;
extern std::atomic<int32_t> g_cursorY;
extern std::atomic<bool> g_termSignal;
extern std::atomic<bool> g_termTaken;
// The SDL event that wakes the main thread (0 while windowing is stopped);
// other threads read it.
extern std::atomic<uint32_t> g_wakeEvent;

// Shared helpers (window.cpp), then one of each other part: the SDL pump
// (window_translate.cpp), the queue's drop of a window's messages
// (window_queue.cpp), the placing of the dialogs over a window (dialog.cpp),
// the message box (window_message_box.cpp) and the push
// of an injected event (window_inject.cpp).
void OnTerm(int);
// The display's loss (display_loss.cpp): Xlib's handler of a broken
// connection installed and removed with the windowing, and the main
// thread's check at each pump (which asks libwayland whether a Wayland
// connection has failed).
void WatchDisplayConnection();
void StopWatchingDisplayConnection();
void CheckDisplayLoss();
bool OnMainThread();
Window* Find(WindowId id);
Window* FindBySdl(uint32_t sdlId);
WindowId TopLevel(WindowId id);
Point CursorNow();
void SetCursorTracked(int32_t x, int32_t y);
void Enqueue(const Msg& msg);
void Post(WindowId window, uint32_t message, WParam wParam, LParam lParam);
LResult Send(WindowId window, uint32_t message, WParam wParam, LParam lParam);
LParam ClientSizeLParam(const Window& w);
LParam ClientOriginLParam(const Window& w);
void SendSize(WindowId id);
void SendMove(WindowId id);
void ChangeFocus(WindowId to);
void Activate(WindowId id);
void DeactivateApp();
void ReadSdlPlacement(Window& w);
void ApplyFrameStyle(Window& w);
MenuId BuildSystemMenu();
void PumpSdl();
// Text entry (text_input.cpp): an edit of the composition, and typed text as
// a result string, for the window that asked for text.
void TranslateTextEditing(const char* text, int32_t start, int32_t length);
void TranslateTextResult(const char* text);
void DropMessagesOf(WindowId id);
// The modal dialogs over a window placed again after it moved or changed
// size (dialog.cpp).
void PlaceDialogsOver(WindowId owner);
int DrawnMessageBox(const std::string& caption, const std::string& text, uint32_t type);
bool PushSdl(SDL_Event& e);

}  // namespace plat::windowing
