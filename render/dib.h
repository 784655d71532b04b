// The two software layer classes: CDIB keeps its pixels in heap memory,
// CDIBDC adds a device context through which the picture can be stretched.
//
// A fill of a whole CDIB with one colour other than transparent black (a
// black screen under the extra modes, a veil) gives the memory of its pixels
// back and keeps the colour alone: the draw pass draws such a layer as a
// fill of the colour (IsOneColour), a blit reads it as rows of the colour,
// and the first use of its pixels (GetBits, which every other operation on
// them goes through) writes the colour into them. So GetBits may write the
// pixels: it is called, as any writer is, under the lock that keeps the
// layer's drawing to one thread.
#pragma once
#include <memory>

#include "platform/gpu.h"
#include "render/layer.h"

class CDIB : public ILayer {
public:
    CDIB() = default;
    ~CDIB() override;

    // Sizes the layer and zero-fills its pixels. Throws a CStringUTF8 with
    // "CDIB::Create: Failed to allocate buffer." when the pixels cannot be
    // had (negative sizes, or sides beyond kMaxLayerSide, count as that).
    void Create(int32_t width, int32_t height) override;
    void Destroy() override;
    int32_t GetKind() override { return kLayerDIB; }
    uint8_t* GetBits() override;
    void Resize(int32_t width, int32_t height) override;
    bool IsOneColour(uint32_t* colour) override;
    // A whole-layer fill with alpha of a colour other than 0 keeps the
    // colour alone; a clear of a layer kept so writes the colour only
    // outside the rectangle, whose pixels are zero already (a whole-layer
    // clear writes nothing). Any other fill or clear is ILayer's.
    void FillRect(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color,
                  int32_t withAlpha) override;
    void ClearRect(int32_t dx, int32_t dy, int32_t w, int32_t h) override;

    // The longest side a layer may have: the largest texture the presenter
    // handles.
    static constexpr int32_t kMaxLayerSide = 16384;

private:
    // Whether the rectangle covers every pixel of a layer that has pixels.
    bool CoversAll(int32_t dx, int32_t dy, int32_t w, int32_t h);

    plat::PixelBuffer pixels_;  // zeroed, 64-byte aligned
    uint8_t* bits_ = nullptr;   // pixels_ as bytes
    // Kept without pixels: the pixels are zero, their memory given back.
    bool oneColour_ = false;
    uint32_t colour_ = 0;
};

class CDIBDC : public CDIB {
public:
    CDIBDC();
    ~CDIBDC() override;

    // As CDIB::Create, and selects the pixels into the layer's own device
    // context (made on first use and kept, with its stretch mode, for the
    // layer's whole life).
    void Create(int32_t width, int32_t height) override;
    int32_t GetKind() override { return kLayerDIBDC; }
    HDC GetDC() override;

private:
    std::unique_ptr<CDeviceContext> dc_;
};
