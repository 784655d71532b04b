/*
 * Builds single animation steps (fades, mask effects, cross-fades) and runs them on sprite layers
 * through a CSpriteAnime made from the anime document's task list, wait document and wait input.
 * Each step is pushed onto its sprite and started with kStepSkipBits and kStepKeyMask. The helpers
 * show hidden sprites, move pictures between the two layers of a USER_ANIME_LAYERS, and fade the
 * layers that the document numbers 0, 4 and 6. CreateDocumentLayer must fill a holder before the
 * holder functions do anything, since they return early on empty layers.
 */
#include "render/user_anime.h"

#include "render/anime_manager.h"
#include "render/layer_snapshot.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"

namespace {

// Null when there is no document or no layer of that number.
CSpriteLayer* MapLayer(int32_t number) {
    IAnimeDocument* document = GetAnimeDocument();
    return document != nullptr ? document->FindSpriteLayer(number) : nullptr;
}

void CopyWhole(CSpriteLayer* to, ILayer* from) {
    // Copies from (0, 0) over the full anime screen size, whatever the layers' own sizes.
    to->BltCopy(0, 0, kAnimeScreenWidth, kAnimeScreenHeight, from, 0, 0, 1);
}

void ShowSprite(CSpriteLayer* sprite, int32_t colour, const SPRITE_ANIME_STEP& step) {
    // An already shown sprite is left untouched, with no fill and no step.
    if (sprite == nullptr || sprite->IsVisible()) return;
    if (colour != -1) {
        const RECT r = sprite->GetRect();
        // OR-ing in 0xFF000000 makes the fill opaque: colour 0x336699 fills 0xFF336699 over the
        // sprite's own size.
        sprite->FillRect(0, 0, r.right - r.left, r.bottom - r.top,
                         0xFF000000u | static_cast<uint32_t>(colour), 1);
    }
    // Opacity 0 comes before showing, so the sprite does not appear at full opacity before the
    // step starts.
    sprite->SetAlpha(0);
    sprite->SetVisibleFlag(1);
    RunSpriteStep(sprite, step);
    // Shown again so the sprite stays visible whatever the step left.
    sprite->SetVisibleFlag(1);
}

}  // namespace

SPRITE_ANIME_STEP FadeStep(int32_t n, uint32_t flags, uint8_t from, uint8_t to) {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, n);
    step.flags = flags;
    step.fadeStart = from;
    step.fadeEnd = to;
    return step;
}

std::unique_ptr<CSpriteAnime> MakeDocumentAnime() {
    IAnimeDocument* document = GetAnimeDocument();
    // Without a document, all three are null.
    return std::make_unique<CSpriteAnime>(document ? document->GetTaskList() : nullptr,
                                          document ? document->GetWaitDocument() : nullptr,
                                          document ? document->GetWaitInput() : nullptr);
}

void RunSpriteStep(CSprite* sprite, const SPRITE_ANIME_STEP& step) {
    if (sprite == nullptr) return;
    RunSpriteSteps({{sprite, step}});
}

void RunSpriteSteps(const std::vector<std::pair<CSprite*, SPRITE_ANIME_STEP>>& steps) {
    // All sprites share one animation and one Start, so their steps run together. A list of only
    // null sprites still starts an empty animation.
    std::unique_ptr<CSpriteAnime> anime = MakeDocumentAnime();
    for (const auto& [sprite, step] : steps) {
        if (sprite == nullptr) continue;
        sprite->PushAnimeStep(step);
        anime->AddSprite(sprite);
    }
    anime->Start(1, kStepSkipBits, kStepKeyMask);
}

void ShowSpriteFadeIn(CSpriteLayer* sprite, int32_t colour, int32_t n) {
    ShowSprite(sprite, colour, FadeStep(n, kStepFade, 0, 255));
}

void ShowSpriteEffect(CSpriteLayer* sprite, int32_t colour, int32_t effect, int32_t n) {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, n);
    step.flags = kStepMask;
    // The effect number goes into maskFrame, and the sprite is visible when the mask ends.
    step.maskVisibleAtEnd = 1;
    step.maskFrame = effect;
    ShowSprite(sprite, colour, step);
}

void CreateDocumentLayer(USER_ANIME_LAYERS& holder) {
    holder.first = std::make_unique<CSpriteLayer>(kLayerDIB);
    holder.first->Create(0, 0, kAnimeScreenWidth, kAnimeScreenHeight, 5);
    holder.second = std::make_unique<CSpriteLayer>(kLayerDIB);
    // The second layer is the picture that the holder functions copy or fade into the first.
    holder.second->Create(0, 0, kAnimeScreenWidth, kAnimeScreenHeight, -1);
}

void UserAnimeCopyAndCrossFade(USER_ANIME_LAYERS& holder, int32_t n) {
    if (!holder.first || !holder.second) return;
    // A first layer already shown cross-fades to the second instead of fading in.
    if (holder.first->IsVisible()) {
        UserAnimeCrossFade(holder, n);
        return;
    }
    CopyWhole(holder.first.get(), holder.second.get());
    holder.first->SetVisibleFlag(1);
    holder.first->SetAlpha(0);
    RunSpriteStep(holder.first.get(), FadeStep(n, kStepFade, 0, 255));
}

void UserAnimeFadeOut(USER_ANIME_LAYERS& holder, int32_t n) {
    if (!holder.first) return;
    RunSpriteStep(holder.first.get(), FadeStep(n, kStepFade, 255, 0));
    // Hidden only after the fade, so it fades out while still visible.
    holder.first->SetVisibleFlag(0);
}

void UserAnimeCrossFade(USER_ANIME_LAYERS& holder, int32_t n) {
    if (!holder.first || !holder.second) return;
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, n);
    step.flags = kStepCrossFade;
    step.crossFadeSource = holder.second.get();
    step.crossFadeStart = 0;
    step.crossFadeEnd = 255;
    step.crossFadeRect = RECT{0, 0, kAnimeScreenWidth, kAnimeScreenHeight};
    RunSpriteStep(holder.first.get(), step);
    // After the step the whole second layer is copied in, so the first holds the source exactly
    // even when the fade was cut short.
    CopyWhole(holder.first.get(), holder.second.get());
}

bool UserAnimeLoadPicture(RECT* rectOut, const CStringUTF8& name, CSpriteLayer* sprite) {
    return LoadPictureInMode(rectOut, name, sprite, 0);
}

void FadeInLayerSnapshot(USER_ANIME_LAYERS& holder, int32_t n) {
    if (!holder.first || holder.first->IsVisible()) return;
    // Without layer 4 the first layer fades in whatever it already held.
    if (CSpriteLayer* snapshot = MapLayer(4)) CopyWhole(holder.first.get(), snapshot);
    SPRITE_ANIME_STEP step = FadeStep(n, kStepFade | kStepVisible, 0, 255);
    step.visibleAtEnd = 1;
    RunSpriteStep(holder.first.get(), step);
}

void FadeOutLayerSnapshot(USER_ANIME_LAYERS& holder, int32_t n) {
    if (!holder.first || !holder.first->IsVisible()) return;
    SPRITE_ANIME_STEP step = FadeStep(n, kStepFade | kStepVisible, 255, 0);
    step.visibleAtEnd = 0;
    RunSpriteStep(holder.first.get(), step);
}

void FadeInOverlayAndCommit(int32_t n) {
    CSpriteLayer* overlay = MapLayer(6);
    if (overlay == nullptr) return;
    overlay->SetAlpha(0);
    overlay->SetVisibleFlag(1);
    RunSpriteStep(overlay, FadeStep(n, kStepFade, 0, 255));
    // The overlay's picture is committed into layer 0 and the overlay hidden, so the base alone
    // shows the result.
    if (CSpriteLayer* base = MapLayer(0)) CopyWhole(base, overlay);
    overlay->Hide();
}
