// The document's numbered sprites and numbered step animations: the sprite
// library creates and looks them up, the text drawing and the animation
// manager find their target layers in it.
//
// The main thread is the only writer. Every change is made under RenderLock,
// so a reader on the task worker (which holds RenderLock while it ticks)
// never sees a half-made change or a sprite that is being deleted; readers on
// the main thread need no lock.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "render/sprite_anime.h"
#include "render/sprite_layer.h"

class CSpriteLayerMap {
public:
    // Animation numbers run from 0 to this.
    static constexpr int32_t kMaxAnimeNumber = 65534;

    CSpriteLayerMap() = default;
    ~CSpriteLayerMap();
    CSpriteLayerMap(const CSpriteLayerMap&) = delete;
    CSpriteLayerMap& operator=(const CSpriteLayerMap&) = delete;

    // Enters the sprite under the number; true when the number was free.
    // A number that is taken goes to the new sprite: the old one is first
    // taken out of the display list and out of every animation of the map
    // (and the picture steps' cached layer 2 moves to the new sprite), and
    // is deleted once nobody else shares it. Returns false then.
    bool Register(int32_t number, std::shared_ptr<CSpriteLayer> sprite);
    // The sprite of the number, or null.
    CSpriteLayer* Find(int32_t number) const;
    // The same, shared: for holders that keep the sprite across calls.
    std::shared_ptr<CSpriteLayer> Share(int32_t number) const;
    size_t Size() const { return sprites_.size(); }

    // A new animation under the lowest free number; -1 when every number
    // from 0 to kMaxAnimeNumber is taken (nothing is made then).
    int32_t CreateAnime(CAppTask* tasks, IWaitDocument* document, IWaitInput* input);
    CSpriteAnime* FindAnime(int32_t number) const;
    // Deletes the animation (its remaining steps jump to their end states);
    // false for an unknown number. Never call it holding RenderLock.
    bool DeleteAnime(int32_t number);
    size_t AnimeCount() const { return animations_.size(); }

    // Every animation, then every sprite.
    void Clear();

private:
    std::map<int32_t, std::shared_ptr<CSpriteLayer>> sprites_;
    std::map<int32_t, std::unique_ptr<CSpriteAnime>> animations_;
};
