/*
 * Runs on the graph's thread once per frame. DoRenderSample first adopts any target that SetTarget
 * handed over. Then, under RenderLock, it steps the target's alpha and copies the frame into the
 * resolved layer. It then enters the lock again so the display device can draw. EnterRenderLock
 * polls the lock, so BeginFlush can stop a frame that is still waiting for it.
 */
#include "media/movie_render.h"

#include <algorithm>
#include <cstring>

#include "core/file.h"
#include "core/task.h"
#include "media/movie_host.h"
#include "platform/sync.h"
#include "render/sprite.h"
#include "render/sprite_manager.h"

CVideoRender::CVideoRender(IMovieHost& host, const std::atomic<bool>& minimised, CSprite* target,
                           int32_t fadeStep)
    : host_(host), minimised_(minimised), target_(target), fadeStep_(fadeStep) {
    if (auto* layer = dynamic_cast<ILayer*>(target)) targetHeader_ = *layer->GetBitmapInfo();
}

void CVideoRender::SetTarget(CSprite* target, int32_t step) {
    std::lock_guard<std::mutex> lock(pendingLock_);
    pendingTarget_ = target;
    pendingStep_ = step;
    flags_.fetch_or(kPendingTarget);
}

// Only uncompressed 32-bit RGB video is accepted, which matches CopyFrameToLayer reading each
// pixel as a uint32_t.
bool CVideoRender::CheckMediaType(const plat::MovieFormat& format) {
    return format.video && format.rgb32 && format.bitCount == 32 && format.compression == BI_RGB;
}

void CVideoRender::SetMediaType(const plat::MovieFormat& format) {
    videoHeader_.biWidth = format.width;
    videoHeader_.biHeight = format.height;
    videoHeader_.biBitCount = format.bitCount;
    videoHeader_.biCompression = format.compression;
}

bool CVideoRender::EnterRenderLock() {
    // Polls rather than blocks, sleeping 1 ms after each failed try, so a flush that begins can
    // end the wait.
    while (!RenderLock.TryEnter()) {
        if (flushing_.load()) return false;
        plat::Sleep(1);
    }
    return true;
}

CSprite* CVideoRender::Resolve(CSprite* target) {
    return target != nullptr ? target : host_.BaseLayer();
}

void CopyFrameToLayer(const plat::MovieSample& sample, ILayer& layer) {
    uint8_t* bits = layer.GetBits();
    if (bits == nullptr || sample.bits == nullptr) return;
    const int32_t w = std::min(sample.width, layer.GetWidth());
    const int32_t h = std::min(sample.height, layer.GetHeight());
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(sample.Row(y));
        uint32_t* d = reinterpret_cast<uint32_t*>(layer.GetPixelPtr(0, y));
        // The OR sets the alpha byte, so every copied pixel is opaque.
        for (int32_t x = 0; x < w; ++x) d[x] = s[x] | 0xFF000000u;
    }
    layer.SetModified(1);
}

void CVideoRender::DoRenderSample(const plat::MovieSample& sample) {
    // The swap happens only here, so target_ and fadeStep_ change on the graph's thread alone; the
    // flag check keeps the mutex off most frames.
    if ((flags_.load() & kPendingTarget) != 0) {
        std::lock_guard<std::mutex> lock(pendingLock_);
        std::swap(target_, pendingTarget_);
        fadeStep_ = pendingStep_;
        flags_.fetch_and(~uint32_t{kPendingTarget});
    }
    const bool draw = !minimised_.load() && (flags_.load() & kDrawingEnabled) != 0;
    // Sprites are read by the drawing threads under RenderLock, so the fade
    // and the copy happen under it too.
    if (!EnterRenderLock()) return;
    if (fadeStep_ != 0 && target_ != nullptr) {
        const int32_t alpha = target_->GetAlpha();
        // Fading out: alpha 40 with step -16 goes 24, 8, 0, and the frame after it reaches 0 ends
        // the fade.
        if (fadeStep_ < 0) {
            if (alpha == 0) {
                fadeStep_ = 0;
            } else {
                target_->SetVisibleFlag(1);
                target_->SetAlpha(std::max(0, alpha + fadeStep_));
            }
        } else if (alpha == 255) {
            // The overlay covers the old picture: frames go to the base layer.
            fadeStep_ = 0;
            target_ = nullptr;
        } else {
            // Fading in: alpha 250 with step 16 clamps to 255, and the next frame ends the fade
            // and sends frames to the base layer.
            target_->SetAlpha(std::min(255, alpha + fadeStep_));
        }
    }
    if (draw) {
        if (auto* layer = dynamic_cast<ILayer*>(Resolve(target_))) {
            layer->Lock();
            CopyFrameToLayer(sample, *layer);
            layer->Unlock();
        }
    }
    RenderLock.Leave();
    // A frame that was not drawn, or a flush begun since the copy, skips DrawFrame.
    if (!draw || !EnterRenderLock()) return;
    IFrameTarget* device = GetDisplayDevice();
    if (device != nullptr && device->HasDrawingObjects() && device->IsReadyToDraw())
        device->DrawFrame();
    RenderLock.Leave();
}
