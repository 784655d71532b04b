#include "render/draw_pass.h"

#include <algorithm>
#include <vector>

#include "render/sprite_manager.h"
#include "render/texture_layer.h"

namespace {

bool Drawable(CSpriteTexture* sprite) {
    return sprite->IsVisible() != 0 && sprite->GetKind() == kLayerTexture;
}

// The frame being composed, as a layer: the software sprites above a texture
// sprite are composed straight into it at their place in the order.
class CFrameLayer : public ILayer {
public:
    explicit CFrameLayer(plat::Texture& frame) : frame_(frame) {}
    void Create(int32_t, int32_t) override {}
    void Destroy() override {}
    int32_t GetKind() override { return kLayerTexture; }
    ptrdiff_t GetPixelOffset(int32_t x, int32_t y) override {
        return static_cast<ptrdiff_t>(y) * GetStride() + 4 * static_cast<ptrdiff_t>(x);
    }
    ptrdiff_t GetPitch() override { return GetStride(); }
    uint8_t* GetBits() override { return reinterpret_cast<uint8_t*>(frame_.Pixels()); }
    int32_t GetWidth() override { return frame_.Width(); }
    int32_t GetHeight() override { return frame_.Height(); }
    int32_t GetStride() override { return frame_.RowPitch(); }

private:
    plat::Texture& frame_;
};

// What the pass does with one entry of the list.
enum class Role { Software, Screen, Texture, Additive, None };

Role RoleOf(CSprite* sprite, ILayer* screenLayer) {
    auto* texture = dynamic_cast<CSpriteTexture*>(sprite);
    if (texture == nullptr) return IsSoftwareSprite(sprite) ? Role::Software : Role::None;
    // Additive sprites are set aside whether or not they show now.
    if (texture->GetAdditive() != 0) return Role::Additive;
    if (!Drawable(texture)) return Role::None;
    if (screenLayer != nullptr && texture->GetTextureLayer() == screenLayer) return Role::Screen;
    return Role::Texture;
}

}  // namespace

void DrawDisplayList(CSpriteManager& manager, ILayer* screenLayer, ILayer* bottom,
                     uint32_t fillColour, plat::SpriteBatch& batch, plat::Texture* target,
                     const plat::SamplerState& sampler, const plat::PixelRect& area) {
    CLockGuard guard(manager.GetLock());
    const RECT clip{area.left, area.top, area.right, area.bottom};
    const std::vector<CSprite*> list = manager.GetDisplayList();
    std::vector<Role> roles;
    roles.reserve(list.size());
    for (CSprite* sprite : list) roles.push_back(RoleOf(sprite, screenLayer));

    // Every sprite is drawn in list order (by priority, equal priorities in
    // the order they were listed), whatever holds its pixels. The screen
    // sprite is the bottom of the frame: the fill colour and the software
    // sprites below the first texture sprite, composed into the screen layer
    // (or, when it would replace the frame's pixels unchanged, straight into
    // the frame). Each later run of software sprites is composed straight
    // into the frame between the texture sprites around it.
    size_t first = 0;
    if (bottom != nullptr) {
        while (first < list.size() && roles[first] != Role::Texture) ++first;
        // Band by band, so that each band of the fill is still in the cache
        // when the sprites are composed over it (a sprite's pixels depend
        // only on the pixels under them, so bands give the same frame).
        constexpr int32_t kBandRows = 32;
        for (int32_t top = area.top; top < area.bottom; top += kBandRows) {
            const RECT band{area.left, top, area.right, std::min(top + kBandRows, area.bottom)};
            bottom->FillRect(band.left, band.top, band.right - band.left, band.bottom - band.top,
                             fillColour, 1);
            for (size_t i = 0; i < first; ++i)
                if (roles[i] == Role::Software) ComposeSoftwareSprite(list[i], bottom, band);
        }
    }

    const auto begin = [&](plat::BlendMode blend) {
        batch.Begin(target, plat::SpriteSortMode::Deferred, blend, sampler, area);
    };
    const auto draw = [&batch](CSprite* sprite) {
        auto* texture = static_cast<CSpriteTexture*>(sprite);
        CLockGuard spriteGuard(texture->GetSpriteLock());
        texture->Draw(batch);
    };
    begin(plat::BlendMode::Normal);
    bool open = true;
    if (bottom == screenLayer)
        for (size_t i = 0; i < list.size(); ++i)
            if (roles[i] == Role::Screen) draw(list[i]);
    CFrameLayer frame(*target);
    for (size_t i = first; i < list.size(); ++i) {
        if (roles[i] == Role::Texture) {
            if (!open) begin(plat::BlendMode::Normal);
            open = true;
            draw(list[i]);
        } else if (roles[i] == Role::Software) {
            if (open) batch.End();
            open = false;
            ComposeSoftwareSprite(list[i], &frame, clip);
        }
    }
    if (open) batch.End();

    // The additive sprites come last, over everything, in list order.
    bool additive = false;
    for (size_t i = 0; i < list.size(); ++i) {
        if (roles[i] != Role::Additive) continue;
        auto* texture = static_cast<CSpriteTexture*>(list[i]);
        if (!Drawable(texture)) continue;
        if (!additive) begin(plat::BlendMode::Additive);
        additive = true;
        draw(texture);
    }
    if (additive) batch.End();

    for (CSprite* sprite : list) {
        auto* texture = dynamic_cast<CSpriteTexture*>(sprite);
        if (texture != nullptr && Drawable(texture)) texture->EndDraw();
    }
}
