// The frame's draw pass over the display list: the software sprites are
// composed into the screen layer, then every texture sprite (the screen
// sprite among them) is drawn through the sprite batch sorted by layer depth
// with normal blending, then the additive ones in a second batch, and last
// every texture layer is told that the frame is over.
#pragma once

#include "platform/gpu.h"
#include "platform/sprite_batch.h"

class CSpriteManager;
class ILayer;

// The pass, under the manager's lock, drawing into `target` and the screen
// layer only inside `area` (pixels elsewhere are left as they are; inside it
// they come out exactly as in a pass over the whole screen).
void DrawDisplayList(CSpriteManager& manager, ILayer* screenLayer, plat::SpriteBatch& batch,
                     plat::Texture* target, const plat::SamplerState& sampler,
                     const plat::PixelRect& area);
