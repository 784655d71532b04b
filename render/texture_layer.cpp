/*
 * Wraps a device texture as a layer whose memory copy is the texture's pixel store, and draws such
 * a layer as a sprite through the sprite batch. A CTextureLayer either owns a texture made by
 * CreateTexture or borrows one through DrawInto; its layer methods read and write Target()'s
 * pixels. A CSpriteTexture picks its layer through Create, SetTexture, AttachTexture or CopyFrom,
 * and Draw uploads that layer before handing it to the batch with the current transform. Rotation,
 * scale and draw-time cross-fade steps run through StepStarted, StepFrame and StepEnded in that
 * order. A cross-fade drawn this way shares fadeRows_ and fadeDrawn_ between StepStarted,
 * StepFrame, Draw and StepEnded.
 */
#include "render/texture_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/config.h"
#include "render/blend_rows.h"
#include "render/direct3d.h"
#include "render/sprite_manager.h"

// ---- CTextureLayer ------------------------------------------------------------

CTextureLayer::CTextureLayer() : CSpriteLayer(kLayerTexture) {}

CTextureLayer::~CTextureLayer() = default;

// Any level not listed, including values unknown here, gets 16384.
int32_t CTextureLayer::MaxTextureSize(uint32_t featureLevel) {
    switch (featureLevel) {
        case plat::kFeatureLevel9_1:
        case plat::kFeatureLevel9_2:
            return 2048;
        case plat::kFeatureLevel9_3:
            return 4096;
        case plat::kFeatureLevel10_0:
        case plat::kFeatureLevel10_1:
            return 8192;
        default:
            return 16384;
    }
}

int32_t CTextureLayer::TextureSide(uint32_t featureLevel, int32_t requested) {
    const int32_t most = MaxTextureSize(featureLevel);
    const bool level9 = featureLevel == plat::kFeatureLevel9_1 ||
                        featureLevel == plat::kFeatureLevel9_2 ||
                        featureLevel == plat::kFeatureLevel9_3;
    if (!level9) return std::min(requested, most);
    // Example: on 9_3 a request of 600 doubles 2, 4, … 512, 1024 and gives 1024; a request of 5000
    // stops at 4096, the level's largest. Off level 9 a request passes through unchanged when it
    // is not above the largest.
    int32_t side = 2;
    while (side < requested && side < most) side *= 2;
    return std::min(side, most);
}

plat::HResult CTextureLayer::CreateTexture(int32_t width, int32_t height, int32_t renderTarget,
                                           const void* pixels) {
    // Recorded before any check, so Create reuses this flag even when this call fails.
    renderTarget_ = renderTarget;
    CDirect3DClass* d3d = FindDirect3DClass();
    plat::Device* device = d3d != nullptr ? d3d->GetDevice() : nullptr;
    if (device == nullptr) return plat::kErrInvalidCall;
    const uint32_t level = device->FeatureLevel();

    // The header describes the requested size, not the texture side, and is filled even when the
    // call then fails: 600 × 400 gives biSizeImage 960000 while a 9_x texture would be 1024 × 512.
    header_ = BITMAPINFOHEADER{};
    header_.biWidth = width;
    header_.biHeight = height;
    header_.biSizeImage = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4u;
    if (width < 1 || height < 1) return plat::kErrInvalidArg;
    const int32_t tw = TextureSide(level, width);
    const int32_t th = TextureSide(level, height);

    // The initial picture arrives bottom-up; the texture is top-down, so it
    // is handed over from its last row with a negative pitch.
    const void* initial = nullptr;
    int32_t pitch = 0;
    if (pixels != nullptr) {
        // The start pointer is the texture-sized picture's last row, so `pixels` must hold tw × th
        // pixels. Example: tw 4, th 2 starts 16 bytes in with pitch -16.
        pitch = -tw * 4;
        initial = static_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(th - 1) * tw * 4;
    }
    std::unique_ptr<plat::Texture> texture;
    const plat::HResult hr = device->CreateTexture(
        tw, th, renderTarget ? plat::TextureUsage::RenderTarget : plat::TextureUsage::Dynamic,
        initial, pitch, &texture);
    if (plat::Failed(hr)) return hr;
    // Only a successful creation replaces the old texture. Clearing borrowed_ makes Target() the
    // new own texture, and uploaded_ 0 makes the next Upload copy again.
    texture_ = std::move(texture);
    borrowed_ = nullptr;
    textureWidth_ = tw;
    textureHeight_ = th;
    uploaded_ = 0;
    RecordSize(tw, th);
    return hr;
}

void CTextureLayer::DrawInto(plat::Texture* texture) {
    // The owned texture is dropped. renderTarget_ 1 makes Upload skip the borrowed one, and a null
    // texture leaves a 0 × 0 layer.
    texture_.reset();
    borrowed_ = texture;
    renderTarget_ = 1;
    uploaded_ = 0;
    textureWidth_ = texture != nullptr ? texture->Width() : 0;
    textureHeight_ = texture != nullptr ? texture->Height() : 0;
    header_ = BITMAPINFOHEADER{};
    header_.biWidth = textureWidth_;
    header_.biHeight = textureHeight_;
    header_.biSizeImage =
        static_cast<uint32_t>(textureWidth_) * static_cast<uint32_t>(textureHeight_) * 4u;
    RecordSize(textureWidth_, textureHeight_);
}

void CTextureLayer::Upload() {
    // A borrowed texture is never uploaded, since texture_ is empty then.
    if (renderTarget_ || uploaded_ || !texture_) return;
    plat::MappedTexture mapped;
    // On a failed Map, uploaded_ stays 0, so the next call tries again.
    if (plat::Failed(texture_->Map(&mapped))) return;
    const uint8_t* bits = GetBits();
    // The memory copy is normally the texture's own store: nothing to move.
    if (mapped.data != bits) {
        // Only width × 4 bytes per row are copied, because the mapped row pitch may be wider than
        // the layer's stride.
        const size_t row = static_cast<size_t>(textureWidth_) * 4;
        for (int32_t y = 0; y < textureHeight_; ++y)
            std::memcpy(mapped.data + static_cast<ptrdiff_t>(y) * mapped.rowPitch,
                        bits + static_cast<ptrdiff_t>(y) * GetStride(), row);
    }
    texture_->Unmap();
    uploaded_ = 1;
}

void CTextureLayer::Create(int32_t width, int32_t height) {
    // The result is dropped. After DrawInto this makes a render-target texture, because
    // renderTarget_ is still 1.
    CreateTexture(width, height, renderTarget_, nullptr);
}

void CTextureLayer::Destroy() {
    // The header and the render-target flag are kept for a later Create.
    texture_.reset();
    borrowed_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
}

ptrdiff_t CTextureLayer::GetPixelOffset(int32_t x, int32_t y) {
    // Example: width 100 gives stride 400, so (3, 2) lies at 2 × 400 + 12 = 812.
    return static_cast<ptrdiff_t>(y) * GetStride() + 4 * static_cast<ptrdiff_t>(x);
}

uint8_t* CTextureLayer::GetBits() {
    // A borrowed texture takes precedence over an owned one. With neither, the bits are null.
    plat::Texture* texture = Target();
    return texture != nullptr ? reinterpret_cast<uint8_t*>(texture->Pixels()) : nullptr;
}

int32_t CTextureLayer::Unlock() {
    // The texture and the memory copy share their pixels; a copy would only
    // be needed if they did not.
    if (renderTarget_ && texture_ && GetBits() != reinterpret_cast<uint8_t*>(texture_->Pixels()))
        texture_->Update(GetBits(), GetStride());
    return 0;
}

// ---- CSpriteTexture -----------------------------------------------------------

CSpriteTexture::CSpriteTexture() : CSpriteLayer(kLayerTexture) {
    const auto size = GetScreenOriginalSize(false);
    originalWidth_ = size.first;
    originalHeight_ = size.second;
}

CSpriteTexture::~CSpriteTexture() {
    // The class's own Release leaves the display list, drops the texture and releases the base.
    CSpriteTexture::Release();
}

void CSpriteTexture::DropTexture() {
    // Clearing the fade state here keeps a FadeRows that points into the old layer from being
    // drawn with the next one.
    fadeDrawn_ = false;
    fadeRows_.opacity = 0;
    // Only owner_ 1 deletes; a layer handed in by the caller is only forgotten.
    if (owner_ == 1) delete textureLayer_;
    owner_ = 0;
    textureLayer_ = nullptr;
}

void CSpriteTexture::Release() {
    ::UpdateDisplayList(1, this);
    DropTexture();
    CSpriteLayer::Release();
}

void CSpriteTexture::SetPriority(int32_t p) {
    priority_ = p;
    ::UpdateDisplayList(p == -1 ? 1 : 0, this);
    ::UpdateDisplayList(2, this);
    // Example: priority 250 gives depth 2.5.
    depth_ = static_cast<float>(p) / 100.0f;
}

void CSpriteTexture::MakeBackup() {
    // The backup is built in full before it replaces the old one. Without a layer it is 0 × 0 and
    // nothing is copied.
    auto backup = std::make_unique<CDIB>();
    const int32_t w = GetWidth(), h = GetHeight();
    backup->Create(w, h);
    if (textureLayer_ != nullptr) backup->BltCopy(0, 0, w, h, textureLayer_, 0, 0, 1);
    backup_ = std::move(backup);
}

int32_t CSpriteTexture::Create(CTextureLayer* layer, float x, float y, const RECT& source,
                               int32_t priority, int32_t renderTarget) {
    DropTexture();
    // The made layer's CreateTexture result is ignored, and Create still returns 1.
    if (layer == nullptr) {
        auto made = std::make_unique<CTextureLayer>();
        made->CreateTexture(source.right - source.left, source.bottom - source.top, renderTarget,
                            nullptr);
        textureLayer_ = made.release();
        owner_ = 1;
    } else {
        textureLayer_ = layer;
        owner_ = 0;
    }
    opacity_ = 255.0f;
    source_ = source;
    visible_ = 0;
    position_ = {x, y};
    depth_ = static_cast<float>(priority) / 100.0f;
    priority_ = priority;
    const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
    // Example: source {10, 20, 110, 70} at (5.7, 3.2) makes a 100 × 50 layer and the rectangle {5,
    // 3, 105, 53}.
    rect_ = RECT{ix, iy, ix + (source.right - source.left), iy + (source.bottom - source.top)};
    if (priority != -1) ::UpdateDisplayList(0, this);
    return 1;
}

int32_t CSpriteTexture::SetTexture(CTextureLayer* layer, float x, float y, const RECT& source,
                                   int32_t priority) {
    // Unlike Create, this leaves the display list alone. DropTexture has set owner_ to 0.
    DropTexture();
    textureLayer_ = layer;
    position_ = {x, y};
    source_ = source;
    opacity_ = 255.0f;
    visible_ = 1;
    depth_ = static_cast<float>(priority) / 100.0f;
    priority_ = priority;
    const int32_t w = layer != nullptr ? layer->GetWidth() : 0;
    const int32_t h = layer != nullptr ? layer->GetHeight() : 0;
    const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
    // The rectangle takes the layer's size, not the source rectangle's. Example: y 10.9 and height
    // 50 return 60.
    rect_ = RECT{ix, iy, ix + w, iy + h};
    return iy + h;
}

void CSpriteTexture::AttachTexture(CTextureLayer* layer) {
    // Position, opacity, visibility and depth are kept. The rectangle is put at the origin
    // whatever position_ holds.
    DropTexture();
    textureLayer_ = layer;
    const int32_t w = layer != nullptr ? layer->GetWidth() : 0;
    const int32_t h = layer != nullptr ? layer->GetHeight() : 0;
    source_ = RECT{0, 0, w, h};
    rect_ = RECT{0, 0, w, h};
}

void CSpriteTexture::SetPositionF(float x, float y) {
    position_ = {x, y};
    // The size is kept from the old rectangle. Truncation is toward zero, so x -0.5 gives 0.
    const int32_t w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
    const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
    rect_ = RECT{ix, iy, ix + w, iy + h};
}

void CSpriteTexture::SetPosition(int32_t x, int32_t y) {
    SetPositionF(static_cast<float>(x), static_cast<float>(y));
}

bool CSpriteTexture::GetScreenBounds(RECT* out) {
    // Any rotation or scale makes the bounds unknown, so the caller gets false.
    if (rotation_ != 0.0f || scale_.x != 1.0f || scale_.y != 1.0f) return false;
    // Unscaled, the picture's top-left corner lies at the position less the
    // batch's origin (the rotation centre).
    const double left = static_cast<double>(position_.x) - rotationCenter_.x;
    const double top = static_cast<double>(position_.y) - rotationCenter_.y;
    const double w = static_cast<double>(source_.right) - source_.left;
    const double h = static_cast<double>(source_.bottom) - source_.top;
    // The limit keeps the integer conversions in range. A NaN fails every comparison and also
    // returns false.
    constexpr double kLimit = 1e9;
    if (!(std::fabs(left) < kLimit && std::fabs(top) < kLimit && std::fabs(w) < kLimit &&
          std::fabs(h) < kLimit))
        return false;
    *out =
        RECT{static_cast<int32_t>(std::floor(left)) - 1, static_cast<int32_t>(std::floor(top)) - 1,
             static_cast<int32_t>(std::ceil(left + std::max(w, 0.0))) + 1,
             static_cast<int32_t>(std::ceil(top + std::max(h, 0.0))) + 1};
    return true;
}

void CSpriteTexture::DrawTexture(plat::SpriteBatch& batch, const plat::Texture* texture,
                                 const plat::TexelRows* rows) {
    // The opacity is the tint's alpha (opacity / 255 of full).
    const uint32_t a = static_cast<uint32_t>(std::clamp(std::lround(opacity_), 0L, 255L));
    const uint32_t tint = (a << 24) | 0x00FFFFFFu;
    // Scaling happens around the scale centre; the batch scales around its
    // origin, the rotation centre, so the position makes up the difference.
    const plat::Vec2 screen{position_.x - scaleCenter_.x * (scale_.x - 1.0f),
                            position_.y - scaleCenter_.y * (scale_.y - 1.0f)};
    const plat::PixelRect source{source_.left, source_.top, source_.right, source_.bottom};
    batch.Draw(texture, screen, &source, tint, rotation_, rotationCenter_, scale_, depth_, rows);
}

void CSpriteTexture::Draw(plat::SpriteBatch& batch) {
    // `!(opacity_ > 0)` also skips a NaN opacity. The upload comes first, so the batch reads the
    // current pixels.
    if (visible_ == 0 || !(opacity_ > 0.0f) || textureLayer_ == nullptr) return;
    textureLayer_->Upload();
    if (const plat::Texture* texture = textureLayer_->GetShaderView())
        DrawTexture(batch, texture, fadeDrawn_ && fadeRows_.opacity > 0 ? &fadeRows_ : nullptr);
}

void CSpriteTexture::FadeRows::Fill(int y, int x, int n, uint32_t* out) const {
    // The layer's own row is always copied first; only the part inside the area is then replaced.
    std::memcpy(out, layer->GetPixelPtr(x, y), static_cast<size_t>(n) * 4);
    if (y < area.top || y >= area.bottom) return;
    // Example: x 0, n 100 and area columns 20 to 50 blend 30 pixels starting at out + 20.
    const int from = std::max(x, area.left), to = std::min(x + n, area.right);
    if (from >= to) return;
    auto* d = reinterpret_cast<uint8_t*>(out + (from - x));
    const uint8_t* s = source->GetPixelPtr(from, y);
    if (opacity >= 255) {
        std::memcpy(d, s, static_cast<size_t>(to - from) * 4);
    } else {
        // Blends in place: the layer's pixels already in `out` are moved toward the source by
        // `opacity`.
        blend::CrossFadeRow(d, s, d, to - from, opacity);
    }
}

void CSpriteTexture::CopyFrom(CSpriteTexture* other) {
    if (other == nullptr) return;
    DropTexture();
    // Ownership, opacity, visibility, rotation and scale are not taken, and the other's layer is
    // never owned here.
    textureLayer_ = other->textureLayer_;
    source_ = other->source_;
    depth_ = other->depth_;
    // The other's truncated rectangle corner is used, not its float position. The size stays this
    // sprite's own rectangle size.
    SetPosition(other->rect_.left, other->rect_.top);
    // A depth of 0 or below, such as priority 0, leaves the sprite unlisted.
    if (depth_ > 0.0f) ::UpdateDisplayList(0, this);
}

void CSpriteTexture::BeginDraw() {
    if (textureLayer_ != nullptr) textureLayer_->Upload();
}

void CSpriteTexture::EndDraw() {
    // Clearing the flag after each frame lets the next frame's Upload copy again. BeginDraw and
    // EndDraw are meant as a pair per frame.
    if (textureLayer_ != nullptr) textureLayer_->SetUploaded(0);
}

void CSpriteTexture::ResetDrawState() {
    // Opacity, visibility, the source rectangle and depth are left as they are.
    currentFrame_ = -1;
    DropTexture();
    backup_.reset();
    scale_ = {1.0f, 1.0f};
    scaleCenter_ = {};
    rotationCenter_ = {};
    position_ = {};
    rotation_ = 0.0f;
    const auto size = GetScreenOriginalSize(false);
    originalWidth_ = size.first;
    originalHeight_ = size.second;
}

void CSpriteTexture::Invalidate(int32_t flag, const RECT& rect) {
    if (ILayer* layer = GetLayer()) layer->SetModified(flag);
    if (flag == 1) {
        // Flag 1 grows the dirty rectangle and 0 empties it; any other value is only passed to the
        // layer.
        dirty_ = UnionRects(dirty_, rect);
    } else if (flag == 0) {
        dirty_ = RECT{};
    }
}

int32_t CSpriteTexture::IsLayerModified() {
    ILayer* layer = GetLayer();
    return layer != nullptr ? layer->IsModified() : 0;
}

void CSpriteTexture::SetRotation(float degrees) {
    // The factor is about π / 180, so 90 degrees is stored as about 1.5708 radians.
    rotation_ = degrees * 0.017453289f;
}

void CSpriteTexture::SetRotationCenter(float x, float y) {
    rotationCenter_ = {x, y};
}

void CSpriteTexture::SetScaleCenter(float x, float y) {
    scaleCenter_ = {x, y};
}

void CSpriteTexture::SetScale(float x, float y) {
    scale_ = {x, y};
}

// ---- rotation and scale steps ----------------------------------------------------

void CSpriteTexture::BeginRotateStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepRotate;
    rotateStart_ = step.rotateStart;
    rotateEnd_ = step.rotateEnd;
    SetRotationCenter(step.rotateCenterX, step.rotateCenterY);
    // Rotation takes its start value at once, while scale waits for StepStarted.
    SetRotation(static_cast<float>(rotateStart_));
}

void CSpriteTexture::BeginScaleStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepScale;
    scaleStart_ = {step.scaleStartX, step.scaleStartY};
    scaleEnd_ = {step.scaleEndX, step.scaleEndY};
    SetScaleCenter(step.scaleCenterX, step.scaleCenterY);
}

void CSpriteTexture::StepStarted(uint32_t flags, int32_t n) {
    if (flags & kStepRotate) SetRotation(static_cast<float>(rotateStart_));
    if (flags & kStepScale) SetScale(scaleStart_.x, scaleStart_.y);
    ILayer* layer = GetLayer();
    auto* source = dynamic_cast<ILayer*>(crossFadeSource_);
    // The draw-time fade is used only when enabled, when the step has no scroll or mask with it,
    // and when both pictures have bits.
    if (fadeWhenDrawn_ && (flags & kStepCrossFade) && !(flags & (kStepScroll | kStepMask)) &&
        layer != nullptr && source != nullptr && layer->GetBits() != nullptr &&
        source->GetBits() != nullptr) {
        // Where a cross-fade into the layer would write: the rectangle on
        // both pictures.
        const RECT& r = crossFadeRect_;
        fadeRows_.layer = layer;
        fadeRows_.source = source;
        // Example: rect {-10, 0, 900, 600} with an 800 × 600 layer and a 640 × 480 source gives
        // {0, 0, 640, 480}.
        fadeRows_.area = RECT{std::max(r.left, 0), std::max(r.top, 0),
                              std::min({r.right, layer->GetWidth(), source->GetWidth()}),
                              std::min({r.bottom, layer->GetHeight(), source->GetHeight()})};
        fadeRows_.opacity = 0;
        fadeDrawn_ = true;
        // With the flag removed, the base never runs its own cross-fade into the layer's pixels.
        flags &= ~kStepCrossFade;
    }
    CSpriteLayer::StepStarted(flags, n);
}

void CSpriteTexture::StepFrame(uint32_t flags, int32_t i, int32_t n) {
    // n of 0 counts as 1 frame, so the divisions below stay defined.
    const int32_t frames = std::max(n, 1);
    if (flags & kStepRotate)
        SetRotation(static_cast<float>(rotateStart_) +
                    static_cast<float>((rotateEnd_ - rotateStart_) * i) /
                        static_cast<float>(frames));
    if (flags & kStepScale) {
        const float fi = static_cast<float>(i), fn = static_cast<float>(frames);
        SetScale(scaleStart_.x + (scaleEnd_.x - scaleStart_.x) * fi / fn,
                 scaleStart_.y + (scaleEnd_.y - scaleStart_.y) * fi / fn);
    }
    if (fadeDrawn_ && (flags & kStepCrossFade)) {
        // A frame of opacity 0 leaves the picture as the last one left it.
        const int32_t opacity = CrossFadeOpacity(i, n);
        const RECT& r = fadeRows_.area;
        if (opacity > 0 && r.right > r.left && r.bottom > r.top) {
            fadeRows_.opacity = opacity;
            // Marking the layer modified gets the frame redrawn with the new opacity.
            fadeRows_.layer->SetModified(1);
        }
        flags &= ~kStepCrossFade;
    }
    CSpriteLayer::StepFrame(flags, i, n);
}

void CSpriteTexture::StepEnded(uint32_t flags) {
    if (flags & kStepRotate) SetRotation(static_cast<float>(rotateEnd_));
    if (flags & kStepScale) SetScale(scaleEnd_.x, scaleEnd_.y);
    // The source is copied in whole, as at the end of any cross-fade.
    if (flags & kStepCrossFade) {
        // kStepCrossFade stays in flags here, unlike in StepStarted and StepFrame, so the base's
        // end of the cross-fade still runs.
        fadeDrawn_ = false;
        fadeRows_.opacity = 0;
    }
    CSpriteLayer::StepEnded(flags);
}

// ---- the layer face -------------------------------------------------------------

ptrdiff_t CSpriteTexture::GetPixelOffset(int32_t x, int32_t y) {
    // Each forwarding method gives 0 or null without a layer; GetBitmapInfo falls back to ILayer's
    // header.
    return textureLayer_ ? textureLayer_->GetPixelOffset(x, y) : 0;
}

ptrdiff_t CSpriteTexture::GetPitch() {
    return textureLayer_ ? textureLayer_->GetPitch() : 0;
}

uint8_t* CSpriteTexture::GetBits() {
    return textureLayer_ ? textureLayer_->GetBits() : nullptr;
}

BITMAPINFOHEADER* CSpriteTexture::GetBitmapInfo() {
    return textureLayer_ ? textureLayer_->GetBitmapInfo() : ILayer::GetBitmapInfo();
}

int32_t CSpriteTexture::GetWidth() {
    return textureLayer_ ? textureLayer_->GetWidth() : 0;
}

int32_t CSpriteTexture::GetHeight() {
    return textureLayer_ ? textureLayer_->GetHeight() : 0;
}

int32_t CSpriteTexture::GetStride() {
    return textureLayer_ ? textureLayer_->GetStride() : 0;
}

int32_t CSpriteTexture::Lock() {
    return textureLayer_ ? textureLayer_->Lock() : 0;
}

int32_t CSpriteTexture::Unlock() {
    return textureLayer_ ? textureLayer_->Unlock() : 0;
}

void CSpriteTexture::SetModified(int32_t value) {
    if (textureLayer_) textureLayer_->SetModified(value);
}

int32_t CSpriteTexture::IsModified() {
    return textureLayer_ ? textureLayer_->IsModified() : 0;
}
