// The frame's draw pass over the display list: every sprite in list order
// (by priority), whatever holds its pixels. The screen sprite draws first,
// showing the screen layer: the fill colour and the software sprites below
// the first texture sprite. Then each texture sprite draws through the
// sprite batch with normal blending and each later run of software sprites
// is composed straight into the frame; the additive texture sprites follow
// in a batch of their own, and last every texture layer is told that the
// frame is over.
#pragma once

#include "platform/gpu.h"
#include "platform/sprite_batch.h"

class CSpriteManager;
class ILayer;

// The pass, under the manager's lock, drawing into `target` and the screen
// layer only inside `area` (pixels elsewhere are left as they are; inside it
// they come out exactly as in a pass over the whole screen). The area of
// `bottom` is filled with `fillColour` and the bottom software sprites are
// composed over it: `bottom` is the screen layer, or `target` itself as a
// layer when the screen sprite would copy them over it unchanged (the screen
// sprite is then not drawn).
void DrawDisplayList(CSpriteManager& manager, ILayer* screenLayer, ILayer* bottom,
                     uint32_t fillColour, plat::SpriteBatch& batch, plat::Texture* target,
                     const plat::SamplerState& sampler, const plat::PixelRect& area);
