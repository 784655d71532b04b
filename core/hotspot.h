// Hot-spot lists: the rectangles of a screen's buttons, for hit-testing the
// mouse and for moving the cursor onto the button that keys select.
#pragma once
#include <cstdint>
#include <vector>

struct HOTSPOT {
    struct Rect {
        int32_t left, top, right, bottom;
    };
    // For buttons: group << 8 | index within the group.
    uint32_t id;
    // In screen-design pixels.
    Rect area;
};
using HotSpotList = std::vector<HOTSPOT>;

// The record of a button: its id and its rectangle's four edges.
inline HOTSPOT MakeHotSpot(int32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return HOTSPOT{static_cast<uint32_t>(id), {left, top, right, bottom}};
}

// The first record whose area holds the point (left and top inclusive, right
// and bottom exclusive), or null.
const HOTSPOT* FindHotSpotAt(const HotSpotList& list, int32_t x, int32_t y);
// Moves the mouse cursor to the centre of the first record with the id.
void WarpCursorToHotSpot(const HotSpotList& list, uint32_t id);
void WarpCursorToHotSpotByParts(const HotSpotList& list, uint32_t group, uint32_t index);

// Where the design screen sits in the window: client x = design x / scaleX +
// offsetX (the same for y). The Direct3D class provides it.
struct HotSpotViewport {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};
class IHotSpotViewport {
public:
    virtual ~IHotSpotViewport() = default;
    virtual HotSpotViewport CurrentViewport() = 0;
};
// Hands over the source of the current viewport; without one the viewport
// is scale 1, offset 0.
void SetHotSpotViewport(IHotSpotViewport* source);
// The current viewport.
HotSpotViewport GetHotSpotViewport();
// Design pixels to window pixels, trunc(design / scale + offset + 0.5) on
// each axis, and back, trunc((window - offset) x scale + 0.5). False, with
// nothing written, when a result has no int32 form (a viewport that is not
// set up yet).
bool DesignToWindow(const HotSpotViewport& vp, int32_t x, int32_t y, int32_t& wx, int32_t& wy);
bool WindowToDesign(const HotSpotViewport& vp, int32_t wx, int32_t wy, int32_t& x, int32_t& y);
