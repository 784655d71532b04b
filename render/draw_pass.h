// The frame's draw pass over the display list. Every visible sprite whose
// pixels live in main memory is composed, by priority, into the bottom
// picture (the screen layer, or the frame itself); then every texture sprite
// (the screen sprite, which shows the screen layer, among them) draws over
// it through the sprite batch in list order with normal blending, the
// additive ones after them all in a batch of their own; last every texture
// layer is told that the frame is over. So a texture sprite of positive
// priority lies over every software sprite, whatever their priorities.
#pragma once

#include "platform/gpu.h"
#include "platform/sprite_batch.h"

class CSpriteManager;
class ILayer;

// The pass, under the manager's lock, drawing into `target` and the screen
// layer only inside `area` (pixels elsewhere are left as they are; inside it
// they come out exactly as in a pass over the whole screen). The area of
// `bottom` is filled with `fillColour` and the software sprites are composed
// over it: `bottom` is the screen layer, or `target` itself as a layer when
// the screen sprite would copy them over it unchanged (the screen sprite and
// the texture sprites listed before it, which it would cover, are then not
// drawn).
void DrawDisplayList(CSpriteManager& manager, ILayer* screenLayer, ILayer* bottom,
                     uint32_t fillColour, plat::SpriteBatch& batch, plat::Texture* target,
                     const plat::SamplerState& sampler, const plat::PixelRect& area);
