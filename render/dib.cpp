#include "render/dib.h"

#include <cstdint>
#include <cstdlib>

#include "core/string.h"
#include "render/device_context.h"

namespace {
// Rows of whole cache lines keep the vector loads from straddling lines.
constexpr uintptr_t kPixelAlignment = 64;

// Zeroed pixel memory on a 64-byte boundary. calloc hands a large block out
// as fresh zero pages without writing them, so a big layer costs no page
// faults until it is drawn on; the pointer calloc gave is kept just before
// the aligned block for FreePixels.
uint8_t* AllocatePixels(size_t bytes) {
    void* raw = std::calloc(bytes + kPixelAlignment + sizeof(void*), 1);
    if (raw == nullptr) return nullptr;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + kPixelAlignment - 1) &
                         ~(kPixelAlignment - 1);
    reinterpret_cast<void**>(at)[-1] = raw;
    return reinterpret_cast<uint8_t*>(at);
}

void FreePixels(uint8_t* bits) {
    if (bits != nullptr) std::free(reinterpret_cast<void**>(bits)[-1]);
}
}  // namespace

CDIB::~CDIB() {
    Destroy();
}

void CDIB::Create(int32_t width, int32_t height) {
    Destroy();
    if (width < 0 || height < 0 || width > kMaxLayerSide || height > kMaxLayerSide)
        throw CStringUTF8("CDIB::Create: Failed to allocate buffer.");
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    uint8_t* bits = AllocatePixels(bytes ? bytes : 4);
    if (!bits) throw CStringUTF8("CDIB::Create: Failed to allocate buffer.");
    bits_ = bits;
    SetHeader(width, height);
}

void CDIB::Destroy() {
    FreePixels(bits_);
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
