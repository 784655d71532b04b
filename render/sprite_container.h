// Two texture sprites with a purpose: the container, whose texture is
// composed from child sprites taken out of the display list, and the fade
// sprite, the document's full-screen overlay for fades and transitions.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "render/texture_layer.h"

class CSpriteContainer : public CSpriteTexture {
public:
    // The texture sprite's Create overloads stay callable beside this one.
    using CSpriteTexture::Create;
    CSpriteContainer();
    ~CSpriteContainer() override;

    // Out of the display list; an owned texture layer is destroyed.
    void Release() override;
    // Without a texture makes one of (right - left) × (bottom - top) (render
    // target as asked) and owns it. Hidden; listed unless the priority is -1.
    virtual int32_t Create(CTextureLayer* texture, float x, float y, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, int32_t priority, int32_t renderTarget);
    // As Create with the given texture (not owned), shown, the rectangle
    // sized by the texture.
    virtual void Attach(CTextureLayer* texture, float x, float y, int32_t left, int32_t top,
                        int32_t right, int32_t bottom, int32_t priority);
    // Composes the modified children into the texture, then draws it.
    void Draw(plat::SpriteBatch& batch) override;
    void ResetDrawState() override;

    // Takes a child out of the display list into the child list (kept sorted
    // by priority, equal priorities in the order of adding). A child of
    // priority -1, or one already held, is not taken.
    void AddChild(CSprite* child);
    // A copy of the child list.
    std::vector<CSprite*> GetChildren();

private:
    std::vector<CSprite*> children_;
};

class CFadeSprite : public CSpriteTexture {
public:
    CFadeSprite();
    ~CFadeSprite() override;

    // Makes the fade layer (a render target of the virtual screen size) and
    // shows it through this sprite: hidden, opacity 255, priority 15, listed.
    // Nothing is set up when the layer cannot be made.
    void Init();
    void Release() override;
    CTextureLayer* GetFadeLayer() { return fadeLayer_.get(); }

private:
    std::unique_ptr<CTextureLayer> fadeLayer_;
    float transitionFactors_[2] = {0.0f, 0.0f};
};
