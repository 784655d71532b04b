/*
 * Remembers the cursor position under a mutex and forwards each set or get to optional installed
 * hooks.
 */
#include "platform/cursor.h"

#include <mutex>

namespace plat {
namespace {

std::mutex g_cursorMutex;
CursorHooks g_cursorHooks;
int g_cursorX = 0;
int g_cursorY = 0;

}  // namespace

void SetCursorPos(int x, int y) {
    std::function<void(int, int)> set;
    {
        std::lock_guard<std::mutex> lock(g_cursorMutex);
        g_cursorX = x;
        g_cursorY = y;
        // Each hook is copied under the lock and called outside it, so a hook may itself call
        // SetCursorHooks without deadlocking.
        set = g_cursorHooks.set;
    }
    if (set) set(x, y);
}

void GetCursorPos(int* x, int* y) {
    std::function<void(int*, int*)> get;
    {
        std::lock_guard<std::mutex> lock(g_cursorMutex);
        *x = g_cursorX;
        *y = g_cursorY;
        get = g_cursorHooks.get;
    }
    // When a hook is installed, it may overwrite the remembered values written just above.
    if (get) get(x, y);
}

void SetCursorHooks(CursorHooks hooks) {
    std::lock_guard<std::mutex> lock(g_cursorMutex);
    g_cursorHooks = std::move(hooks);
}

}  // namespace plat
