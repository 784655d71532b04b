#include "render/dib.h"

#include <cstring>
#include <new>

#include "core/string.h"
#include "render/device_context.h"

namespace {
constexpr std::align_val_t kPixelAlignment{64};
}  // namespace

CDIB::~CDIB() {
    Destroy();
}

void CDIB::Create(int32_t width, int32_t height) {
    Destroy();
    if (width < 0 || height < 0 || width > kMaxLayerSide || height > kMaxLayerSide)
        throw CStringUTF8("CDIB::Create: Failed to allocate buffer.");
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Rows of whole cache lines keep the vector loads from straddling lines.
    uint8_t* bits = new (kPixelAlignment, std::nothrow) uint8_t[bytes ? bytes : 4];
    if (!bits) throw CStringUTF8("CDIB::Create: Failed to allocate buffer.");
    std::memset(bits, 0, bytes);
    bits_ = bits;
    SetHeader(width, height);
}

void CDIB::Destroy() {
    ::operator delete[](bits_, kPixelAlignment);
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
