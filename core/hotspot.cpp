/*
 * Maps points between screen-design pixels and window client pixels, and uses that mapping to
 * hit-test hot-spot rectangles and to move the cursor onto them. The viewport source pointer is
 * global state guarded by one lock: SetHotSpotViewport replaces it, and CurrentViewport reads it
 * under the same lock. WarpCursorToHotSpot finds a record by id, takes its centre in design pixels
 * and passes it through DesignToWindow, moving the cursor only when the result fits in int32.
 */
#include "core/hotspot.h"

#include <cmath>

#include "core/file.h"
#include "platform/cursor.h"

namespace {

CCriticalSection g_viewportLock;
IHotSpotViewport* g_viewport = nullptr;

// The lock keeps a concurrent SetHotSpotViewport from swapping the source mid-call. With no
// source, this returns the default viewport: scale 1, offset 0.
HotSpotViewport CurrentViewport() {
    CLockGuard lock(g_viewportLock);
    return g_viewport != nullptr ? g_viewport->CurrentViewport() : HotSpotViewport{};
}

// Truncates toward zero; false when the value has no int32 form (a viewport
// that is not set up yet).
bool ToClient(float v, int* out) {
    // A scale of 0 gives an infinite quotient, or NaN when the coordinate is also 0. Both are
    // rejected here instead of being cast.
    if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

void SetHotSpotViewport(IHotSpotViewport* source) {
    CLockGuard lock(g_viewportLock);
    g_viewport = source;
}

HotSpotViewport GetHotSpotViewport() {
    return CurrentViewport();
}

bool DesignToWindow(const HotSpotViewport& vp, int32_t x, int32_t y, int32_t& wx, int32_t& wy) {
    int cx = 0, cy = 0;
    // The added 0.5 rounds non-negative results to nearest. Example: scale 0.5, offset 10, design
    // x 100 gives 100 / 0.5 + 10 + 0.5 = 210.5, which truncates to 210.
    if (!ToClient(static_cast<float>(x) / vp.scaleX + static_cast<float>(vp.offsetX) + 0.5f, &cx) ||
        !ToClient(static_cast<float>(y) / vp.scaleY + static_cast<float>(vp.offsetY) + 0.5f, &cy))
        return false;
    // Neither output is written unless both axes converted.
    wx = cx;
    wy = cy;
    return true;
}

bool WindowToDesign(const HotSpotViewport& vp, int32_t wx, int32_t wy, int32_t& x, int32_t& y) {
    int dx = 0, dy = 0;
    // The subtraction is done in 64 bits so that it cannot overflow int32. Example: window 210,
    // offset 10, scale 0.5 gives 200 * 0.5 + 0.5 = 100.5, which truncates to 100.
    if (!ToClient(static_cast<float>(int64_t{wx} - vp.offsetX) * vp.scaleX + 0.5f, &dx) ||
        !ToClient(static_cast<float>(int64_t{wy} - vp.offsetY) * vp.scaleY + 0.5f, &dy))
        return false;
    x = dx;
    y = dy;
    return true;
}

const HOTSPOT* FindHotSpotAt(const HotSpotList& list, int32_t x, int32_t y) {
    for (const HOTSPOT& h : list) {
        // Because right and bottom are exclusive, two rectangles that share an edge never both
        // match. A rectangle with right <= left matches nothing.
        if (x >= h.area.left && x < h.area.right && y >= h.area.top && y < h.area.bottom) return &h;
    }
    return nullptr;
}

void WarpCursorToHotSpot(const HotSpotList& list, uint32_t id) {
    for (const HOTSPOT& h : list) {
        if (h.id != id) continue;
        // In 64 bits so that extreme rectangles do not overflow the sum.
        int32_t cx = static_cast<int32_t>((int64_t{h.area.left} + h.area.right) / 2);
        int32_t cy = static_cast<int32_t>((int64_t{h.area.top} + h.area.bottom) / 2);
        int32_t x = 0, y = 0;
        // When the conversion fails, the cursor stays where it is and the function still returns,
        // so later records with the same id are never tried.
        if (DesignToWindow(CurrentViewport(), cx, cy, x, y)) plat::SetCursorPos(x, y);
        return;
    }
}

void WarpCursorToHotSpotByParts(const HotSpotList& list, uint32_t group, uint32_t index) {
    // Only the low 8 bits of each part are kept. Example: group 0x102 with index 3 becomes id
    // 0x0203.
    WarpCursorToHotSpot(list, (group & 0xFF) << 8 | (index & 0xFF));
}
