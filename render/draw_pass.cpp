#include "render/draw_pass.h"

#include <vector>

#include "render/sprite_manager.h"
#include "render/texture_layer.h"

namespace {

bool Drawable(CSpriteTexture* sprite) {
    return sprite->IsVisible() != 0 && sprite->GetKind() == kLayerTexture;
}

}  // namespace

void DrawDisplayList(CSpriteManager& manager, ILayer* screenLayer, plat::SpriteBatch& batch,
                     plat::Texture* target, const plat::SamplerState& sampler,
                     const plat::PixelRect& area) {
    CLockGuard guard(manager.GetLock());
    manager.DrawSoftwareSprites(screenLayer, RECT{area.left, area.top, area.right, area.bottom});

    const std::vector<CSprite*> list = manager.GetDisplayList();
    std::vector<CSpriteTexture*> additive;
    batch.Begin(target, plat::SpriteSortMode::FrontToBack, plat::BlendMode::Normal, sampler, area);
    for (CSprite* sprite : list) {
        auto* texture = dynamic_cast<CSpriteTexture*>(sprite);
        if (texture == nullptr) continue;
        if (texture->GetAdditive() != 0) {
            additive.push_back(texture);
            continue;
        }
        if (!Drawable(texture)) continue;
        CLockGuard spriteGuard(texture->GetSpriteLock());
        texture->Draw(batch);
    }
    batch.End();

    if (!additive.empty()) {
        batch.Begin(target, plat::SpriteSortMode::FrontToBack, plat::BlendMode::Additive, sampler,
                    area);
        for (CSpriteTexture* texture : additive) {
            if (!Drawable(texture)) continue;
            CLockGuard spriteGuard(texture->GetSpriteLock());
            texture->Draw(batch);
        }
        batch.End();
    }

    for (CSprite* sprite : list) {
        auto* texture = dynamic_cast<CSpriteTexture*>(sprite);
        if (texture != nullptr && Drawable(texture)) texture->EndDraw();
    }
}
