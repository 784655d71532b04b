// The sprite batch: draws rectangles of textures into a render-target texture,
// each with a position, a source rectangle, a tint colour, a rotation around
// an origin, a scale and a layer depth.
//
// Geometry. A texel point p of the source rectangle (0 ≤ p < source size,
// measured from the rectangle's top-left corner) lands on the target at
//     position + R(rotation) · ((p − origin) ⊙ scale)
// so the origin is the point that stays at `position` and the centre of both
// rotation and scale. A target pixel is drawn when its centre (x + 0.5,
// y + 0.5) maps back inside the source rectangle. Pixels outside the target
// are clipped.
//
// Sampling. The colour at a pixel centre is read from the texture with the
// batch's sampler: point (nearest texel) or linear (the four nearest texels,
// mixed along the rows and then between them with weights of 1/256, each mix
// rounded), texel centres at half-integers, coordinates outside the texture
// folded by the address mode (mirror by default). An unrotated,
// unscaled sprite at a whole-pixel place copies its texels exactly.
//
// Colours are straight (not premultiplied). With texel t and tint c (both
// 0xAARRGGBB, channels 0..255) the source is s = t × c / 255 per channel
// (rounded; skipped for the white opaque tint), its alpha a = s.alpha, and
// the target pixel d becomes
//     normal:    rgb = (s.rgb × a + d.rgb × (255 − a)) / 255   alpha = a
//     additive:  rgb = min(255, d.rgb + s.rgb × a / 255)       alpha = a
// every division rounded to the nearest integer. These are the blend states
// "source × source alpha + destination × (1 − source alpha)" and "source ×
// source alpha + destination", both writing the source alpha, in 8-bit
// integer steps so that every thread and every run gives the same bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gpu.h"

namespace plat {

enum class SpriteSortMode {
    Deferred,     // drawn at End in the order of the Draw calls
    FrontToBack,  // drawn at End by layer depth ascending; equal depths keep call order
};

enum class BlendMode { Normal, Additive };

struct SamplerState {
    enum class Filter { Point, Linear };
    enum class Address { Mirror, Clamp, Wrap };
    Filter filter = Filter::Linear;
    Address address = Address::Mirror;
};

struct Vec2 {
    float x = 0.0f, y = 0.0f;
};

// Texels made as they are drawn instead of read from the texture: Fill
// writes the n texels of texture row y from column x to out. It must give
// the same texels until the batch's End.
class TexelRows {
public:
    virtual void Fill(int y, int x, int n, uint32_t* out) const = 0;

protected:
    ~TexelRows() = default;
};

class SpriteBatch {
public:
    // Starts a batch drawing into `target` (which must outlive End). With a
    // scissor rectangle only the target's pixels inside it are drawn, each
    // exactly as without it.
    void Begin(Texture* target, SpriteSortMode sortMode, BlendMode blend,
               const SamplerState& sampler);
    void Begin(Texture* target, SpriteSortMode sortMode, BlendMode blend,
               const SamplerState& sampler, const PixelRect& scissor);
    // Queues one sprite. `source` null means the whole texture; an empty
    // source rectangle or a zero scale draws nothing. The texture must stay
    // alive and unchanged until End.
    void Draw(const Texture* texture, Vec2 position, const PixelRect* source, uint32_t tintArgb,
              float rotation, Vec2 origin, Vec2 scale, float layerDepth);
    // The same with the texels of the texture's size made by `rows` (not
    // owned; it must stay alive until End).
    void Draw(const Texture* texture, Vec2 position, const PixelRect* source, uint32_t tintArgb,
              float rotation, Vec2 origin, Vec2 scale, float layerDepth, const TexelRows* rows);
    // Sorts (by the sort mode) and draws the queued sprites into the target.
    void End();

private:
    struct Item {
        const Texture* texture;
        Vec2 position;
        PixelRect source;
        uint32_t tint;
        float rotation;
        Vec2 origin;
        Vec2 scale;
        float depth;
        const TexelRows* rows;
    };
    void DrawItem(const Item& item) const;

    Texture* target_ = nullptr;
    PixelRect clip_;  // the scissor within the target
    SpriteSortMode sortMode_ = SpriteSortMode::Deferred;
    BlendMode blend_ = BlendMode::Normal;
    SamplerState sampler_;
    std::vector<Item> items_;
    mutable std::vector<uint32_t> scratch_;  // one row of sampled texels
};

}  // namespace plat
