// Synthetic input fed through the same translation as real SDL events, for
// tests and scripted runs. Main thread, after WindowingStartup.
#pragma once
#include <cstdint>
#include <string>

#include "platform/messages.h"

namespace plat {

// A key by its own state-table entry (VK_LSHIFT, VK_RCONTROL, 'A', VK_RETURN ...).
bool InjectKey(uint8_t sidedVk, bool down, bool repeat = false);
// A key by SDL scancode (USB usage id).
bool InjectScancode(int scancode, bool down, bool repeat = false);
bool InjectText(const std::string& utf8);
// An input method's edit of its composition (an empty text ends it); start
// and length are the cursor and the part being converted, in characters.
bool InjectTextEditing(const std::string& utf8, int32_t start, int32_t length);
// Mouse input at a position in the window's own area (menu strip included).
bool InjectMouseMove(WindowId window, int32_t x, int32_t y);
// Buttons as SDL numbers them: 1 left, 2 middle, 3 right.
bool InjectMouseButton(WindowId window, int button, bool down, int32_t x, int32_t y,
                       int clicks = 1);
bool InjectMouseWheel(WindowId window, int32_t steps);
// The window manager's close box.
bool InjectCloseBox(WindowId window);
// A window moved or resized by the user (or the window manager).
bool InjectWindowMoved(WindowId window, int32_t x, int32_t y);
bool InjectWindowResized(WindowId window, int32_t width, int32_t height);
bool InjectFocus(WindowId window, bool gained);
// A touch at normalised window coordinates (0..1). kind: TOUCHEVENTF_DOWN, _MOVE or _UP.
bool InjectTouch(WindowId window, uint32_t kind, float x, float y);

}  // namespace plat
