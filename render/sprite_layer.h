// A sprite that holds a software layer and is itself usable as a layer, with
// the layer-based step effects: mask transitions, cross-fades from another
// sprite and the wrapped vertical scroll.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "render/dib.h"
#include "render/layer.h"
#include "render/sprite.h"

class CArchiveManager;

class CSpriteLayer : public CSprite, public ILayer {
public:
    // kind: the layer made by Create, kLayerDIB or kLayerDIBDC.
    explicit CSpriteLayer(int32_t kind = kLayerDIB);
    ~CSpriteLayer() override;

    int32_t GetLayerKind() const { return kind_; }
    void SetLayerKind(int32_t kind) { kind_ = kind; }

    // The document's data archive, from which the mask frames "%02u.bin"
    // are read. Not owned; null when there is none.
    static void SetFrameArchive(CArchiveManager* archive);

    // ---- the sprite face ----
    // A new w x h layer of the kind, replacing the held one; rectangle
    // (x, y, x + w, y + h); listed unless the priority is -1. Throws
    // CExecException when the layer cannot be made.
    int32_t Create(int32_t x, int32_t y, int32_t w, int32_t h, int32_t priority) override;
    // Out of the display list; the held layer, the backup and the pending
    // step record are deleted.
    void Release() override;
    void Invalidate(int32_t flag, const RECT& rect) override;
    int32_t IsLayerModified() override;
    // Alpha blend with the opacity over the part of the rectangle inside dst
    // and clip.
    void DrawToLayer(ILayer* dst, const RECT& clip) override;

    // A copy of the held layer, the base of a cross-fade.
    virtual void MakeBackup();
    // Holds the layer (owned from now on) at (x, y) with the priority.
    virtual void AttachLayer(ILayer* layer, int32_t x, int32_t y, int32_t priority);
    // BltAlphaOver with the opacity into dst, limited to clip.
    virtual void DrawTo(ILayer* dst, const RECT& clip);
    // Empties the queue and starts a fresh pending step record, which
    // CommitMaskRecord appends to the queue.
    virtual void CreateMaskRecord();
    virtual void CommitMaskRecord();
    virtual SPRITE_ANIME_STEP* GetMaskRecord() { return pending_.get(); }
    virtual ILayer* GetLayer() { return layer_.get(); }
    // Reads mask frame n unless it is the one loaded.
    virtual void LoadFrame(int32_t n);
    // One frame of the mask transition.
    virtual void ApplyMask();

    int32_t GetCurrentFrame() const { return currentFrame_; }
    const std::vector<uint8_t>& GetFrameBuffer() const { return frameBuffer_; }
    ILayer* GetBackup() { return backup_.get(); }

    // ---- the layer face: forwarded to the held layer ----
    void Create(int32_t width, int32_t height) override;
    void Destroy() override;
    int32_t GetKind() override;
    ptrdiff_t GetPixelOffset(int32_t x, int32_t y) override;
    ptrdiff_t GetPitch() override;
    uint8_t* GetBits() override;
    HDC GetDC() override;
    BITMAPINFOHEADER* GetBitmapInfo() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    int32_t GetStride() override;
    int32_t Lock() override;
    int32_t Unlock() override;
    void SetModified(int32_t value) override;
    int32_t IsModified() override;
    // Through the held layer (GetLayer), which may keep a whole fill of one
    // colour without pixels; a sprite that holds none (a texture layer, which
    // is its own pixels) fills itself.
    bool IsOneColour(uint32_t* colour) override;
    void FillRect(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color,
                  int32_t withAlpha) override;
    void ClearRect(int32_t dx, int32_t dy, int32_t w, int32_t h) override;

protected:
    // The base of a cross-fade (MakeBackup), and the mask frame loaded.
    std::unique_ptr<CDIB> backup_;
    int32_t currentFrame_ = -1;

    void BeginScrollStep(const SPRITE_ANIME_STEP& step) override;
    void BeginMaskStep(const SPRITE_ANIME_STEP& step) override;
    void BeginCrossFadeStep(const SPRITE_ANIME_STEP& step) override;
    void StepReversed(uint32_t flags) override;
    void StepStarted(uint32_t flags, int32_t n) override;
    void StepFrame(uint32_t flags, int32_t i, int32_t n) override;
    void StepEnded(uint32_t flags) override;
    // The opacity of frame i of n of the cross-fade.
    int32_t CrossFadeOpacity(int32_t i, int32_t n) const;

    // Cross-fade.
    CSprite* crossFadeSource_ = nullptr;
    uint8_t crossFadeStart_ = 0;
    uint8_t crossFadeEnd_ = 0;
    RECT crossFadeRect_;

private:
    // The layer's rows as the mask sees them: row r of a frame covers the
    // layer's r-th row in memory (the bottom row of a bottom-up layer, the
    // top row of a texture).
    static uint8_t* MaskRow(ILayer* layer, int32_t r);
    // A new layer of the kind; throws CExecException when it cannot be made.
    std::unique_ptr<ILayer> MakeLayer(int32_t w, int32_t h);
    int32_t RectWidth() const { return rect_.right - rect_.left; }
    int32_t RectHeight() const { return rect_.bottom - rect_.top; }

    // Mask transition.
    std::vector<uint8_t> frameBuffer_;  // maskWidth_ bytes a row
    int32_t maskWidth_ = 0;             // the original screen size
    int32_t maskHeight_ = 0;
    int32_t maskVisibleAtEnd_ = 0;
    int32_t maskDirection_ = 0;
    float threshold_ = 0;
    int16_t thresholdStep_ = 0;
    int16_t rampStart_ = 0;
    float thresholdStepF_ = 0;
    std::vector<uint8_t> savedAlpha_;  // savedWidth_ bytes a row, in mask row order
    int32_t savedWidth_ = 0;
    int32_t savedHeight_ = 0;
    // Scroll.
    CSprite* scrollSource_ = nullptr;
    int32_t scrollOffset_ = 0;

    std::unique_ptr<ILayer> layer_;
    std::unique_ptr<SPRITE_ANIME_STEP> pending_;
    int32_t kind_;
};
