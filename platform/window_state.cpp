// Window state: showing, placing, styles, focus, capture, menus, touch, the
// screen saver and the key states.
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

// --- Window state ----------------------------------------------------------------

bool ShowWindow(WindowId id, int command) {
    // Returns whether the window was visible before the call, not whether the command did
    // anything. Hiding a window that is already hidden returns false, and a window destroyed by
    // its own WM_SHOWWINDOW while hiding returns true.
    Window* w = Find(id);
    if (w == nullptr) return false;
    bool wasVisible = w->visible;
    // A window drawn inside its owner is part of the owner's picture.
    if (w->sdl == nullptr && w->owner != 0 && wasVisible != (command != SW_HIDE))
        InvalidateRect(TopLevel(id));
    if (command == SW_HIDE) {
        if (!wasVisible) return false;
        Send(id, WM_SHOWWINDOW, 0, 0);
        // The WM_SHOWWINDOW handler may destroy the window, so the pointer is looked up again
        // rather than reused.
        if ((w = Find(id)) == nullptr) return true;
        w->visible = false;
        if (w->sdl != nullptr) SDL_HideWindow(w->sdl);
        // Hiding gives up mouse capture held by this window and deactivates the application if
        // this window was active, so a hidden window keeps no input.
        if (g.capture == id) ReleaseCapture();
        if (g.active == id) DeactivateApp();
        return true;
    }
    if (!wasVisible) {
        Send(id, WM_SHOWWINDOW, 1, 0);
        // Same re-lookup as on the hide path; a window destroyed while being shown reports that it
        // was not visible.
        if ((w = Find(id)) == nullptr) return false;
        w->visible = true;
        w->needsPaint = true;
        if (w->sdl != nullptr) SDL_ShowWindow(w->sdl);
    }
    // Only a window with its own SDL window is activated by default; a window drawn inside its
    // owner is never activated by this call.
    bool activate = w->sdl != nullptr;
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            if (w->sdl != nullptr) SDL_MinimizeWindow(w->sdl);
            if (!w->minimized) {
                w->minimized = true;
                SendSize(id);
            }
            // SW_MINIMIZE gives up activation while SW_SHOWMINIMIZED leaves it as it is. Both
            // cases return before the Activate at the end, so minimising never activates.
            if (command == SW_MINIMIZE && g.active == id) DeactivateApp();
            return wasVisible;
        case SW_MAXIMIZE: {
            if (w->sdl != nullptr) SDL_MaximizeWindow(w->sdl);
            bool resized = false;
            // A window without a caption covers its whole display when
            // maximised (window managers, and a display without one, would
            // leave it as it is).
            SDL_Rect bounds{};
            // The window counts as captionless unless all the WS_CAPTION bits are set. A negative
            // display index (an SDL error) falls back to display 0.
            if (w->sdl != nullptr && (w->style & WS_CAPTION) != WS_CAPTION &&
                SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w->sdl)), &bounds) ==
                    0) {
                Rect cover{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
                // Only a differing rectangle is pushed to SDL and reported. For example, a
                // 1920x1080 display at the origin gives cover {0,0,1920,1080}, and a window
                // already exactly there is left alone.
                if (cover.left != w->rect.left || cover.top != w->rect.top ||
                    cover.right != w->rect.right || cover.bottom != w->rect.bottom) {
                    SDL_SetWindowPosition(w->sdl, bounds.x, bounds.y);
                    SDL_SetWindowSize(w->sdl, bounds.w, bounds.h);
                    w->rect = cover;
                    resized = true;
                }
            }
            // WM_SIZE goes out when the maximised state changes or the rectangle was changed here;
            // WM_MOVE is sent only for the latter.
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
            // Restoring a window that is neither minimised nor maximised sends nothing.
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
    // Handlers of the messages sent above may have destroyed the window, so it is checked again
    // before activation.
    if (activate && Find(id) != nullptr) Activate(id);
    return wasVisible;
}

bool SetWindowPos(WindowId id, WindowId insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t flags) {
    Window* w = Find(id);
    if (w == nullptr) return false;
    // Only HWND_TOPMOST and HWND_NOTOPMOST have an effect, and only for windows with an SDL
    // window. Any other insertAfter, such as HWND_TOP, changes nothing, and WS_EX_TOPMOST follows
    // the SDL setting.
    if (!(flags & SWP_NOZORDER) && w->sdl != nullptr) {
        if (insertAfter == HWND_TOPMOST) SDL_SetWindowAlwaysOnTop(w->sdl, SDL_TRUE);
        if (insertAfter == HWND_NOTOPMOST) SDL_SetWindowAlwaysOnTop(w->sdl, SDL_FALSE);
        if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    if (flags & SWP_FRAMECHANGED) ApplyFrameStyle(*w);
    // Position and size are compared with the stored rectangle, so an unchanged value sends no
    // WM_MOVE or WM_SIZE.
    bool moved = !(flags & SWP_NOMOVE) && (w->rect.left != x || w->rect.top != y);
    bool sized = !(flags & SWP_NOSIZE) && (w->rect.Width() != cx || w->rect.Height() != cy);
    if (moved || sized) {
        int32_t nx = moved ? x : w->rect.left;
        int32_t ny = moved ? y : w->rect.top;
        // Negative sizes are clamped to 0 in the stored rectangle while SDL gets at least 1. For
        // example, cx = -5 stores width 0 and sets an SDL width of 1.
        int32_t ncx = sized ? std::max(cx, 0) : w->rect.Width();
        int32_t ncy = sized ? std::max(cy, 0) : w->rect.Height();
        if (w->sdl != nullptr) {
            if (sized) SDL_SetWindowSize(w->sdl, std::max(ncx, 1), std::max(ncy, 1));
            if (moved) SDL_SetWindowPosition(w->sdl, nx, ny);
        }
        // The rectangle is updated before WM_MOVE and WM_SIZE are sent, so their handlers read the
        // new geometry.
        w->rect = Rect{nx, ny, nx + ncx, ny + ncy};
        if (moved) SendMove(id);
        if (sized) SendSize(id);
    }
    // A WM_MOVE or WM_SIZE handler may have destroyed the window; the show and hide flags are then
    // skipped.
    if (Find(id) == nullptr) return false;
    if (flags & SWP_SHOWWINDOW) ShowWindow(id, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    // If both SWP_SHOWWINDOW and SWP_HIDEWINDOW are given, the hide runs last and wins.
    if (flags & SWP_HIDEWINDOW) ShowWindow(id, SW_HIDE);
    return true;
}

bool MoveWindow(WindowId window, int32_t x, int32_t y, int32_t width, int32_t height,
                bool repaint) {
    // SWP_NOZORDER makes the HWND_TOP argument irrelevant, so moving never changes stacking.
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
            // The visible, minimised and maximised bits are not kept in style. They are built from
            // the window's flags on each read, and SetWindowLongPtr strips them on write.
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
    // Read through GetWindowLongPtr, so the old GWL_STYLE value includes the derived state bits.
    // An unknown index returns 0 without changing anything.
    intptr_t old = GetWindowLongPtr(window, index);
    switch (index) {
        case GWL_STYLE:
            // Writing a style can't show, hide, minimise or maximise a window. Those bits are
            // dropped, and the frame is re-applied from the remaining style.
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
        // An owner of 0 yields an empty list rather than every unowned window, and windows being
        // destroyed are left out.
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
    // The client rectangle always has its origin at 0,0.
    rect = Rect{0, 0, w->ClientWidth(), w->ClientHeight()};
    return true;
}

bool ClientToScreen(WindowId window, Point& pt) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    // The client origin lies below the menu strip. For example, a window at (100,50) whose
    // StripHeight() is 20 maps client (10,10) to screen (110,80).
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
    // Only the menu strip is added; the style is ignored and no frame border is counted. For
    // example, {0,0,640,480} with a menu becomes {0,-20,640,480}.
    if (hasMenu) rect.top -= kMenuStripHeight;
    return true;
}

bool GetWorkArea(WindowId window, Rect& area) {
    // SDL must be started. An unknown window, or one without an SDL window, uses display 0, and
    // empty usable bounds count as failure.
    if (!g.started) return false;
    Window* w = Find(window);
    int display = 0;
    if (w != nullptr && w->sdl != nullptr) display = std::max(0, SDL_GetWindowDisplayIndex(w->sdl));
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(display, &bounds) != 0 || bounds.w < 1 || bounds.h < 1)
        return false;
    area = Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    return true;
}

bool GetFrameExtents(WindowId window, Rect& extents) {
    Window* w = Find(window);
    if (w == nullptr || w->sdl == nullptr) return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w->sdl, &top, &left, &bottom, &right) != 0) return false;
    // A report of no border on any side counts as failure. The result holds border thicknesses in
    // left, top, right and bottom rather than coordinates, with negatives clamped to 0.
    if (top <= 0 && left <= 0 && bottom <= 0 && right <= 0) return false;
    extents = Rect{std::max(left, 0), std::max(top, 0), std::max(right, 0), std::max(bottom, 0)};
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
            // Screen size follows the display of the active window, otherwise display 0, and is 0
            // before start-up or on an SDL error.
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
    // Only a flag is kept, with no region, so any invalidation repaints the whole client area.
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
    // Paints synchronously, and only when the window is both dirty and visible.
    if (w->needsPaint && w->visible) Send(window, WM_PAINT, 0, 0);
    return true;
}

bool BeginPaint(WindowId window, PaintStruct& ps) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    // Clears the dirty flag and always reports the whole client area, with no erase requested.
    w->needsPaint = false;
    ps.paint = Rect{0, 0, w->ClientWidth(), w->ClientHeight()};
    ps.erase = false;
    return true;
}

void EndPaint(WindowId, const PaintStruct&) {}

bool SetForegroundWindow(WindowId window) {
    Window* w = Find(window);
    if (w == nullptr) return false;
    // The SDL window is raised first, then activation runs even for windows drawn inside their
    // owner.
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
    // SetFocus(0) clears focus. An unknown window returns 0 and changes nothing, and a window
    // under an inactive top-level window is activated before it takes focus.
    if (window != 0 && Find(window) == nullptr) return 0;
    if (window != 0 && TopLevel(window) != g.active) Activate(window);
    ChangeFocus(window);
    return old;
}

WindowId SetCapture(WindowId window) {
    WindowId old = g.capture;
    // An unknown window leaves capture as it is and returns the current holder. The previous
    // holder gets WM_CAPTURECHANGED with the new holder in lParam, and re-capturing by the same
    // window sends nothing.
    if (Find(window) == nullptr) return old;
    g.capture = window;
    if (g.started) SDL_CaptureMouse(SDL_TRUE);
    if (old != 0 && old != window) Send(old, WM_CAPTURECHANGED, 0, static_cast<LParam>(window));
    return old;
}

bool ReleaseCapture() {
    WindowId old = g.capture;
    // With no holder nothing is sent, and the call still succeeds.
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
    // WM_SIZE is sent only when the window gains or loses a menu, since only then does the strip
    // appear or vanish. Swapping one menu for another sends nothing.
    bool stripChanged = (w->menu != 0) != (menu != 0);
    w->menu = menu;
    if (stripChanged) SendSize(window);
    return true;
}

MenuId GetSystemMenu(WindowId window, bool revert) {
    Window* w = Find(window);
    if (w == nullptr) return 0;
    // The system menu is built lazily on first request. Passing revert destroys the current one
    // and builds a fresh one, so a menu is returned either way.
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
    // The flags are ignored; only windows marked here receive WM_TOUCH.
    w->touch = true;
    return true;
}

bool GetTouchInputInfo(LParam handle, uint32_t count, TouchInput* inputs) {
    auto it = g.touches.find(handle);
    if (it == g.touches.end() || inputs == nullptr) return false;
    // Copies at most count entries, fewer if the handle holds fewer. A count of 0 still succeeds
    // for a known handle.
    size_t n = std::min<size_t>(count, it->second.size());
    for (size_t i = 0; i < n; ++i) inputs[i] = it->second[i];
    return true;
}

bool CloseTouchInputHandle(LParam handle) {
    // Returns false for an unknown or already closed handle.
    return g.touches.erase(handle) != 0;
}

bool GetScreenSaverActive() {
    // Reports false before SDL is started.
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
    // Codes above 0xFF read as up. Stored bit 0x80 becomes the sign bits and 0x01 the toggle bit;
    // for example, a stored 0x81 gives 0xFF81, which is negative.
    if (vk > 0xFF) return 0;
    uint8_t v = g_keyState[vk].load();
    return static_cast<int16_t>(((v & 0x80) ? 0xFF80 : 0) | (v & 0x01));
}

int16_t GetAsyncKeyState(uint32_t vk) {
    if (vk > 0xFF) return 0;
    // Only the down bit is reported, as 0x8000.
    return static_cast<int16_t>((g_asyncKeyState[vk].load() & 0x80) ? 0x8000 : 0);
}

}  // namespace plat
