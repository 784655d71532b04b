// The fixed picture steps on the document's full-screen sprite layers:
// fades, cross-fades and the commit of the composed picture. Each builds one
// step of n frames, plays it and waits for it (the decide input, and unless
// the script forbids it the skip inputs, Ctrl or Shift, end it early).
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/string.h"
#include "render/rect.h"

class CSprite;
class CSpriteAnime;
class CSpriteLayer;
struct SPRITE_ANIME_STEP;

// Size of the document's full-screen layers.
constexpr int32_t kAnimeScreenWidth = 1920;
constexpr int32_t kAnimeScreenHeight = 1080;

// A pair of full-screen sprite layers: the first listed at priority 5, the
// second, which pictures are prepared in, kept out of the display list.
struct USER_ANIME_LAYERS {
    std::unique_ptr<CSpriteLayer> first;
    std::unique_ptr<CSpriteLayer> second;
};

// How a waited picture step may be cut short: decide, the skip words, Ctrl
// and Shift; and the system requests that end the wait.
constexpr uint32_t kStepSkipBits = 0x72;
constexpr uint32_t kStepKeyMask = 15;

// A step animation on the document's task list with its skip checks and
// inputs (GetAnimeDocument); without a document its steps end at once.
std::unique_ptr<CSpriteAnime> MakeDocumentAnime();

// A step of n frames with the flags and the opacity running from `from` to `to`.
SPRITE_ANIME_STEP FadeStep(int32_t n, uint32_t flags, uint8_t from, uint8_t to);
// Plays the step on the sprite and waits for it, with the document's task
// list, skip checks and inputs (GetAnimeDocument).
void RunSpriteStep(CSprite* sprite, const SPRITE_ANIME_STEP& step);
// Plays each step on its sprite in one animation and waits for them all, as
// RunSpriteStep does (null sprites are left out).
void RunSpriteSteps(const std::vector<std::pair<CSprite*, SPRITE_ANIME_STEP>>& steps);

// Only when the sprite is hidden: a colour other than -1 first fills it
// opaque; then it fades in from 0 to 255 and stays shown.
void ShowSpriteFadeIn(CSpriteLayer* sprite, int32_t colour, int32_t n);
// As ShowSpriteFadeIn, appearing through mask transition frame `effect`.
void ShowSpriteEffect(CSpriteLayer* sprite, int32_t colour, int32_t effect, int32_t n);

// Makes the two layers of the holder. Throws CExecException when a layer
// cannot be made.
void CreateDocumentLayer(USER_ANIME_LAYERS& holder);
// A hidden first layer takes the second's picture and fades in; a shown one
// cross-fades to it.
void UserAnimeCopyAndCrossFade(USER_ANIME_LAYERS& holder, int32_t n);
// The first layer fades out and is hidden.
void UserAnimeFadeOut(USER_ANIME_LAYERS& holder, int32_t n);
// The first layer cross-fades to the second's picture, which it then holds.
void UserAnimeCrossFade(USER_ANIME_LAYERS& holder, int32_t n);
// Loads the picture into the sprite's layer at 0, 0; rectOut receives the
// picture's stored rectangle. Nothing without a sprite.
bool UserAnimeLoadPicture(RECT* rectOut, const CStringUTF8& name, CSpriteLayer* sprite);
// A hidden first layer takes sprite layer 4's picture and fades in, shown
// at the end.
void FadeInLayerSnapshot(USER_ANIME_LAYERS& holder, int32_t n);
// A shown first layer fades out, hidden at the end.
void FadeOutLayerSnapshot(USER_ANIME_LAYERS& holder, int32_t n);
// Sprite layer 6 fades in over the picture, is copied into layer 0 and
// hidden again.
void FadeInOverlayAndCommit(int32_t n);
