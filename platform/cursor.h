// The mouse cursor position in the main window's client coordinates.
//
// The window layer installs hooks that talk to the real window; until then
// (and in tests) the position is only remembered, so GetCursorPos returns what
// SetCursorPos last placed.
#pragma once
#include <functional>

namespace plat {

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

}  // namespace plat
