/*
 * Implements the layer sprite: a sprite that owns an ILayer of pixels and also acts as an ILayer
 * by forwarding calls to it. Its step hooks add the pixel effects. A cross-fade blends a source
 * sprite over a backup of the starting picture. A scroll wraps rows vertically, using a source
 * sprite as the copy. A mask transition is driven by rule frames read from the archive set with
 * SetFrameArchive. Each effect is split into start work (StepStarted or StepReversed), per-frame
 * work (StepFrame) and end work (StepEnded), which puts back the saved alpha or copies the final
 * picture in.
 */
#include "render/sprite_layer.h"

#include <algorithm>
#include <atomic>

#include "core/archive.h"
#include "core/config.h"
#include "core/string.h"
#include "render/sprite_manager.h"

namespace {
// One archive is shared by every layer sprite. It is atomic because it is set from one thread and
// read by LoadFrame wherever mask steps run.
std::atomic<CArchiveManager*> g_frameArchive{nullptr};

// The layer face of a sprite that serves as the source of an effect.
ILayer* LayerOf(CSprite* sprite) {
    // A source sprite that is not a layer gives null, and the effect that names it then draws
    // nothing.
    return sprite != nullptr ? dynamic_cast<ILayer*>(sprite) : nullptr;
}

}  // namespace

void CSpriteLayer::SetFrameArchive(CArchiveManager* archive) {
    g_frameArchive.store(archive);
}

CSpriteLayer::CSpriteLayer(int32_t kind) : kind_(kind) {}

CSpriteLayer::~CSpriteLayer() {
    CSpriteLayer::Release();
}

std::unique_ptr<ILayer> CSpriteLayer::MakeLayer(int32_t w, int32_t h) {
    try {
        std::unique_ptr<ILayer> layer;
        if (kind_ == kLayerDIBDC) {
            layer = std::make_unique<CDIBDC>();
        } else {
            layer = std::make_unique<CDIB>();
        }
        layer->Create(w, h);
        return layer;
    } catch (...) {
        // Whatever was thrown while making or sizing the layer is reported as a CExecException.
        throw CExecException("レイヤーオブジェクトの作成に失敗しました。");
    }
}

// ---- the sprite face ----

int32_t CSpriteLayer::Create(int32_t x, int32_t y, int32_t w, int32_t h, int32_t priority) {
    layer_ = MakeLayer(w, h);
    rect_ = RECT{x, y, x + w, y + h};
    priority_ = priority;
    // A priority of -1 leaves the sprite out of the display list.
    if (priority != -1) UpdateDisplayList(0, this);
    return 1;
}

void CSpriteLayer::Release() {
    // The sprite is unlisted first, so the draw pass stops reaching it before its layer is freed.
    UpdateDisplayList(1, this);
    layer_.reset();
    backup_.reset();
    pending_.reset();
}

void CSpriteLayer::Invalidate(int32_t flag, const RECT& rect) {
    if (layer_) layer_->SetModified(flag);
    // Flag 1 grows the dirty rectangle and 0 clears it; any other value only sets the layer's
    // modified flag.
    if (flag == 1) {
        dirty_ = UnionRects(dirty_, rect);
    } else if (flag == 0) {
        dirty_ = RECT{};
    }
}

int32_t CSpriteLayer::IsLayerModified() {
    return layer_ ? layer_->IsModified() : 0;
}

void CSpriteLayer::DrawToLayer(ILayer* dst, const RECT& clip) {
    if (dst == nullptr || !layer_ || visible_ == 0 || !(opacity_ > 0.0f)) return;
    // The area is clipped to the destination, the clip and the sprite, and the source offset is
    // relative to the sprite. Example: rect_ (100, 50, 300, 150) and clip (0, 0, 200, 200) on a
    // 640 by 480 destination give r (100, 50, 200, 150), read from layer point (0, 0), 100 by 100.
    RECT r =
        IntersectRects(IntersectRects(RECT{0, 0, dst->GetWidth(), dst->GetHeight()}, clip), rect_);
    if (IsRectEmpty(r)) return;
    // The float opacity is truncated, so 127.9 blends as 127.
    dst->BltAlphaOpacity(r.left, r.top, r.right - r.left, r.bottom - r.top, layer_.get(),
                         r.left - rect_.left, r.top - rect_.top, static_cast<int32_t>(opacity_));
}

void CSpriteLayer::MakeBackup() {
    auto backup = std::make_unique<CDIB>();
    // A negative rectangle size gives an empty backup. The copy always starts at the layer's
    // origin.
    backup->Create(std::max(RectWidth(), 0), std::max(RectHeight(), 0));
    if (layer_) backup->BltCopy(0, 0, RectWidth(), RectHeight(), layer_.get(), 0, 0, 1);
    backup_ = std::move(backup);
}

void CSpriteLayer::AttachLayer(ILayer* layer, int32_t x, int32_t y, int32_t priority) {
    // Takes ownership of layer and frees the one held before. A null layer leaves a 0 by 0 sprite.
    layer_.reset(layer);
    const int32_t w = layer != nullptr ? layer->GetWidth() : 0;
    const int32_t h = layer != nullptr ? layer->GetHeight() : 0;
    rect_ = RECT{x, y, x + w, y + h};
    priority_ = priority;
    // The whole new rectangle is marked for redraw. The display list is not touched here.
    Invalidate(1, rect_);
}

void CSpriteLayer::DrawTo(ILayer* dst, const RECT& clip) {
    ILayer* layer = GetLayer();
    if (dst == nullptr || layer == nullptr || visible_ == 0 || !(opacity_ > 0.0f)) return;
    // Unlike DrawToLayer, this is not clipped to the destination's size; the container passes a
    // clip already cut to its texture.
    RECT r = IntersectRects(clip, rect_);
    if (IsRectEmpty(r)) return;
    dst->BltAlphaOver(r.left, r.top, r.right - r.left, r.bottom - r.top, layer, r.left - rect_.left,
                      r.top - rect_.top, static_cast<int32_t>(opacity_));
}

void CSpriteLayer::CreateMaskRecord() {
    // Starting a record empties the queue and replaces any record not yet committed.
    ClearSteps();
    pending_ = std::make_unique<SPRITE_ANIME_STEP>();
}

void CSpriteLayer::CommitMaskRecord() {
    // Without a started record this does nothing. Otherwise the record is copied into the queue
    // and then dropped.
    if (!pending_) return;
    PushAnimeStep(*pending_);
    pending_.reset();
}

// ---- mask transitions ----

void CSpriteLayer::LoadFrame(int32_t n) {
    // A frame that is already loaded is not read again. currentFrame_ stays -1 after any failure,
    // so the next call tries again.
    if (n == currentFrame_) return;
    // Frames cover the original screen, one byte a pixel.
    const auto [width, height] = GetScreenOriginalSize(false);
    // Each side is clamped to the range 0 to CDIB::kMaxLayerSide.
    maskWidth_ = std::clamp(width, 0, CDIB::kMaxLayerSide);
    maskHeight_ = std::clamp(height, 0, CDIB::kMaxLayerSide);
    const size_t frameBytes = static_cast<size_t>(maskWidth_) * static_cast<size_t>(maskHeight_);
    // A short entry leaves the rest of the frame zero.
    frameBuffer_.assign(frameBytes, 0);
    currentFrame_ = -1;
    CArchiveManager* archive = g_frameArchive.load();
    if (archive == nullptr) return;
    try {
        // For example, frame 3 opens the entry "03.bin".
        archive->OpenEntry(MakeFormattedString("%02u.bin", static_cast<unsigned>(n)));
        const uint32_t size = archive->GetSize();
        // A longer entry grows the buffer so Read has room, but the mask rows are still laid out
        // with maskWidth_.
        if (size > frameBuffer_.size()) frameBuffer_.resize(size, 0);
        archive->Read(frameBuffer_.data());
        archive->CloseEntry();
        currentFrame_ = n;
    } catch (const CStringUTF8&) {
        // A missing or unreadable frame leaves a zero mask: every pixel
        // changes together. The step may run on the task worker, where a
        // throw would end the program.
        archive->CloseEntry();
        // Any part read before the failure is cleared.
        frameBuffer_.assign(frameBytes, 0);
    }
}

uint8_t* CSpriteLayer::MaskRow(ILayer* layer, int32_t r) {
    const int32_t h = layer->GetHeight();
    // A negative pitch means bottom-up storage, so picture row r is memory row h - 1 - r; for
    // example, h 480 and r 0 give 479.
    return layer->GetPixelPtr(0, layer->GetPitch() < 0 ? h - 1 - r : r);
}

void CSpriteLayer::BeginMaskStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepMask;
    maskVisibleAtEnd_ = step.maskVisibleAtEnd;
    maskDirection_ = step.maskDirection;
    savedWidth_ = std::max(RectWidth(), 0);
    savedHeight_ = std::max(RectHeight(), 0);
    // One saved alpha byte is kept per rectangle pixel; pixels beyond the layer stay 0.
    savedAlpha_.assign(static_cast<size_t>(savedWidth_) * static_cast<size_t>(savedHeight_), 0);
    ILayer* layer = GetLayer();
    if (layer != nullptr && layer->GetBits() != nullptr) {
        layer->Lock();
        const int32_t w = std::min(savedWidth_, layer->GetWidth());
        const int32_t h = std::min(savedHeight_, layer->GetHeight());
        for (int32_t r = 0; r < h; ++r) {
            const uint8_t* px = MaskRow(layer, r);
            uint8_t* saved = savedAlpha_.data() + static_cast<size_t>(r) * savedWidth_;
            // Byte 3 of each 4-byte pixel is its alpha.
            for (int32_t x = 0; x < w; ++x) saved[x] = px[4 * x + 3];
        }
        layer->Unlock();
    }
    LoadFrame(step.maskFrame);
    if (maskVisibleAtEnd_ != 0) {
        // An appearing mask starts from a fully transparent layer that is shown at full opacity;
        // each pixel's saved alpha is the value it grows back to.
        if (layer != nullptr) layer->SetAlphaRect(0, 0, layer->GetWidth(), layer->GetHeight(), 0);
        SetAlpha(255);
        SetVisibleFlag(1);
    }
}

void CSpriteLayer::ApplyMask() {
    ILayer* layer = GetLayer();
    if (layer == nullptr || layer->GetBits() == nullptr) return;
    layer->Lock();
    const int32_t w = std::min({maskWidth_, RectWidth(), layer->GetWidth(), savedWidth_});
    const int32_t h = std::min({maskHeight_, RectHeight(), layer->GetHeight(), savedHeight_});
    // The threshold is truncated to an integer and kept to 16 bits.
    const int32_t t = static_cast<int32_t>(static_cast<uint16_t>(static_cast<int32_t>(threshold_)));
    const int32_t ramp = rampStart_;
    const int32_t step = std::max<int32_t>(thresholdStep_, 1);
    // low is t - ramp rounded up to a multiple of the step, or 0 while t is at most ramp; only
    // mask values in [low, t) change this frame. Forward with n 5: step 128, ramp 384, and t is
    // 128, 256, 384, 512 on successive calls. At t 384 every value below 128 gets min(a, 384 - m)
    // = a. At t 512 low is 128, so those finished pixels are passed over.
    const int32_t low = ramp >= t ? 0 : (t - ramp + step - 1) / step * step;
    Invalidate(1, rect_);
    const size_t frameBytes = static_cast<size_t>(maskWidth_) * static_cast<size_t>(maskHeight_);
    if (frameBuffer_.size() < frameBytes) frameBuffer_.resize(frameBytes, 0);
    const bool appearing = maskVisibleAtEnd_ != 0;
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* px = MaskRow(layer, r);
        const uint8_t* mask = frameBuffer_.data() + static_cast<size_t>(r) * maskWidth_;
        const uint8_t* saved = savedAlpha_.data() + static_cast<size_t>(r) * savedWidth_;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t m = mask[x];
            if (m < low || m >= t) continue;
            const int32_t a = saved[x];
            int32_t alpha;
            if (maskDirection_ == 0) {
                // Forward, a pixel's alpha moves by t - m, so lower mask values change first. Each
                // pixel reaches its saved alpha, or 0, once t - m is at least that alpha.
                alpha = appearing ? std::min(a, t - m) : a - std::min(a, t - m);
            } else {
                // Reversed, every pixel in the band jumps straight to its end alpha.
                alpha = appearing ? a : 0;
            }
            px[4 * x + 3] = static_cast<uint8_t>(alpha);
        }
    }
    // The threshold advances after the frame and in floating point, so fractional steps add up
    // across frames.
    threshold_ += thresholdStepF_;
    layer->Unlock();
}

// ---- the step hooks ----

void CSpriteLayer::BeginScrollStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepScroll;
    scrollSource_ = step.scrollSource;
    scrollOffset_ = step.scrollOffset;
}

void CSpriteLayer::BeginCrossFadeStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepCrossFade;
    crossFadeSource_ = step.crossFadeSource;
    crossFadeStart_ = step.crossFadeStart;
    crossFadeEnd_ = step.crossFadeEnd;
    crossFadeRect_ = step.crossFadeRect;
}

void CSpriteLayer::StepReversed(uint32_t flags) {
    if (flags & kStepMask) maskDirection_ = maskDirection_ == 0 ? 1 : 0;
    if (flags & kStepCrossFade) {
        // A reversed cross-fade starts from the current picture, with the start and end opacities
        // swapped.
        MakeBackup();
        std::swap(crossFadeStart_, crossFadeEnd_);
    }
}

void CSpriteLayer::StepStarted(uint32_t flags, int32_t n) {
    if (flags & kStepMask) {
        // The integer step stays at least 1: the band of changing mask
        // values is found by dividing by it, and long transitions would
        // otherwise round it to 0.
        const int32_t d = n - 1;
        // With one frame or fewer, t stays 0 and no mask value is below it, so the mask changes
        // nothing until StepEnded.
        if (d <= 0) {
            thresholdStep_ = 1;
            rampStart_ = 256;
            thresholdStepF_ = 0.0f;
        } else if (maskDirection_ == 0) {
            // Forward covers 512 threshold units over the frames; for example, n 5 gives d 4, step
            // 128 and ramp 384.
            thresholdStep_ = static_cast<int16_t>(std::max(512 / d, 1));
            rampStart_ = static_cast<int16_t>(thresholdStep_ + 256);
            thresholdStepF_ = 512.0f / static_cast<float>(d);
        } else {
            // Reversed covers 255 units; for example, n 5 gives an integer step of 63 and a float
            // step of 63.75.
            thresholdStep_ = static_cast<int16_t>(std::max(255 / d, 1));
            rampStart_ = 256;
            thresholdStepF_ = 255.0f / static_cast<float>(d);
        }
        // The first frame already uses one full step rather than 0.
        threshold_ = thresholdStepF_;
    }
    // The backup keeps the picture the cross-fade starts from.
    if (flags & kStepCrossFade) MakeBackup();
}

void CSpriteLayer::StepFrame(uint32_t flags, int32_t i, int32_t n) {
    ILayer* layer = GetLayer();
    if (flags & kStepCrossFade) {
        ILayer* source = LayerOf(crossFadeSource_);
        if (layer != nullptr && source != nullptr) {
            const RECT& r = crossFadeRect_;
            // The source's region is blended over the backup at this frame's opacity.
            layer->BltCrossFade(r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left,
                                r.top, CrossFadeOpacity(i, n), backup_.get());
        }
    }
    if (flags & kStepScroll) {
        ILayer* source = LayerOf(scrollSource_);
        // The source's pixels are overwritten because it serves as the working copy. A sprite that
        // names itself as its source is not scrolled.
        if (layer != nullptr && source != nullptr && scrollSource_ != this) {
            const RECT sr = scrollSource_->GetRect();
            const int32_t w = std::min(RectWidth(), sr.right - sr.left);
            const int32_t h = std::min(RectHeight(), sr.bottom - sr.top);
            if (w > 0 && h > 0) {
                source->BltCopy(0, 0, w, h, layer, 0, 0, 1);
                // Row r takes row r + offset of the copy, wrapping around;
                // offsets of a whole layer height or more wrap as well.
                const int32_t o = (scrollOffset_ % h + h) % h;
                layer->BltCopy(0, 0, w, h - o, source, 0, o, 1);
                layer->BltCopy(0, h - o, w, o, source, 0, 0, 1);
            }
        }
    }
    // The mask runs last, on the picture the cross-fade and scroll left behind.
    if (flags & kStepMask) ApplyMask();
}

int32_t CSpriteLayer::CrossFadeOpacity(int32_t i, int32_t n) const {
    // The product is 64-bit. Example: start 255, end 0, i 3, n 10 gives -765 / 10 = -76 (truncated
    // toward zero), so the opacity is 179.
    const int64_t change = static_cast<int64_t>(crossFadeEnd_ - crossFadeStart_) * i;
    return static_cast<int32_t>((crossFadeStart_ + change / std::max(n, 1)) & 0xFF);
}

void CSpriteLayer::StepEnded(uint32_t flags) {
    ILayer* layer = GetLayer();
    if (flags & kStepMask) {
        // The full saved alpha is put back, since the mask changed only alpha while it ran.
        if (layer != nullptr && layer->GetBits() != nullptr && !savedAlpha_.empty()) {
            layer->Lock();
            const int32_t w = std::min(savedWidth_, layer->GetWidth());
            const int32_t h = std::min(savedHeight_, layer->GetHeight());
            for (int32_t r = 0; r < h; ++r) {
                uint8_t* px = MaskRow(layer, r);
                const uint8_t* saved = savedAlpha_.data() + static_cast<size_t>(r) * savedWidth_;
                for (int32_t x = 0; x < w; ++x) px[4 * x + 3] = saved[x];
            }
            layer->Unlock();
            Invalidate(1, rect_);
        }
        savedAlpha_.clear();
        savedWidth_ = savedHeight_ = 0;
        // After a disappearing mask the sprite ends hidden with its alpha restored, so showing it
        // again shows the whole picture.
        SetVisibleFlag(maskVisibleAtEnd_);
    }
    if (flags & kStepCrossFade) {
        ILayer* source = LayerOf(crossFadeSource_);
        if (layer != nullptr && source != nullptr) {
            const RECT& r = crossFadeRect_;
            // The final picture is exactly the source's region, whatever opacity the last frame
            // used.
            layer->BltCopy(r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left, r.top,
                           1);
        }
        backup_.reset();
    }
}

// ---- the layer face ----

void CSpriteLayer::Create(int32_t width, int32_t height) {
    layer_ = MakeLayer(width, height);
    // The position is kept, and the size follows the new layer.
    rect_ = RECT{rect_.left, rect_.top, rect_.left + width, rect_.top + height};
}

void CSpriteLayer::Destroy() {
    // The layer object stays held, so the forwarders below still reach it after Destroy.
    if (layer_) layer_->Destroy();
}

int32_t CSpriteLayer::GetKind() {
    // Without a layer, the kind asked for at construction is reported.
    return layer_ ? layer_->GetKind() : kind_;
}

ptrdiff_t CSpriteLayer::GetPixelOffset(int32_t x, int32_t y) {
    // This forwarder and those that follow answer 0 or null while no layer is held.
    return layer_ ? layer_->GetPixelOffset(x, y) : 0;
}

ptrdiff_t CSpriteLayer::GetPitch() {
    return layer_ ? layer_->GetPitch() : 0;
}

uint8_t* CSpriteLayer::GetBits() {
    return layer_ ? layer_->GetBits() : nullptr;
}

HDC CSpriteLayer::GetDC() {
    return layer_ ? layer_->GetDC() : nullptr;
}

BITMAPINFOHEADER* CSpriteLayer::GetBitmapInfo() {
    // Without a layer, the base ILayer answer is used.
    return layer_ ? layer_->GetBitmapInfo() : ILayer::GetBitmapInfo();
}

int32_t CSpriteLayer::GetWidth() {
    return layer_ ? layer_->GetWidth() : 0;
}

int32_t CSpriteLayer::GetHeight() {
    return layer_ ? layer_->GetHeight() : 0;
}

int32_t CSpriteLayer::GetStride() {
    return layer_ ? layer_->GetStride() : 0;
}

int32_t CSpriteLayer::Lock() {
    return layer_ ? layer_->Lock() : 0;
}

int32_t CSpriteLayer::Unlock() {
    return layer_ ? layer_->Unlock() : 0;
}

void CSpriteLayer::SetModified(int32_t value) {
    if (layer_) layer_->SetModified(value);
}

int32_t CSpriteLayer::IsModified() {
    return layer_ ? layer_->IsModified() : 0;
}

bool CSpriteLayer::IsOneColour(uint32_t* colour) {
    ILayer* layer = GetLayer();
    return layer != nullptr && layer->IsOneColour(colour);
}

void CSpriteLayer::FillRect(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color,
                            int32_t withAlpha) {
    // FillRect and ClearRect fall back to the base ILayer behaviour when there is no layer.
    if (ILayer* layer = GetLayer()) return layer->FillRect(dx, dy, w, h, color, withAlpha);
    ILayer::FillRect(dx, dy, w, h, color, withAlpha);
}

void CSpriteLayer::ClearRect(int32_t dx, int32_t dy, int32_t w, int32_t h) {
    if (ILayer* layer = GetLayer()) return layer->ClearRect(dx, dy, w, h);
    ILayer::ClearRect(dx, dy, w, h);
}
