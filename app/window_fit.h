// Where the main window goes so that it fits the screen: the desktop's work
// area (the screen less its panels) holds the window with the menu strip
// above its client area and the frame the window manager draws around it.
#pragma once
#include <cstdint>

#include "platform/messages.h"

// The client size, of the shape of width × height, whose window fits the
// work area once `strip` rows (the menu strip) and the frame (its widths:
// left, top, right, bottom) are added: width × height when it fits, else the
// largest of that shape that does (at least 1 × 1).
void FitClientSize(int32_t width, int32_t height, int32_t strip, const plat::Rect& frame,
                   const plat::Rect& work, int32_t* fitWidth, int32_t* fitHeight);
// The window rectangle (the client area and the strip; the frame lies
// around it) of outerWidth × outerHeight centred with its frame in the work
// area; a window that does not fit starts at the area's left or top edge.
plat::Rect CentreInWorkArea(const plat::Rect& work, const plat::Rect& frame, int32_t outerWidth,
                            int32_t outerHeight);
// The client size PlaceInWorkArea gives the window for width × height:
// width × height, or the largest of its shape that fits the work area of the
// screen that holds it (with the strip and the frame as far as the desktop
// has told it).
void FittedClientSize(plat::WindowId window, int32_t width, int32_t height, int32_t* fitWidth,
                      int32_t* fitHeight);
// Gives the main window the client size width × height, or the largest of
// its shape that fits the work area of the screen that holds it (with the
// strip and the frame as far as the desktop has told it), centred there.
void PlaceInWorkArea(plat::WindowId window, int32_t width, int32_t height);
// Whether the window, with its frame, lies inside its work area at the
// client size that PlaceInWorkArea would ask for width × height. True while
// the desktop has told no frame (nothing to check yet).
bool FitsWorkArea(plat::WindowId window, int32_t width, int32_t height);
