/*
 * Sizes and places a window so that its client area, menu strip and window-manager frame fit the
 * desktop work area. FitClientSize is the arithmetic: it shrinks an oversized client to the
 * largest size of the same shape that fits. CentreInWorkArea centres the framed window.
 * PlaceInWorkArea joins both and moves the window. FitsWorkArea tells whether a visible window
 * already sits inside the work area at its fitted client size.
 */
#include "app/window_fit.h"

#include <algorithm>
#include <cmath>

#include "platform/window.h"

namespace {

bool WorkArea(plat::WindowId window, plat::Rect& work) {
    if (plat::GetWorkArea(window, work)) return true;
    work = plat::Rect{0, 0, plat::GetSystemMetrics(plat::SM_CXSCREEN),
                      plat::GetSystemMetrics(plat::SM_CYSCREEN)};
    // When the work area cannot be read, the whole screen is used. This fails only when the screen
    // metrics are not positive.
    return work.Width() > 0 && work.Height() > 0;
}

int32_t StripOf(plat::WindowId window) {
    plat::Rect rect{0, 0, 0, 0};
    plat::AdjustWindowRect(rect,
                           static_cast<uint32_t>(plat::GetWindowLongPtr(window, plat::GWL_STYLE)),
                           plat::GetMenu(window) != 0);
    // Adjusting an empty rectangle leaves only the non-client border and menu strip; only its
    // height is used.
    return rect.Height();
}

}  // namespace

void FitClientSize(int32_t width, int32_t height, int32_t strip, const plat::Rect& frame,
                   const plat::Rect& work, int32_t* fitWidth, int32_t* fitHeight) {
    *fitWidth = width;
    *fitHeight = height;
    const int64_t roomWidth = int64_t{work.Width()} - frame.left - frame.right;
    // The room is computed in 64 bits, so subtracting frame and strip cannot overflow.
    const int64_t roomHeight = int64_t{work.Height()} - frame.top - frame.bottom - strip;
    // A non-positive size or no room leaves the asked size unchanged.
    if (width <= 0 || height <= 0 || roomWidth < 1 || roomHeight < 1) return;
    if (width <= roomWidth && height <= roomHeight) return;
    // The side that limits: the width when width / height is wider than
    // the room's shape, else the height; the other side follows the shape,
    // rounded down (the window must fit).
    if (int64_t{width} * roomHeight >= int64_t{height} * roomWidth) {
        *fitWidth = static_cast<int32_t>(roomWidth);
        *fitHeight = static_cast<int32_t>(int64_t{height} * roomWidth / width);
    } else {
        *fitHeight = static_cast<int32_t>(roomHeight);
        *fitWidth = static_cast<int32_t>(int64_t{width} * roomHeight / height);
    }
    *fitWidth = std::max(*fitWidth, 1);
    *fitHeight = std::max(*fitHeight, 1);
}

plat::Rect CentreInWorkArea(const plat::Rect& work, const plat::Rect& frame, int32_t outerWidth,
                            int32_t outerHeight) {
    const int32_t framedWidth = outerWidth + frame.left + frame.right;
    const int32_t framedHeight = outerHeight + frame.top + frame.bottom;
    // Example: a 1920-wide work area and a framed width of 1000 give (1920-1000)/2 = 460, then
    // frame.left is added. A window wider than the work area starts at the work area's left edge
    // plus the frame.
    const int32_t x = work.left + std::max(0, (work.Width() - framedWidth) / 2) + frame.left;
    const int32_t y = work.top + std::max(0, (work.Height() - framedHeight) / 2) + frame.top;
    return plat::Rect{x, y, x + outerWidth, y + outerHeight};
}

void FittedClientSize(plat::WindowId window, int32_t width, int32_t height, int32_t* fitWidth,
                      int32_t* fitHeight) {
    plat::Rect work, frame{0, 0, 0, 0};
    *fitWidth = width;
    *fitHeight = height;
    if (!WorkArea(window, work)) return;
    // The frame stays all zero while the extents cannot be read, for example before the window is
    // shown. The fit then accounts for the strip only.
    plat::GetFrameExtents(window, frame);
    FitClientSize(width, height, StripOf(window), frame, work, fitWidth, fitHeight);
}

void PlaceInWorkArea(plat::WindowId window, int32_t width, int32_t height) {
    plat::Rect work, frame{0, 0, 0, 0};
    const bool known = WorkArea(window, work);
    plat::GetFrameExtents(window, frame);
    int32_t clientWidth = width, clientHeight = height;
    FittedClientSize(window, width, height, &clientWidth, &clientHeight);
    const int32_t outerWidth = std::max(clientWidth, 0),
                  outerHeight = std::max(clientHeight, 0) + StripOf(window);
    const plat::Rect place = known ? CentreInWorkArea(work, frame, outerWidth, outerHeight)
                                   : plat::Rect{0, 0, outerWidth, outerHeight};
    plat::SetWindowPos(window, plat::HWND_NOTOPMOST, place.left, place.top, place.Width(),
                       place.Height(), 0);
}

bool FitsWorkArea(plat::WindowId window, int32_t width, int32_t height) {
    plat::Rect work, frame, rect, client;
    // Any value that cannot be read counts as a fit, so FitOnceFrameKnown moves nothing.
    if (!plat::GetFrameExtents(window, frame)) return true;
    if (!WorkArea(window, work) || !plat::GetWindowRect(window, rect) ||
        !plat::GetClientRect(window, client))
        return true;
    int32_t fitWidth = width, fitHeight = height;
    FitClientSize(width, height, StripOf(window), frame, work, &fitWidth, &fitHeight);
    const bool inside = rect.left - frame.left >= work.left && rect.top - frame.top >= work.top &&
                        rect.right + frame.right <= work.right &&
                        rect.bottom + frame.bottom <= work.bottom;
    // The window fits only if its framed edges lie inside the work area and its client area is
    // exactly the fitted size.
    return inside && client.Width() == fitWidth && client.Height() == fitHeight;
}
