// The display's own mode: its colour depth, and a real change of its video
// mode for a window in full screen.
#pragma once
#include <cstdint>

#include "platform/messages.h"

namespace plat {

// Bits per pixel of the desktop's mode (0 when there is no display).
int32_t DesktopColorDepth();
// Puts the window in full screen on its display with the display mode nearest
// to width × height (a real video-mode change). False when no such mode
// exists or the change fails; the window is then as it was.
bool EnterVideoMode(WindowId window, int32_t width, int32_t height);
// Gives the display its desktop mode back and the window its place.
bool LeaveVideoMode(WindowId window);

}  // namespace plat
