// The display-mode handler and the window-settings dialog over the real
// drawing device and the platform's display.
#pragma once
#include <cstdint>
#include <functional>

#include "app/display.h"
#include "app/window_mode_dialog.h"

class CDirect3DClass;

// The handler's context: the device's switch (with the real video-mode
// change when the change mode asks for one), its redraw, and the colour depth
// of the desktop.
DISPLAY_CONTEXT MakeDisplayContext(CDirect3DClass* device, plat::WindowId window,
                                   std::function<void()> closePopupMenu,
                                   std::function<void()> disableKeyboard);
// Gives the main window a client area of width × height, centred in the
// monitor that holds its centre, under the RenderLock; then the device
// rebuilds its targets and the frame is shown again.
void ResizeMainWindow(CDirect3DClass* device, plat::WindowId window, int32_t width, int32_t height);
// Draws and shows the frame when the device is ready.
void RedrawFrame(CDirect3DClass* device);
