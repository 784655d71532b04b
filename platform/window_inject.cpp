// Injected input: events pushed into SDL's queue as the devices would send
// them, so that they take the same way as real input.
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

namespace windowing {

// Fails before windowing has started and off the main thread, so events are only queued by the
// thread that pumps them; SDL_PushEvent returns 1 only when the event was actually added.
bool PushSdl(SDL_Event& e) {
    return g.started && OnMainThread() && SDL_PushEvent(&e) == 1;
}

}  // namespace windowing

using namespace windowing;

// --- Synthetic input -------------------------------------------------------------

bool InjectScancode(int scancode, bool down, bool repeat) {
    // Zero-filled, so every field not set below (timestamp, keysym.sym, padding) reads as zero.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    // The modifier state carries Num Lock alone, whatever modifiers are really held.
    e.key.keysym.mod = KMOD_NUM;
    // Aimed at the focused window, else the active one; with neither the event carries window id
    // 0.
    Window* w = Find(g.focus != 0 ? g.focus : g.active);
    e.key.windowID = w != nullptr ? w->sdlId : 0;
    return PushSdl(e);
}

// Scans scancodes from 1 upward and injects the first whose mapped key has this sided virtual key,
// so when several scancodes share one key the lowest wins; no match pushes nothing and returns
// false.
bool InjectKey(uint8_t sidedVk, bool down, bool repeat) {
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
        if (KeyFromScancode(sc, true).sidedVk == sidedVk) return InjectScancode(sc, down, repeat);
    }
    return false;
}

bool InjectText(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The copy writes no terminator, so the zero-filled array must keep at least one zero byte: a
    // 32-byte array takes at most 31 bytes. Longer text is refused, not split.
    if (utf8.size() >= sizeof e.text.text) return false;
    std::copy(utf8.begin(), utf8.end(), e.text.text);
    Window* w = Find(g.focus != 0 ? g.focus : g.active);
    e.text.windowID = w != nullptr ? w->sdlId : 0;
    return PushSdl(e);
}

bool InjectTextEditing(const std::string& utf8, int32_t start, int32_t length) {
    SDL_Event e{};
    Window* w = Find(g.focus != 0 ? g.focus : g.active);
    const uint32_t window = w != nullptr ? w->sdlId : 0;
    // The same size rule as typed text; a text that does not fit takes the extended form below.
    if (utf8.size() < sizeof e.edit.text) {
        e.type = SDL_TEXTEDITING;
        std::copy(utf8.begin(), utf8.end(), e.edit.text);
        e.edit.windowID = window;
        e.edit.start = start;
        e.edit.length = length;
        return PushSdl(e);
    }
    // Longer texts come as the extended edit, whose text SDL allocates.
    e.type = SDL_TEXTEDITING_EXT;
    // The pushed event keeps this copy; it is freed here only when the push fails.
    e.editExt.text = SDL_strdup(utf8.c_str());
    e.editExt.windowID = window;
    e.editExt.start = start;
    e.editExt.length = length;
    if (PushSdl(e)) return true;
    SDL_free(e.editExt.text);
    return false;
}

// The position is taken as given, relative to the window, with no bounds check; relative motion
// and the button state stay zero.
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

// Button and click count are narrowed to 8 bits, so a value above 255 wraps.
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

// Vertical only: the whole and precise amounts carry the same step count, and with the normal
// direction a positive count scrolls away from the user.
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
// Shared by the four wrappers below; data1 and data2 carry a position or a size depending on the
// event, and zeros otherwise.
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

// Any kind other than down or up becomes a motion; the fixed finger id makes every injected touch
// the same single finger.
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
