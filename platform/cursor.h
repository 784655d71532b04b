// The mouse cursor: its position, visibility and shape.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/messages.h"

namespace plat {

// --- The main window's client coordinates --------------------------------------
//
// The window layer installs hooks that talk to the real window (the mouse
// object serves them once attached to the main window); until then (and in
// tests) the position is only remembered, so GetCursorPos returns what
// SetCursorPos last placed.

// Moves the system cursor to (x, y) of the main window's client area.
void SetCursorPos(int x, int y);
// The cursor's client position.
void GetCursorPos(int* x, int* y);

struct CursorHooks {
    std::function<void(int, int)> set;
    std::function<void(int*, int*)> get;
};
// Replaces the cursor calls; empty hooks restore the remembered position.
void SetCursorHooks(CursorHooks hooks);

// --- The desktop (window layer) ------------------------------------------------

// System cursor ids with their usual numbers.
enum : uint32_t {
    IDC_ARROW = 32512,
    IDC_IBEAM = 32513,
    IDC_WAIT = 32514,
    IDC_CROSS = 32515,
    IDC_SIZENWSE = 32642,
    IDC_SIZENESW = 32643,
    IDC_SIZEWE = 32644,
    IDC_SIZENS = 32645,
    IDC_SIZEALL = 32646,
    IDC_NO = 32648,
    IDC_HAND = 32649,
};

// The cursor in screen coordinates (the last known position where the video
// driver cannot report it).
bool GetScreenCursorPos(Point& pt);
// Moves the cursor (screen coordinates); the window under it gets WM_MOUSEMOVE.
bool SetScreenCursorPos(int32_t x, int32_t y);
// Display counter: the cursor shows while it is 0 or more. Returns the new count.
int ShowCursor(bool show);
// Sets the cursor shape by system cursor id (unknown ids give the arrow);
// returns the previous id.
uint32_t SetCursor(uint32_t cursorId);

}  // namespace plat
