// Texture layers and the sprites that draw them. A CTextureLayer is a layer
// whose pixels the sprite batch samples as a texture; a CSpriteTexture draws
// such a layer through the batch with a float position, a source rectangle,
// a scale around a scale centre, a rotation around a rotation centre, an
// opacity and a layer depth of priority / 100.
//
// On the CPU renderer the layer's memory copy is the texture's own pixel
// store (rows top-down, texture width × 4 bytes apart): what the layer
// operations write is what the batch reads, so Unlock and Upload find
// nothing left to copy. The words that say when a copy is due (render
// target, uploaded) are kept all the same.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/gpu.h"
#include "platform/sprite_batch.h"
#include "render/sprite_layer.h"

class CTextureLayer : public CSpriteLayer {
public:
    CTextureLayer();
    ~CTextureLayer() override;

    // The texture side for a requested side: on feature levels 9_x the
    // smallest power of two from 2 upwards not below it; everywhere at most
    // the level's largest texture (9_1, 9_2: 2048; 9_3: 4096; 10_x: 8192;
    // else 16384).
    static int32_t MaxTextureSize(uint32_t featureLevel);
    static int32_t TextureSide(uint32_t featureLevel, int32_t requested);

    // Makes the texture (and its memory copy) for a width × height picture
    // on the Direct3D class's device. `pixels`, when given, is a bottom-up
    // picture of the texture's size. Returns the device's result: negative
    // on failure (no device, a side below 1, no memory).
    virtual plat::HResult CreateTexture(int32_t width, int32_t height, int32_t renderTarget,
                                        const void* pixels);
    // Draws into a texture it does not own (the swap chain's back buffer,
    // which the device composes the software layers straight into) instead
    // of one of its own; the texture must outlive the layer or the next call.
    void DrawInto(plat::Texture* texture);
    // A 2-D drawing target over the texture's surface: nothing uses one, so
    // none is made.
    virtual void CreateSurfaceTarget() {}
    // Dynamic textures: copies the memory copy into the texture once per
    // frame (until SetUploaded(0)). Render targets are current already.
    virtual void Upload();
    virtual plat::Texture* GetTexture() { return texture_.get(); }
    // What the sprite batch samples (the texture itself on this renderer).
    virtual const plat::Texture* GetShaderView() { return texture_.get(); }
    virtual void* GetSurfaceTarget() { return nullptr; }
    virtual void SetUploaded(int32_t value) { uploaded_ = value; }
    int32_t IsUploaded() const { return uploaded_; }
    int32_t IsRenderTarget() const { return renderTarget_; }

    // ---- the layer face: the memory copy, rows top-down ----
    void Create(int32_t width, int32_t height) override;
    void Destroy() override;
    int32_t GetKind() override { return kLayerTexture; }
    ptrdiff_t GetPixelOffset(int32_t x, int32_t y) override;
    ptrdiff_t GetPitch() override { return GetStride(); }
    uint8_t* GetBits() override;
    HDC GetDC() override { return nullptr; }
    BITMAPINFOHEADER* GetBitmapInfo() override { return &header_; }
    int32_t GetWidth() override { return textureWidth_; }
    int32_t GetHeight() override { return textureHeight_; }
    int32_t GetStride() override { return textureWidth_ * 4; }
    int32_t Lock() override { return 0; }
    // A render target's texture is brought up to date here.
    int32_t Unlock() override;
    void SetModified(int32_t value) override { ILayer::SetModified(value); }
    int32_t IsModified() override { return ILayer::IsModified(); }

private:
    plat::Texture* Target() { return borrowed_ != nullptr ? borrowed_ : texture_.get(); }

    std::unique_ptr<plat::Texture> texture_;
    plat::Texture* borrowed_ = nullptr;  // DrawInto's texture
    BITMAPINFOHEADER header_;
    int32_t textureWidth_ = 0;
    int32_t textureHeight_ = 0;
    int32_t renderTarget_ = 0;
    int32_t uploaded_ = 0;
};

class CSpriteTexture : public CSpriteLayer {
public:
    CSpriteTexture();
    ~CSpriteTexture() override;

    // Out of the display list; an owned texture layer is deleted.
    void Release() override;
    // p = -1 takes the sprite out of the display list, anything else puts it
    // in; the list is re-sorted; the layer depth becomes p / 100.
    void SetPriority(int32_t p) override;
    // The backup becomes a CDIB copy of the texture layer.
    void MakeBackup() override;

    // The sprite layer's own Create overloads stay callable beside this one.
    using CSpriteLayer::Create;
    // Without a layer makes a texture layer of the source rectangle's size
    // (owned); with one uses it. Opacity 255, hidden, listed unless the
    // priority is -1. Returns 1.
    virtual int32_t Create(CTextureLayer* layer, float x, float y, const RECT& source,
                           int32_t priority, int32_t renderTarget);
    // Uses the layer (not owned), shown, opacity 255; returns y + layer height.
    virtual int32_t SetTexture(CTextureLayer* layer, float x, float y, const RECT& source,
                               int32_t priority);
    // Uses the layer (not owned) whole: source and rectangle (0, 0, w, h).
    virtual void AttachTexture(CTextureLayer* layer);
    // 1: the texture layer is the sprite's, deleted with it.
    void SetTextureOwned(int32_t owner) { owner_ = owner; }
    // Float position; the rectangle moves to the truncated values.
    void SetPositionF(float x, float y) override;
    void SetPositionFloat(float x, float y) { SetPositionF(x, y); }
    void SetPosition(int32_t x, int32_t y) override;
    void SetPositionInt(int32_t x, int32_t y) { SetPositionF(float(x), float(y)); }
    // Draws the texture through the batch (nothing when hidden or at
    // opacity 0).
    virtual void Draw(plat::SpriteBatch& batch);
    // Takes the other sprite's layer (not owned), source rectangle, layer
    // depth and position; lists itself when that depth is above 0.
    virtual void CopyFrom(CSpriteTexture* other);
    virtual void BeginDraw();
    virtual void EndDraw();
    // No frame, no texture, no backup, unit scale, everything else zero.
    virtual void ResetDrawState();

    // With `on`, a cross-fade of this sprite (alone in its step) is blended
    // as it is drawn: the layer keeps the picture it had and no copy of it
    // is made, and each frame shows what a cross-fade into the layer would
    // (the layer's pixels read as the old picture until the fade ends, then
    // as the source's). For a layer of screen size that nothing reads while
    // it fades.
    void SetCrossFadeWhenDrawn(bool on) { fadeWhenDrawn_ = on; }

    // Texture sprites draw through the batch, never into the screen layer.
    void DrawToLayer(ILayer*, const RECT&) override {}
    // The unturned, unscaled picture's pixels at its float position, a pixel
    // wider on every side for the sampling between texels.
    bool GetScreenBounds(RECT* out) override;
    void Invalidate(int32_t flag, const RECT& rect) override;
    int32_t IsLayerModified() override;
    ILayer* GetLayer() override { return textureLayer_; }
    CTextureLayer* GetTextureLayer() { return textureLayer_; }

    virtual void SetRotation(float degrees);
    virtual void SetRotationCenter(float x, float y);
    virtual void SetScaleCenter(float x, float y);
    virtual void SetScale(float x, float y);
    void SetScaleCenterInt(int32_t x, int32_t y) { SetScaleCenter(float(x), float(y)); }
    void SetRotationCenterInt(int32_t x, int32_t y) { SetRotationCenter(float(x), float(y)); }
    plat::Vec2 GetRotationCenter() const { return rotationCenter_; }
    plat::Vec2 GetScale() const { return scale_; }
    plat::Vec2 GetScaleCenter() const { return scaleCenter_; }
    float GetRotation() const { return rotation_; }
    plat::Vec2 GetPositionFloat() const { return position_; }
    const RECT& GetSourceRect() const { return source_; }
    void SetSourceRect(const RECT& source) { source_ = source; }
    // Non-zero: drawn in the second batch with additive blending.
    void SetAdditive(int32_t additive) { additive_ = additive; }
    int32_t GetAdditive() const { return additive_; }
    float GetLayerDepth() const { return depth_; }

    // ---- the layer face: forwarded to the texture layer ----
    int32_t GetKind() override { return kLayerTexture; }
    ptrdiff_t GetPixelOffset(int32_t x, int32_t y) override;
    ptrdiff_t GetPitch() override;
    uint8_t* GetBits() override;
    HDC GetDC() override { return nullptr; }
    BITMAPINFOHEADER* GetBitmapInfo() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    int32_t GetStride() override;
    int32_t Lock() override;
    int32_t Unlock() override;
    void SetModified(int32_t value) override;
    int32_t IsModified() override;

protected:
    // Rotation and scale steps; the sprite-layer effects run as well.
    void BeginRotateStep(const SPRITE_ANIME_STEP& step) override;
    void BeginScaleStep(const SPRITE_ANIME_STEP& step) override;
    void StepStarted(uint32_t flags, int32_t n) override;
    void StepFrame(uint32_t flags, int32_t i, int32_t n) override;
    void StepEnded(uint32_t flags) override;

    // The batch's screen position and origin for the current transform;
    // `rows`, when given, makes the texels.
    void DrawTexture(plat::SpriteBatch& batch, const plat::Texture* texture,
                     const plat::TexelRows* rows = nullptr);
    // Deletes an owned texture layer and forgets the layer.
    void DropTexture();

    CTextureLayer* textureLayer_ = nullptr;
    plat::Vec2 position_;
    RECT source_;
    plat::Vec2 scaleCenter_;
    plat::Vec2 scale_{1.0f, 1.0f};
    plat::Vec2 rotationCenter_;
    float rotation_ = 0.0f;
    int32_t additive_ = 0;
    int32_t owner_ = 0;
    float depth_ = 0.0f;
    int32_t originalWidth_ = 0;
    int32_t originalHeight_ = 0;
    // The running rotation (whole degrees) and scale steps.
    int32_t rotateStart_ = 0, rotateEnd_ = 0;
    plat::Vec2 scaleStart_, scaleEnd_;

private:
    // The texels of a cross-fade blended as it is drawn: the layer's old
    // picture moved toward the source by the opacity inside the area.
    class FadeRows : public plat::TexelRows {
    public:
        void Fill(int y, int x, int n, uint32_t* out) const override;
        ILayer* layer = nullptr;
        ILayer* source = nullptr;
        RECT area{};
        int32_t opacity = 0;
    };
    bool fadeWhenDrawn_ = false;
    bool fadeDrawn_ = false;  // a cross-fade runs blended as drawn
    FadeRows fadeRows_;       // its last frame that changed the picture (opacity 0: none)
};
