// The display going away while the program runs (the X server or the Wayland
// compositor ended, or the connection to it broke).
//
// Xlib tells a broken connection to its IO error handler and, once that
// returns, ends the process with exit(): exit's handlers then destroy static
// objects that the program's other threads still wait on, and the process
// hangs with its threads, deaf to SIGTERM. Ours does not return: it has the
// program write what it keeps, then ends the process at once.
//
// SDL's Wayland driver meets a broken connection in its event pump, posts
// one SDL_QUIT and goes on with a display that takes nothing more: the
// windows stay without a picture and the program would run on unseen. The
// main thread asks libwayland whether the connection has failed at each pump
// and ends the same way.
#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <dlfcn.h>
#include <unistd.h>

#include "platform/window.h"
#include "platform/window_internal.h"

// Xlib's and libwayland's displays, only passed through.
struct _XDisplay;
struct wl_display;

namespace plat {
namespace windowing {
namespace {

using IOErrorHandler = int (*)(_XDisplay*);
using DisplayError = int (*)(wl_display*);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);

std::atomic<void (*)()> g_lostHandler{nullptr};
std::atomic<bool> g_lost{false};
// Xlib as SDL loaded it, while our handler is installed.
void* g_x11 = nullptr;
SetIOErrorHandler g_setHandler = nullptr;
IOErrorHandler g_previous = nullptr;
// libwayland's client library as SDL loaded it, and the connection SDL made
// (known once a window exists).
void* g_wayland = nullptr;
DisplayError g_displayError = nullptr;
wl_display* g_wlDisplay = nullptr;

void AnnounceLoss() {
    if (!g_lost.exchange(true))
        std::fprintf(stderr,
                     "windowing: the connection to the display is lost; the program ends\n");
}

// The writes of the program's handler, then the end, without exit's
// handlers. Main thread.
[[noreturn]] void EndOnMainThread() {
    static bool ending = false;
    // Met again from inside the handler (what it did touched the display):
    // what it wrote before is whole, each file through its temporary.
    if (!ending) {
        ending = true;
        if (void (*handler)() = g_lostHandler.load()) handler();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(1);
}

int OnConnectionLost(_XDisplay*) {
    AnnounceLoss();
    if (OnMainThread()) EndOnMainThread();
    // Met on another thread: the main thread sees the loss at its next pump
    // (within 100 ms) and ends the process; should it be held up inside the
    // window system, the process ends from here after a while.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::fflush(stderr);
    ::_exit(1);
}

void WatchWaylandConnection() {
    if (g_wayland != nullptr) return;
    g_wayland = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (g_wayland == nullptr) return;
    g_displayError = reinterpret_cast<DisplayError>(::dlsym(g_wayland, "wl_display_get_error"));
    if (g_displayError != nullptr) return;
    ::dlclose(g_wayland);
    g_wayland = nullptr;
}

// Whether SDL's connection to the Wayland compositor has failed (a fatal
// error on it, the compositor's end of the socket closed included).
bool WaylandConnectionFailed() {
    if (g_displayError == nullptr) return false;
    for (auto it = g.windows.begin(); g_wlDisplay == nullptr && it != g.windows.end(); ++it) {
        if (it->second->sdl == nullptr) continue;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(it->second->sdl, &info) == SDL_TRUE &&
            info.subsystem == SDL_SYSWM_WAYLAND)
            g_wlDisplay = info.info.wl.display;
    }
    return g_wlDisplay != nullptr && g_displayError(g_wlDisplay) != 0;
}

}  // namespace

void WatchDisplayConnection() {
    if (g.driver == "wayland") WatchWaylandConnection();
    if (g_setHandler != nullptr || g.driver != "x11") return;
    // SDL loads Xlib itself; the handler is Xlib's, for the whole process.
    g_x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (g_x11 == nullptr) return;
    g_setHandler = reinterpret_cast<SetIOErrorHandler>(::dlsym(g_x11, "XSetIOErrorHandler"));
    if (g_setHandler == nullptr) {
        ::dlclose(g_x11);
        g_x11 = nullptr;
        return;
    }
    g_previous = g_setHandler(OnConnectionLost);
}

void StopWatchingDisplayConnection() {
    if (g_wayland != nullptr) {
        g_displayError = nullptr;
        g_wlDisplay = nullptr;
        ::dlclose(g_wayland);
        g_wayland = nullptr;
    }
    if (g_setHandler == nullptr) return;
    g_setHandler(g_previous);
    g_setHandler = nullptr;
    g_previous = nullptr;
    ::dlclose(g_x11);
    g_x11 = nullptr;
}

void CheckDisplayLoss() {
    if (!OnMainThread()) return;
    if (!g_lost.load() && WaylandConnectionFailed()) AnnounceLoss();
    if (g_lost.load()) EndOnMainThread();
}

}  // namespace windowing

void SetDisplayLostHandler(void (*handler)()) {
    windowing::g_lostHandler.store(handler);
}

bool DisplayLost() {
    return windowing::g_lost.load();
}

}  // namespace plat
