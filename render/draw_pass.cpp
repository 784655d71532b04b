#include "render/draw_pass.h"

#include <vector>

#include "render/sprite_manager.h"
#include "render/texture_layer.h"

namespace {

bool Drawable(CSpriteTexture* sprite) {
    return sprite->IsVisible() != 0 && sprite->GetKind() == kLayerTexture;
}

}  // namespace

void DrawDisplayList(CSpriteManager& manager, ILayer* screenLayer, ILayer* bottom,
                     uint32_t fillColour, plat::SpriteBatch& batch, plat::Texture* target,
                     const plat::SamplerState& sampler, const plat::PixelRect& area) {
    CLockGuard guard(manager.GetLock());
    const RECT clip{area.left, area.top, area.right, area.bottom};

    // The bottom picture: the fill colour and over it every software sprite,
    // by priority (equal priorities in the order they were listed).
    if (bottom != nullptr) {
        bottom->FillRect(area.left, area.top, area.Width(), area.Height(), fillColour, 1);
        manager.DrawSoftwareSprites(bottom, clip);
    }

    // The texture sprites over it in list order, the screen sprite among
    // them. When the bottom picture is the frame itself the screen sprite,
    // which would copy it there unchanged, is not drawn, and neither is what
    // lies under it: it would cover them whole.
    const std::vector<CSprite*> list = manager.GetDisplayList();
    const bool screenSpriteDraws = bottom == nullptr || bottom == screenLayer;
    bool underScreen = !screenSpriteDraws;
    const auto draw = [&batch](CSpriteTexture* texture) {
        CLockGuard spriteGuard(texture->GetSpriteLock());
        texture->Draw(batch);
    };
    std::vector<CSpriteTexture*> additive;
    batch.Begin(target, plat::SpriteSortMode::Deferred, plat::BlendMode::Normal, sampler, area);
    for (CSprite* sprite : list) {
        auto* texture = dynamic_cast<CSpriteTexture*>(sprite);
        if (texture == nullptr) continue;
        // Additive sprites are set aside whether or not they show now.
        if (texture->GetAdditive() != 0) {
            additive.push_back(texture);
            continue;
        }
        const bool screen = screenLayer != nullptr && texture->GetTextureLayer() == screenLayer;
        if (screen) underScreen = false;
        if (!Drawable(texture) || underScreen || (screen && !screenSpriteDraws)) continue;
        draw(texture);
    }
    batch.End();

    // The additive sprites come last, over everything, in list order.
    bool begun = false;
    for (CSpriteTexture* texture : additive) {
        if (!Drawable(texture)) continue;
        if (!begun)
            batch.Begin(target, plat::SpriteSortMode::Deferred, plat::BlendMode::Additive, sampler,
                        area);
        begun = true;
        draw(texture);
    }
    if (begun) batch.End();

    for (CSprite* sprite : list) {
        auto* texture = dynamic_cast<CSpriteTexture*>(sprite);
        if (texture != nullptr && Drawable(texture)) texture->EndDraw();
    }
}
