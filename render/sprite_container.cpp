/*
 * Implements two texture sprites. The container composes the pixels of its child sprites into its
 * own texture layer before drawing that texture. The fade sprite is a full-screen texture sprite
 * drawn from a render-target layer it owns. AddChild moves a sprite from the display list into the
 * child list. Holding DisplayListLock, Draw recomposes only the union of the modified children's
 * rectangles, then uploads and draws the texture. The child list and its order are guarded by
 * DisplayListLock.
 */
#include "render/sprite_container.h"

#include <algorithm>

#include "core/config.h"
#include "render/sprite_manager.h"

// ---- CSpriteContainer -------------------------------------------------------------

CSpriteContainer::CSpriteContainer() = default;

CSpriteContainer::~CSpriteContainer() {
    CSpriteContainer::Release();
}

void CSpriteContainer::Release() {
    CSpriteTexture::Release();
}

int32_t CSpriteContainer::Create(CTextureLayer* texture, float x, float y, int32_t left,
                                 int32_t top, int32_t right, int32_t bottom, int32_t priority,
                                 int32_t renderTarget) {
    scale_ = {1.0f, 1.0f};
    return CSpriteTexture::Create(texture, x, y, RECT{left, top, right, bottom}, priority,
                                  renderTarget);
}

void CSpriteContainer::Attach(CTextureLayer* texture, float x, float y, int32_t left, int32_t top,
                              int32_t right, int32_t bottom, int32_t priority) {
    // Render target 0 is used, and the texture remains the caller's.
    CSpriteTexture::Create(texture, x, y, RECT{left, top, right, bottom}, priority, 0);
    scale_ = {1.0f, 1.0f};
    visible_ = 1;
    const int32_t w = texture != nullptr ? texture->GetWidth() : 0;
    const int32_t h = texture != nullptr ? texture->GetHeight() : 0;
    // The position comes from the base Create and the size from the texture. A null texture leaves
    // a 0 by 0 rectangle.
    rect_ = RECT{rect_.left, rect_.top, rect_.left + w, rect_.top + h};
}

void CSpriteContainer::ResetDrawState() {
    CSpriteTexture::ResetDrawState();
    priority_ = -1;
    depth_ = 0.0f;
}

void CSpriteContainer::AddChild(CSprite* child) {
    if (child == nullptr || child->GetPriority() == -1) return;
    {
        CLockGuard guard(DisplayListLock);
        if (std::find(children_.begin(), children_.end(), child) != children_.end()) return;
    }
    // Out of the display list before the child list is locked again: the
    // draw pass holds the manager's lock while it takes this one.
    ::UpdateDisplayList(1, child);
    CLockGuard guard(DisplayListLock);
    // The list is checked again because another thread may have added the same child while the
    // lock was released.
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) return;
    children_.push_back(child);
    // stable_sort keeps equal priorities in the order of adding. For example, children of priority
    // 5, 2 and 5, added in that order, draw as 2, the first 5, then the second 5.
    std::stable_sort(children_.begin(), children_.end(),
                     [](CSprite* a, CSprite* b) { return a->GetPriority() < b->GetPriority(); });
}

std::vector<CSprite*> CSpriteContainer::GetChildren() {
    CLockGuard guard(DisplayListLock);
    return children_;
}

void CSpriteContainer::Draw(plat::SpriteBatch& batch) {
    if (visible_ == 0 || !(opacity_ > 0.0f) || textureLayer_ == nullptr) return;
    {
        CLockGuard guard(DisplayListLock);
        RECT region;
        for (CSprite* child : children_)
            if (child->IsLayerModified()) region = UnionRects(region, child->GetDrawRect());
        if (!IsRectEmpty(region)) {
            // The region is cut to the texture, so a child lying partly outside it is cleared and
            // drawn only inside.
            const RECT clip = IntersectRects(
                region, RECT{0, 0, textureLayer_->GetWidth(), textureLayer_->GetHeight()});
            if (!IsRectEmpty(clip)) {
                // The region is composed afresh: cleared first, then every
                // child laid over it in order, so that drawing it again gives
                // the same picture.
                textureLayer_->ClearRect(clip.left, clip.top, clip.right - clip.left,
                                         clip.bottom - clip.top);
                for (CSprite* child : children_) {
                    // Only CSpriteLayer children have pixels drawn. Invalidate(0) is still called
                    // on every child, so the next Draw passes over each child until it changes
                    // again.
                    auto* layer = dynamic_cast<CSpriteLayer*>(child);
                    if (layer != nullptr) layer->DrawTo(textureLayer_, clip);
                    child->Invalidate(0, RECT{});
                }
            }
        }
    }
    // The texture is uploaded on each Draw that gets this far, even when no child changed.
    textureLayer_->Upload();
    // The texture is drawn only when the layer offers a shader view.
    if (const plat::Texture* texture = textureLayer_->GetShaderView()) DrawTexture(batch, texture);
}

// ---- CFadeSprite -------------------------------------------------------------------

CFadeSprite::CFadeSprite() = default;

CFadeSprite::~CFadeSprite() {
    CFadeSprite::Release();
}

void CFadeSprite::Release() {
    CSpriteTexture::Release();
    // The owned layer is freed only after the base Release has run.
    fadeLayer_.reset();
}

void CFadeSprite::Init() {
    const auto size = GetScreenOriginalSize(false);
    auto layer = std::make_unique<CTextureLayer>();
    // On failure the sprite keeps whatever texture and state it had before.
    if (plat::Failed(layer->CreateTexture(size.first, size.second, 1, nullptr))) return;
    fadeLayer_ = std::move(layer);
    // Any texture held before is dropped before textureLayer_ is pointed at the owned layer.
    DropTexture();
    textureLayer_ = fadeLayer_.get();
    source_ = RECT{0, 0, size.first, size.second};
    position_ = {0.0f, 0.0f};
    transitionFactors_[0] = 0.15f;
    transitionFactors_[1] = 1.0f;
    opacity_ = 255.0f;
    visible_ = 0;
    rect_ = RECT{0, 0, size.first, size.second};
    // The sprite is listed last, once every field the draw pass reads has been set.
    priority_ = 15;
    depth_ = 0.15f;
    ::UpdateDisplayList(0, this);
}
