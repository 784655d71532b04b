#include "render/create_part.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/string.h"
#include "platform/zeroed_array.h"
#include "render/sprite_layer.h"
#include "render/texture_layer.h"

CSprite* CreateSpriteLayer(int32_t kind) {
    switch (kind) {
        case kLayerDIB:
        case kLayerDIBDC:
            return new (std::nothrow) CSpriteLayer(kind);
        case kLayerTexture:
            return new (std::nothrow) CSpriteTexture();
        default:
            return nullptr;
    }
}

CSprite* CreatePart(int32_t x, int32_t y, int32_t width, int32_t height, int32_t priority,
                    int32_t kind, int32_t renderTarget) {
    std::unique_ptr<CSprite> part(CreateSpriteLayer(kind));
    if (!part) return nullptr;
    try {
        if (kind == kLayerTexture) {
            auto* texture = static_cast<CSpriteTexture*>(part.get());
            texture->Create(nullptr, static_cast<float>(x), static_cast<float>(y),
                            RECT{0, 0, width, height}, priority, renderTarget);
            // A texture the device could not make leaves nothing to use.
            if (texture->GetBits() == nullptr) {
                texture->Release();
                return nullptr;
            }
        } else {
            part->Create(x, y, width, height, priority);
        }
    } catch (const CStringUTF8&) {
        part->Release();
        return nullptr;
    }
    return part.release();
}

void FreePart(CSprite*& part) {
    if (part == nullptr) return;
    part->Release();
    delete part;
    part = nullptr;
}

void ReleasePartPixels(CSprite* part) {
    auto* sprite = dynamic_cast<CSpriteLayer*>(part);
    ILayer* layer = sprite != nullptr ? sprite->GetLayer() : nullptr;
    if (layer != nullptr) ReleasePartRows(part, 0, layer->GetHeight());
}

void ReleasePartRows(CSprite* part, int32_t top, int32_t bottom) {
    auto* sprite = dynamic_cast<CSpriteLayer*>(part);
    ReleaseLayerRows(sprite != nullptr ? sprite->GetLayer() : nullptr, top, bottom);
}

void ReleaseLayerRows(ILayer* layer, int32_t top, int32_t bottom) {
    if (layer == nullptr) return;
    top = std::max(top, 0);
    bottom = std::min(bottom, layer->GetHeight());
    if (top >= bottom) return;
    // A layer kept as one colour has no pixels to give back: the rows leave
    // their colour, and only the rows kept are written (the whole layer is
    // not written first, as GetBits would).
    if (layer->IsOneColour(nullptr))
        return layer->ClearRect(0, top, layer->GetWidth(), bottom - top);
    if (layer->GetBits() == nullptr) return;
    // The rows lie one after another, whichever way up: the range starts at
    // its top row, or at its bottom row in a bottom-up layer.
    uint8_t* first = layer->GetPixelPtr(0, layer->GetPitch() < 0 ? bottom - 1 : top);
    plat::ZeroAndRelease(first, static_cast<size_t>(layer->GetStride()) * (bottom - top));
}

void ClearLayerRect(ILayer* layer, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (layer == nullptr || w < 1 || h < 1) return;
    const int64_t right = int64_t{x} + w, bottom = int64_t{y} + h;
    if (x > 0 || right < layer->GetWidth()) return layer->ClearRect(x, y, w, h);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t end = std::min<int64_t>(bottom, layer->GetHeight());
    if (top >= end) return;
    layer->Lock();
    ReleaseLayerRows(layer, static_cast<int32_t>(top), static_cast<int32_t>(end));
    layer->SetModified(1);
    layer->Unlock();
}
