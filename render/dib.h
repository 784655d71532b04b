// The two software layer classes: CDIB keeps its pixels in heap memory,
// CDIBDC adds a device context through which the picture can be stretched.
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
    uint8_t* GetBits() override { return bits_; }
    void Resize(int32_t width, int32_t height) override;

    // The longest side a layer may have: the largest texture the presenter
    // handles.
    static constexpr int32_t kMaxLayerSide = 16384;

private:
    plat::PixelBuffer pixels_;  // zeroed, 64-byte aligned
    uint8_t* bits_ = nullptr;   // pixels_ as bytes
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
