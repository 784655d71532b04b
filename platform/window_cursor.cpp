// The cursor: its position, its visibility count and its shape.
#include "platform/window_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/input_inject.h"
#include "platform/input_map.h"
#include "platform/sync.h"
#include "platform/system.h"

namespace plat {

using namespace windowing;

namespace {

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

}  // namespace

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

}  // namespace plat
