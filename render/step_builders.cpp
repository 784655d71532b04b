/*
 * Builds one-step animations and runs them on a single sprite. RunSpriteStep replaces the sprite's
 * step queue under RenderLock and then runs it through a local CSpriteAnime holding only that
 * sprite. The show helpers prepare a hidden sprite (optional opaque fill, alpha 0, visible flag)
 * and run a fade or mask step on it.
 */
#include "render/step_builders.h"

#include <algorithm>

#include "platform/sync.h"
#include "render/sprite.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"

int32_t RunSpriteStep(const STEP_RUNNER& runner, CSprite& sprite, const SPRITE_ANIME_STEP& step) {
    {
        CLockGuard render(RenderLock);
        sprite.ClearSteps();
        sprite.PushAnimeStep(step);
    }
    // The animation lives only for this call, so Start returns before it is destroyed.
    CSpriteAnime anime(runner.tasks, runner.document, runner.input);
    anime.AddSprite(&sprite);
    return anime.Start(1, 0x72, 15);
}

namespace {

void ShowWithStep(const STEP_RUNNER& runner, CSpriteLayer& sprite, int32_t colour,
                  const SPRITE_ANIME_STEP& step) {
    {
        CLockGuard render(RenderLock);
        // A sprite that is already visible is left alone and no step runs.
        if (sprite.IsVisible() != 0) return;
        if (colour != -1) {
            const RECT r = sprite.GetRect();
            // 64-bit so right minus left cannot overflow; a negative size clamps to 0 and fills
            // nothing.
            const int64_t w = static_cast<int64_t>(r.right) - r.left;
            const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
            // OR with 0xFF000000 makes the fill opaque; colour -1 keeps the existing pixels.
            static_cast<ILayer&>(sprite).FillRect(
                0, 0, static_cast<int32_t>(std::clamp<int64_t>(w, 0, INT32_MAX)),
                static_cast<int32_t>(std::clamp<int64_t>(h, 0, INT32_MAX)),
                static_cast<uint32_t>(colour) | 0xFF000000u, 1);
        }
        sprite.SetAlpha(0);
        sprite.SetVisibleFlag(1);
    }
    // Runs outside RenderLock, since RunSpriteStep takes that lock itself.
    RunSpriteStep(runner, sprite, step);
    CLockGuard render(RenderLock);
    // Set again once the run returns, so the sprite ends visible whatever the step did to the
    // flag.
    sprite.SetVisibleFlag(1);
}

}  // namespace

void ShowSpriteFadeIn(const STEP_RUNNER& runner, CSpriteLayer& sprite, int32_t colour, int32_t n) {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, n);
    // Runs from 0 to 255, starting at the alpha of 0 that ShowWithStep sets.
    step.flags = kStepFade;
    step.fadeStart = 0;
    step.fadeEnd = 255;
    ShowWithStep(runner, sprite, colour, step);
}

void ShowSpriteEffect(const STEP_RUNNER& runner, CSpriteLayer& sprite, int32_t colour,
                      int32_t effect, int32_t n) {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, n);
    step.flags = kStepMask;
    // The effect number picks the mask frames, and the sprite is left visible when the transition
    // ends.
    step.maskVisibleAtEnd = 1;
    step.maskFrame = effect;
    ShowWithStep(runner, sprite, colour, step);
}
