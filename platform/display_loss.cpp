// The display going away while the program runs (the X server ended, or the
// connection to it broke). Xlib tells a broken connection to its IO error
// handler and, once that returns, ends the process with exit(): exit's
// handlers then destroy static objects that the program's other threads
// still wait on, and the process hangs with its threads, deaf to SIGTERM.
// Ours does not return: it has the program write what it keeps, then ends
// the process at once.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <dlfcn.h>
#include <unistd.h>

#include "platform/window.h"
#include "platform/window_internal.h"

// Xlib's display, only passed through.
struct _XDisplay;

namespace plat {
namespace windowing {
namespace {

using IOErrorHandler = int (*)(_XDisplay*);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);

std::atomic<void (*)()> g_lostHandler{nullptr};
std::atomic<bool> g_lost{false};
// Xlib as SDL loaded it, while our handler is installed.
void* g_x11 = nullptr;
SetIOErrorHandler g_setHandler = nullptr;
IOErrorHandler g_previous = nullptr;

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
    if (!g_lost.exchange(true))
        std::fprintf(stderr,
                     "windowing: the connection to the display is lost; the program ends\n");
    if (OnMainThread()) EndOnMainThread();
    // Met on another thread: the main thread sees the loss at its next pump
    // (within 100 ms) and ends the process; should it be held up inside the
    // window system, the process ends from here after a while.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::fflush(stderr);
    ::_exit(1);
}

}  // namespace

void WatchDisplayConnection() {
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
    if (g_setHandler == nullptr) return;
    g_setHandler(g_previous);
    g_setHandler = nullptr;
    g_previous = nullptr;
    ::dlclose(g_x11);
    g_x11 = nullptr;
}

void CheckDisplayLoss() {
    if (g_lost.load() && OnMainThread()) EndOnMainThread();
}

}  // namespace windowing

void SetDisplayLostHandler(void (*handler)()) {
    windowing::g_lostHandler.store(handler);
}

bool DisplayLost() {
    return windowing::g_lost.load();
}

}  // namespace plat
