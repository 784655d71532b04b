#include "render/dib.h"

#include <new>

#include "core/string.h"
#include "render/device_context.h"

CDIB::~CDIB() {
    Destroy();
}

void CDIB::Create(int32_t width, int32_t height) {
    Destroy();
    if (width < 0 || height < 0 || width > kMaxLayerSide || height > kMaxLayerSide)
        throw CStringUTF8("CDIB::Create: Failed to allocate buffer.");
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    try {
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
    SetHeader(0, 0);
}

void CDIB::Resize(int32_t width, int32_t height) {
    Destroy();
    Create(width, height);
    ILayer::Resize(width, height);
}

CDIBDC::CDIBDC() = default;
CDIBDC::~CDIBDC() = default;

void CDIBDC::Create(int32_t width, int32_t height) {
    CDIB::Create(width, height);
    if (!dc_) {
        dc_.reset(new (std::nothrow) CDeviceContext(this));
        if (!dc_) {
            CDIB::Destroy();
            throw CStringUTF8("CDIBDC::Create: Failed to get device context.");
        }
    }
}

HDC CDIBDC::GetDC() {
    return dc_.get();
}
