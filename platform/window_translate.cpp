// SDL events become the window messages the hooks expect; SIGTERM becomes
// a close of the main window.
#include "platform/window_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/input_inject.h"
#include "platform/input_map.h"
#include "platform/sync.h"
#include "platform/system.h"

namespace plat {

namespace windowing {

namespace {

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
    TranslateTextResult(e.text);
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

// The buttons held, whoever takes the press or the release (a dialog's
// control or the game): a dialog stays in place under a held button.
void NoteMouseButton(const SDL_MouseButtonEvent& e) {
    if (e.type == SDL_MOUSEBUTTONDOWN)
        g.buttons |= SDL_BUTTON(e.button);
    else
        g.buttons &= ~SDL_BUTTON(e.button);
}

void TranslateMouseButton(const SDL_MouseButtonEvent& e) {
    Window* w = FindBySdl(e.windowID);
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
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
        case SDL_TEXTEDITING:
            return e.edit.windowID;
        case SDL_TEXTEDITING_EXT:
            return e.editExt.windowID;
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
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) NoteMouseButton(e.button);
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
        case SDL_TEXTEDITING:
            TranslateTextEditing(e.edit.text, e.edit.start, e.edit.length);
            break;
        case SDL_TEXTEDITING_EXT:
            // The long form of an edit: its text is SDL's to free.
            TranslateTextEditing(e.editExt.text, e.editExt.start, e.editExt.length);
            SDL_free(e.editExt.text);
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
// hold up), and its procedure's end leads the application out. A message
// box in a window of its own is no main window: closing it would only answer
// it, and the start-up would go on; it ends because the signal was taken.
void CheckTermSignal() {
    if (!g_termSignal.exchange(false)) return;
    g_termTaken.store(true);
    for (auto& [id, w] : g.windows) {
        if (w->owner == 0 && !w->destroying && !IsDialog(id)) {
            Post(id, WM_CLOSE, 0, 0);
            return;
        }
    }
    PostQuitMessage(0);
}

}  // namespace

void PumpSdl() {
    if (!OnMainThread()) return;
    CheckDisplayLoss();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) Translate(e);
    // SDL's pump is where a Wayland connection is found broken.
    CheckDisplayLoss();
    CheckTermSignal();
}

}  // namespace windowing

}  // namespace plat
