#include "render/sprite_layer_map.h"

#include "platform/sync.h"
#include "render/layer_snapshot.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"

CSpriteLayerMap::~CSpriteLayerMap() {
    Clear();
}

bool CSpriteLayerMap::Register(int32_t number, std::shared_ptr<CSpriteLayer> sprite) {
    std::shared_ptr<CSpriteLayer> old;
    bool fresh = true;
    {
        CLockGuard render(RenderLock);
        auto it = sprites_.find(number);
        if (it == sprites_.end()) {
            sprites_.emplace(number, std::move(sprite));
        } else {
            fresh = false;
            old = std::move(it->second);
            it->second = std::move(sprite);
            if (old) {
                // No animation may tick or flush the old sprite any more, and
                // no frame may draw it.
                for (auto& [n, anime] : animations_) anime->RemoveSprite(old.get());
                UpdateDisplayList(1, old.get());
                // The picture steps keep layer 2 once looked up: they go on
                // with the sprite that now has the number.
                LAYER_SNAPSHOT& snapshot = GetLayerSnapshot();
                if (snapshot.layerTwo == old.get()) snapshot.layerTwo = it->second.get();
            }
        }
        // The old sprite goes here, while the worker cannot be drawing it,
        // unless a holder still shares it.
        old.reset();
    }
    return fresh;
}

CSpriteLayer* CSpriteLayerMap::Find(int32_t number) const {
    auto it = sprites_.find(number);
    return it != sprites_.end() ? it->second.get() : nullptr;
}

std::shared_ptr<CSpriteLayer> CSpriteLayerMap::Share(int32_t number) const {
    auto it = sprites_.find(number);
    return it != sprites_.end() ? it->second : nullptr;
}

int32_t CSpriteLayerMap::CreateAnime(CAppTask* tasks, IWaitDocument* document, IWaitInput* input) {
    // Numbers are never negative and the map is ordered: without a gap the
    // next number is the count, else the first gap is the lowest free one.
    int32_t number = static_cast<int32_t>(animations_.size());
    if (!animations_.empty() && animations_.rbegin()->first != number - 1) {
        number = 0;
        for (const auto& [n, anime] : animations_) {
            if (n != number) break;
            ++number;
        }
    }
    if (number > kMaxAnimeNumber) return -1;
    auto anime = std::make_unique<CSpriteAnime>(tasks, document, input);
    CLockGuard render(RenderLock);
    animations_.emplace(number, std::move(anime));
    return number;
}

CSpriteAnime* CSpriteLayerMap::FindAnime(int32_t number) const {
    auto it = animations_.find(number);
    return it != animations_.end() ? it->second.get() : nullptr;
}

bool CSpriteLayerMap::DeleteAnime(int32_t number) {
    auto it = animations_.find(number);
    if (it == animations_.end()) return false;
    std::unique_ptr<CSpriteAnime> anime;
    {
        CLockGuard render(RenderLock);
        anime = std::move(it->second);
        animations_.erase(it);
    }
    // Off the task list and flushed with RenderLock released: the task list
    // comes first in the lock order.
    anime.reset();
    return true;
}

void CSpriteLayerMap::Clear() {
    while (!animations_.empty()) DeleteAnime(animations_.begin()->first);
    std::map<int32_t, std::shared_ptr<CSpriteLayer>> sprites;
    CLockGuard render(RenderLock);
    sprites.swap(sprites_);
    sprites.clear();
}
