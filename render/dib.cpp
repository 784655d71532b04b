/*
 * Keeps a layer's pixels in one heap store, or, after a whole-layer fill with one colour, keeps
 * just that colour with the store's memory given back. GetBits is where the colour is written back
 * into the pixels, so every path to them turns the layer into ordinary pixels first. CDIBDC adds
 * one device context made on its first Create and kept across later Creates.
 */
#include "render/dib.h"

#include <algorithm>
#include <new>

#include "core/string.h"
#include "platform/zeroed_array.h"
#include "render/device_context.h"

CDIB::~CDIB() {
    Destroy();
}

void CDIB::Create(int32_t width, int32_t height) {
    Destroy();
    if (width < 0 || height < 0 || width > kMaxLayerSide || height > kMaxLayerSide)
        throw CStringUTF8("CDIB::Create: Failed to allocate buffer.");
    // Computed in size_t: at the 16384 × 16384 limit this is 1073741824 bytes.
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    try {
        // The buffer is counted in four-byte pixels; a zero-area layer still gets one pixel, so
        // bits_ has a store to point at.
        pixels_ = plat::PixelBuffer(bytes ? bytes / 4 : 1);
    } catch (const std::bad_alloc&) {
        throw CStringUTF8("CDIB::Create: Failed to allocate buffer.");
    }
    bits_ = reinterpret_cast<uint8_t*>(pixels_.data());
    SetHeader(width, height);
}

void CDIB::Destroy() {
    pixels_ = plat::PixelBuffer();
    bits_ = nullptr;
    oneColour_ = false;
    SetHeader(0, 0);
}

// The flag is cleared before the fill, so the fill's own use of the pixels does not come back into
// this branch.
uint8_t* CDIB::GetBits() {
    if (oneColour_) {
        oneColour_ = false;
        ILayer::FillRect(0, 0, GetWidth(), GetHeight(), colour_, 1);
    }
    return bits_;
}

bool CDIB::IsOneColour(uint32_t* colour) {
    if (oneColour_ && colour != nullptr) *colour = colour_;
    return oneColour_;
}

bool CDIB::CoversAll(int32_t dx, int32_t dy, int32_t w, int32_t h) {
    // The sums are taken in 64 bits, so dx + w cannot overflow when w is near INT32_MAX.
    return bits_ != nullptr && GetWidth() > 0 && GetHeight() > 0 && dx <= 0 && dy <= 0 &&
           int64_t{dx} + w >= GetWidth() && int64_t{dy} + h >= GetHeight();
}

void CDIB::FillRect(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color,
                    int32_t withAlpha) {
    if (withAlpha == 0 || color == 0 || !CoversAll(dx, dy, w, h))
        return ILayer::FillRect(dx, dy, w, h, color, withAlpha);
    // Zeroes the pixels and gives their memory back; while oneColour_ holds, they are treated as
    // zero.
    plat::ZeroAndRelease(bits_, pixels_.size() * 4);
    oneColour_ = true;
    colour_ = color;
    SetModified(1);
}

void CDIB::ClearRect(int32_t dx, int32_t dy, int32_t w, int32_t h) {
    if (!oneColour_) return ILayer::ClearRect(dx, dy, w, h);
    if (w < 1 || h < 1) return;
    // Clipped to the layer. For a 100 × 50 layer and (10, -5, 200, 20): left 10, top 0, right 100,
    // bottom 15.
    const int64_t left = std::max<int64_t>(dx, 0), top = std::max<int64_t>(dy, 0);
    const int64_t right = std::min<int64_t>(int64_t{dx} + w, GetWidth());
    const int64_t bottom = std::min<int64_t>(int64_t{dy} + h, GetHeight());
    if (left >= right || top >= bottom) return;
    // The pixels of a layer kept as one colour are zero already: only those
    // outside the rectangle take the colour, and rows cleared whole keep
    // their memory given back.
    oneColour_ = false;
    const auto l = static_cast<int32_t>(left), t = static_cast<int32_t>(top);
    const auto r = static_cast<int32_t>(right), b = static_cast<int32_t>(bottom);
    // The colour goes into four bands around the cleared rectangle: full-width rows above and
    // below it, then the strips left and right of it. In the example above these are rows 15–50,
    // plus columns 0–10 of rows 0–15.
    ILayer::FillRect(0, 0, GetWidth(), t, colour_, 1);
    ILayer::FillRect(0, b, GetWidth(), GetHeight() - b, colour_, 1);
    ILayer::FillRect(0, t, l, b - t, colour_, 1);
    ILayer::FillRect(r, t, GetWidth() - r, b - t, colour_, 1);
    SetModified(1);
}

void CDIB::Resize(int32_t width, int32_t height) {
    Destroy();
    Create(width, height);
    // The base class learns the new size only after the store exists.
    ILayer::Resize(width, height);
}

CDIBDC::CDIBDC() = default;
CDIBDC::~CDIBDC() = default;

void CDIBDC::Create(int32_t width, int32_t height) {
    CDIB::Create(width, height);
    // A later Create keeps the existing context, together with its stretch mode.
    if (!dc_) {
        dc_.reset(new (std::nothrow) CDeviceContext(this));
        if (!dc_) {
            // Without a context the pixels just allocated are given back before the throw.
            CDIB::Destroy();
            throw CStringUTF8("CDIBDC::Create: Failed to get device context.");
        }
    }
}

HDC CDIBDC::GetDC() {
    return dc_.get();
}
