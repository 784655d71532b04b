// Windows and the message queue on SDL2.
//
// One queue serves the main thread (the thread that called WindowingStartup).
// SDL's events become the window messages of messages.h; what our own calls
// cause (show, move, resize, activation, focus, destroy) is sent to the
// window procedure synchronously, and SDL's later report of the same change is
// dropped. Window procedures are plain functions keyed by window class.
//
// Only PostMessage, PostQuitMessage and the key-state queries may be called
// from other threads; everything else belongs to the main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/messages.h"

namespace plat {

using WndProc = LResult (*)(WindowId window, uint32_t message, WParam wParam, LParam lParam);

// Starts SDL's video and events, installs the SDL message boxes, and turns
// SIGTERM into a close of the main window. Safe to call again. False when no
// video driver can be started (SDL_VIDEODRIVER picks one, e.g. "offscreen").
bool WindowingStartup();
// With no session message bus named ($DBUS_SESSION_BUS_ADDRESS empty and no
// bus socket in $XDG_RUNTIME_DIR), names none ("disabled:") so that nothing
// tries to start one; WindowingStartup does it first.
void NameNoSessionBusToStart();
// Destroys every window and menu and stops SDL's video.
void WindowingShutdown();
bool IsWindowingStarted();
// The SDL video driver's name ("x11", "offscreen" ...), empty before start-up.
std::string VideoDriverName();

struct WindowClass {
    std::string name;
    uint32_t style = 0;  // CS_ flags
    WndProc proc = nullptr;
    uint32_t cursor = 0;  // system cursor id (IDC_ARROW ...) or 0
};
// Registers a class; returns its atom (non-zero) or 0 when the name is taken.
uint16_t RegisterWindowClass(const WindowClass& cls);
bool UnregisterWindowClass(const std::string& name);

// WM_CREATE's lParam points to this record.
struct CreateStruct {
    void* createParams = nullptr;
    WindowId parent = 0;
    MenuId menu = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    std::string title;
    std::string className;
};
// Coordinates of kUseDefault let the platform place the window.
constexpr int32_t kUseDefault = static_cast<int32_t>(0x80000000u);

// Creates a window. A window without an owner is a real SDL window; a window
// with an owner is drawn inside its owner by the presenter (menu pop-ups) and
// has no window of its own. Sends WM_NCCREATE and WM_CREATE (a result of -1
// from WM_CREATE, or 0 from WM_NCCREATE, fails the creation). Returns 0 on failure.
WindowId CreateWindowEx(uint32_t exStyle, const std::string& className, const std::string& title,
                        uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                        WindowId owner, MenuId menu, void* createParams);
// Destroys owned windows first, then sends WM_DESTROY and WM_NCDESTROY.
bool DestroyWindow(WindowId window);
bool IsWindow(WindowId window);
// The SDL_Window behind a window, for Presenter::Create; null for unknown
// windows and for owned windows drawn inside their owner.
void* NativeWindow(WindowId window);

// Default handling: WM_SYSCOMMAND (SC_CLOSE sends WM_CLOSE, the size commands
// show the window), WM_CLOSE destroys the window, WM_PAINT validates it.
LResult DefWindowProc(WindowId window, uint32_t message, WParam wParam, LParam lParam);

// --- The queue ---------------------------------------------------------------
// Calls the window procedure at once (main thread). Off the main thread the
// message is posted instead and 0 returned.
LResult SendMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam);
// Appends a message to the queue; any thread. False for an unknown window
// (window 0 posts a thread message).
bool PostMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam);
// WM_QUIT is delivered once the queue holds nothing else; any thread.
void PostQuitMessage(int exitCode);
enum : uint32_t { PM_NOREMOVE = 0, PM_REMOVE = 1 };
// Takes SDL's events, then returns the next message: posted messages and input
// in arrival order, then WM_QUIT, then WM_PAINT for a window that needs one.
bool PeekMessage(Msg& msg, uint32_t removeFlags);
// Waits for the next message; false when it is WM_QUIT.
bool GetMessage(Msg& msg);
// The main thread's idle wait: returns when a window-system event or a
// message posted from another thread arrives (or WakeMainThread is called),
// at once when messages are already waiting, and at the latest after ms
// milliseconds. Off the main thread it sleeps ms.
void WaitForMessages(uint32_t ms);
// Message boxes (MessageBox, system.h) are drawn inside this window as modal
// dialogs while it is shown; its presenter must draw its dialogs (a menu
// strip, menu_strip.h) on each pass of a dialog loop. Otherwise, and for 0,
// each box comes in a small window of its own. Main thread.
void SetMessageBoxWindow(WindowId window);
// Ends the main thread's WaitForMessages early; any thread. Does nothing
// before WindowingStartup.
void WakeMainThread();
// True once a SIGTERM has been taken (the main window closed or, before there
// is one, the quit posted), until WindowingShutdown. From then on a modal
// dialog's loop ends and a message box is answered by its default without
// being shown: nothing waits for a player while the program ends.
bool TermSignalTaken();
// What the program does when its display goes away (the X server ended or
// the connection to it broke: a logout without a session manager, a crash of
// the display, a dropped remote display). The window system cannot go on
// without it: the handler is called once, on the main thread, while no
// window can be drawn or asked anything (message boxes are answered by
// their default, unseen), to write what must be kept. Then the process ends
// at once with exit code 1, without exit's handlers and the destructors of
// static objects, which the program's other threads may still wait on.
// Any thread; null for none (the process then just ends so).
void SetDisplayLostHandler(void (*handler)());
// True once the display has gone away.
bool DisplayLost();
// Posts WM_CHAR for the control characters of WM_KEYDOWN (Backspace, Tab,
// Return, Escape); typed text arrives as WM_CHAR by itself.
bool TranslateMessage(const Msg& msg);
LResult DispatchMessage(const Msg& msg);
// The accelerator's WM_COMMAND (wParam: command id low, 1 high) is sent to the
// window when the key message matches an entry. True when it matched.
bool TranslateAccelerator(WindowId window, const std::vector<Accel>& table, const Msg& msg);

// --- Window state ------------------------------------------------------------
bool ShowWindow(WindowId window, int command);  // returns whether it was visible
bool SetWindowPos(WindowId window, WindowId insertAfter, int32_t x, int32_t y, int32_t cx,
                  int32_t cy, uint32_t flags);
bool MoveWindow(WindowId window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool IsWindowVisible(WindowId window);
bool IsIconic(WindowId window);
bool IsZoomed(WindowId window);
bool SetWindowText(WindowId window, const std::string& title);
std::string GetWindowText(WindowId window);
intptr_t GetWindowLongPtr(WindowId window, int index);
// Returns the previous value. GWL_STYLE switches the frame (caption, sizing).
intptr_t SetWindowLongPtr(WindowId window, int index, intptr_t value);
WindowId GetParent(WindowId window);  // the owner
// The windows a window owns, in the order they were made.
std::vector<WindowId> GetOwnedWindows(WindowId owner);

// The window rectangle covers the window's own area including its menu strip;
// the client area lies below the strip. Frame decorations belong to the
// desktop and are not counted.
bool GetWindowRect(WindowId window, Rect& rect);
bool GetClientRect(WindowId window, Rect& rect);
bool ClientToScreen(WindowId window, Point& pt);
bool ScreenToClient(WindowId window, Point& pt);
// Grows a client rectangle to the window rectangle of that style.
bool AdjustWindowRect(Rect& rect, uint32_t style, bool hasMenu);
// The part of the screen that holds the window (the first screen's for a
// window not yet placed on one) that windows may take: the screen less the
// desktop's panels, as the window manager tells it (the whole screen without
// one).
bool GetWorkArea(WindowId window, Rect& area);
// The frame the desktop draws around a top-level window (title bar and
// borders), as widths: left, top, right and bottom. False while the desktop
// has told none (before the window is first shown, and always without a
// window manager): the window has no frame as far as anyone knows.
bool GetFrameExtents(WindowId window, Rect& extents);
int32_t GetSystemMetrics(int index);

bool InvalidateRect(WindowId window);
bool ValidateRect(WindowId window);
// Sends WM_PAINT at once when the window needs painting.
bool UpdateWindow(WindowId window);
struct PaintStruct {
    Rect paint;
    bool erase = false;
};
// Marks the window painted and reports the area (the whole client area).
bool BeginPaint(WindowId window, PaintStruct& ps);
void EndPaint(WindowId window, const PaintStruct& ps);

// Activation and focus (main thread; the messages are sent synchronously).
bool SetForegroundWindow(WindowId window);
WindowId GetForegroundWindow();
WindowId SetFocus(WindowId window);  // returns the previous focus
WindowId GetFocus();
WindowId GetActiveWindow();

// Mouse capture: while set, every mouse message goes to that window in its
// client coordinates, also outside it. Setting or releasing sends
// WM_CAPTURECHANGED to the window that loses it.
WindowId SetCapture(WindowId window);
bool ReleaseCapture();
WindowId GetCapture();

// Menus attached to windows.
MenuId GetMenu(WindowId window);
// Attaches a menu (0 removes it); the client area shrinks or grows by the
// menu strip and WM_SIZE follows. The window destroys its menu with itself.
bool SetMenu(WindowId window, MenuId menu);
// The window's system menu (restore, move, size, minimise, maximise, close),
// made on first use; with revert the menu is rebuilt in its normal state.
MenuId GetSystemMenu(WindowId window, bool revert);

// Touch: once registered, SDL's finger events reach the window as WM_TOUCH.
bool RegisterTouchWindow(WindowId window, uint32_t flags);
// Copies up to `count` inputs of a WM_TOUCH handle; false for a bad handle.
bool GetTouchInputInfo(LParam handle, uint32_t count, TouchInput* inputs);
bool CloseTouchInputHandle(LParam handle);

// The desktop's screen saver (SPI_GETSCREENSAVEACTIVE / SPI_SETSCREENSAVEACTIVE):
// whether it may start while the program runs. Needs WindowingStartup.
bool GetScreenSaverActive();
void SetScreenSaverActive(bool active);

// Key state. GetKeyState follows the key messages as they are taken from the
// queue; GetAsyncKeyState follows the keyboard as SDL reports it. Both set
// bit 15 (0x8000) while the key is down. Left and right modifier keys have
// their own entries (VK_LSHIFT ...) as well as the shared one (VK_SHIFT).
int16_t GetKeyState(uint32_t vk);
int16_t GetAsyncKeyState(uint32_t vk);

}  // namespace plat
