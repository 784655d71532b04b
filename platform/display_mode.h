// The displays the picture can go to and their modes: the adapters and
// their outputs, the desktop's colour depth, and a real change of the video
// mode for a window in full screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/messages.h"

namespace plat {

// One display mode of an output.
struct DisplayMode {
    int32_t width = 0, height = 0;
    uint32_t refreshNumerator = 0, refreshDenominator = 1;
};

// One output (monitor): its desktop rectangle and its 32-bit colour modes.
struct OutputInfo {
    std::string name;
    PixelRect desktop;
    std::vector<DisplayMode> modes;
};

struct AdapterInfo {
    std::string description;
    std::vector<OutputInfo> outputs;
};

// The adapters and their outputs: one adapter (the video driver) with one
// output per display. Empty when no video driver can be started.
std::vector<AdapterInfo> EnumerateAdapters();

// The size of the primary display (0 × 0 when there is none).
PixelRect PrimaryScreenRect();

// Bits per pixel of the desktop's mode (0 when there is no display).
int32_t DesktopColorDepth();
// Puts the window in full screen on its display with the display mode nearest
// to width × height (a real video-mode change). False when no such mode
// exists or the change fails; the window is then as it was.
bool EnterVideoMode(WindowId window, int32_t width, int32_t height);
// Gives the display its desktop mode back and the window its place.
bool LeaveVideoMode(WindowId window);

}  // namespace plat
