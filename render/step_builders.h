// Timed changes that screens and script libraries make on one sprite: each
// builds one animation step, runs it with a sprite animation that is waited
// for skippably, and ends it.
#pragma once
#include <cstdint>

class CAppTask;
class CSprite;
class CSpriteLayer;
class IWaitDocument;
class IWaitInput;
struct SPRITE_ANIME_STEP;

// Where the step runs and what may skip it.
struct STEP_RUNNER {
    CAppTask* tasks = nullptr;  // null: the step jumps to its end at once
    IWaitDocument* document = nullptr;
    IWaitInput* input = nullptr;
};

// Queues the step alone on the sprite and waits for it (skip bits 0x72, key
// mask 15). 1 when it was cut short by a system request.
int32_t RunSpriteStep(const STEP_RUNNER& runner, CSprite& sprite, const SPRITE_ANIME_STEP& step);

// Only for a hidden sprite: a colour other than -1 first fills its rectangle
// opaquely; then it is shown at opacity 0 and faded in over n frames.
void ShowSpriteFadeIn(const STEP_RUNNER& runner, CSpriteLayer& sprite, int32_t colour, int32_t n);
// The same with the mask transition of the effect number instead of a fade.
void ShowSpriteEffect(const STEP_RUNNER& runner, CSpriteLayer& sprite, int32_t colour,
                      int32_t effect, int32_t n);
